// The C library's functions of bytes, in the module built with the 128-bit SIMD instructions, in place of
// the library's own, which read and write a word at a time: the search for a byte sixteen bytes a
// compare (the filter finds each line's end with it, and the core searches each line for its
// separators), and the copies as single instructions.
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
    // A length past the end of the memory, as a caller that knows the byte is there may give, ends there.
    const std::uintptr_t end = size > UINTPTR_MAX - start ? UINTPTR_MAX : start + size;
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

#if defined(__wasm_bulk_memory__)
// The C library's copies, for the callers compiled before the module (the C++ library's strings): each is
// one instruction of the bulk memory the module is built with, where the library's own copies a word at
// a time. The compiler lowers each builtin to that instruction, never to a call back here.
extern "C" void* memcpy(void* to, const void* from, std::size_t size)
{
    return __builtin_memcpy(to, from, size);
}
extern "C" void* memmove(void* to, const void* from, std::size_t size)
{
    return __builtin_memmove(to, from, size);
}
extern "C" void* memset(void* to, int byte, std::size_t size)
{
    return __builtin_memset(to, byte, size);
}
#endif // __wasm_bulk_memory__

#endif // __wasm_simd128__
