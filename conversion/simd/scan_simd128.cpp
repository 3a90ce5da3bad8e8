// The WebAssembly kernel: sixteen bytes a compare with the 128-bit SIMD
// instructions. A module holding them does not load where they are missing,
// so it is built only into a module of its own, compiled with -msimd128.
#if defined(__wasm_simd128__)

#include <wasm_simd128.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

// The whole module is compiled for the instructions.
#define MORVANE_KERNEL_TARGET
#include "simd/scan_kernel.h"

namespace morvane::scan {
namespace {

struct Simd128 {
    static constexpr std::string_view kName = "simd128";
    static constexpr bool kBitInstructions = false;
    static constexpr std::size_t kUnits = 16;
    using Bytes = v128_t;
    using Matches = v128_t;

    static Bytes Load(const char* units) { return wasm_v128_load(units); }
    // Narrowed with unsigned saturation: a unit above 0xFF becomes 0xFF, or 0
    // when its sign bit is set, and the ASCII ones stay as they are.
    static Bytes Load(const char16_t* units)
    {
        return wasm_u8x16_narrow_i16x8(wasm_v128_load(units), wasm_v128_load(units + 8));
    }
    static Matches Eq(Bytes bytes, char unit) { return wasm_i8x16_eq(bytes, wasm_i8x16_splat(unit)); }
    static Matches Or(Matches one, Matches two) { return wasm_v128_or(one, two); }
    static std::uint64_t Bits(Matches matches) { return wasm_i8x16_bitmask(matches); }

    static constexpr std::size_t kCopyBytes = 16;
    // Two copies a step, as the SSE2 kernel's.
    static constexpr std::size_t kStepBytes = 32;
    static void Copy(void* to, const void* from) { wasm_v128_store(to, wasm_v128_load(from)); }
};

} // namespace

const Kernel kSimd128 = KernelOf<Simd128>();

} // namespace morvane::scan

#endif // __wasm_simd128__
