// The C library's search for a byte, sixteen bytes a compare with the 128-bit SIMD instructions: the
// filter finds each line's end with it, and the core searches each line for its separators. It takes
// the place of the C library's own, which reads a word at a time, in the module built with the
// instructions.
#if defined(__wasm_simd128__)

#include <wasm_simd128.h>

#include <cstddef>
#include <cstdint>

namespace {

constexpr std::uintptr_t kBlock = 16;

} // namespace

/// The first `wanted` byte among the `size` at `source`, or null: memchr("a\nb", '\n', 3) -> "a\nb" + 1.
/// Blocks are read whole, aligned to their size: an aligned block that holds one byte of the memory lies
/// wholly inside it, as the memory grows by whole pages, so a read never traps; the bytes outside the
/// range are masked off.
extern "C" void* memchr(const void* source, int wanted, std::size_t size)
{
    if (size == 0) {
        return nullptr;
    }
    const auto start = reinterpret_cast<std::uintptr_t>(source);
    const std::uintptr_t end = start + size;
    const v128_t splat = wasm_i8x16_splat(static_cast<std::int8_t>(wanted));
    std::uintptr_t block = start & ~(kBlock - 1);
    auto compare = [&splat](std::uintptr_t at) {
        // NOLINTNEXTLINE(performance-no-int-to-ptr)
        const v128_t bytes = wasm_v128_load(reinterpret_cast<const void*>(at));
        return static_cast<std::uint32_t>(wasm_i8x16_bitmask(wasm_i8x16_eq(bytes, splat)));
    };
    // The bytes before the start are no match.
    std::uint32_t matches = compare(block) & (~std::uint32_t{0} << (start - block));
    for (;;) {
        if (matches != 0) {
            const std::uintptr_t found = block + static_cast<std::uintptr_t>(__builtin_ctz(matches));
            // NOLINTNEXTLINE(performance-no-int-to-ptr): an address in the module's one memory
            return found < end ? reinterpret_cast<void*>(found) : nullptr;
        }
        block += kBlock;
        if (block >= end) {
            return nullptr;
        }
        matches = compare(block);
    }
}

#endif // __wasm_simd128__
