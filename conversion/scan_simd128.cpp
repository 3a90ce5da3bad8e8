// The WebAssembly kernel: sixteen bytes a compare with the 128-bit SIMD
// instructions. A module holding them does not load where they are missing,
// so it is built only into a module of its own, compiled with -msimd128.
#if defined(__wasm_simd128__)

#include "scan.h"
#include "trim_runs.h"

#include <cstring>
#include <utility>
#include <wasm_simd128.h>

namespace morvane::scan {
namespace {

std::uint64_t Bits(v128_t matches)
{
    return wasm_i8x16_bitmask(matches);
}

// The units `bytes` holds of any in the table's set, joined in pairs so
// that the compares need not wait for one another.
template <typename Vector>
Vector Or(Vector one)
{
    return one;
}
template <typename... More>
v128_t Or(v128_t one, v128_t two, More... more)
{
    if constexpr (sizeof...(more) == 0) {
        return wasm_v128_or(one, two);
    } else {
        return wasm_v128_or(wasm_v128_or(one, two), Or(more...));
    }
}
template <std::size_t... i>
v128_t AnyOf(v128_t bytes, std::index_sequence<i...> /*units*/)
{
    return Or(wasm_i8x16_eq(bytes, wasm_i8x16_splat(rules::kLookedFor[i]))...);
}

// Adds the sixteen bytes of `bytes` to the masks, at bit `shift`.
void Add(Classes& classes, v128_t bytes, int shift)
{
    const auto is = [&](char unit) { return wasm_i8x16_eq(bytes, wasm_i8x16_splat(unit)); };
    classes.special |= Bits(AnyOf(bytes, std::make_index_sequence<rules::kLookedFor.size()>{})) << shift;
    classes.ampersand |= Bits(is(rules::kAmpersand)) << shift;
    classes.question |= Bits(is(rules::kQuestion)) << shift;
    classes.equals |= Bits(is(rules::kEquals)) << shift;
}

// Sixteen units as bytes. A UTF-16 pair of vectors is narrowed with unsigned
// saturation: a unit above 0xFF becomes 0xFF (or 0 when the sign bit is
// set), neither of which is looked for, and the ASCII ones stay as they are.
v128_t Load16(const char* units)
{
    return wasm_v128_load(units);
}
v128_t Load16(const char16_t* units)
{
    return wasm_u8x16_narrow_i16x8(wasm_v128_load(units), wasm_v128_load(units + 8));
}

// Only what trimming reads, of the 64 units from `window`.
template <typename CharT>
TwoMasks AmpersandsAndEquals(const CharT* window)
{
    TwoMasks masks{0, 0};
    for (int i = 0; i < 4; ++i) {
        const v128_t bytes = Load16(window + std::ptrdiff_t{16} * i);
        masks.ampersand |= Bits(wasm_i8x16_eq(bytes, wasm_i8x16_splat(rules::kAmpersand))) << (16 * i);
        masks.equals |= Bits(wasm_i8x16_eq(bytes, wasm_i8x16_splat(rules::kEquals))) << (16 * i);
    }
    return masks;
}

template <typename CharT>
void ClassifyInto(const CharT* window, Classes& masks)
{
    Classes classes;
    for (int i = 0; i < 4; ++i) {
        Add(classes, Load16(window + std::ptrdiff_t{16} * i), 16 * i);
    }
    masks = classes;
}

// What the kernel gives: the masks written straight where they are kept.
void BytesInto(const char* window, Classes& masks)
{
    ClassifyInto(window, masks);
}
void Utf16Into(const char16_t* window, Classes& masks)
{
    ClassifyInto(window, masks);
}

// The kernel's widest copy, for the trimming loop.
inline constexpr std::size_t kCopyBytes = 16;
// Two copies a step, as the SSE2 kernel's.
inline constexpr std::size_t kStepBytes = 32;
void CopyVector(void* to, const void* from)
{
    wasm_v128_store(to, wasm_v128_load(from));
}

// The trimming loop names its sixteen-byte word by x86's name, which is the
// vector type here.
using __m128i = v128_t; // NOLINT(bugprone-reserved-identifier)

#define MORVANE_TRIM_TARGET
#include "trim_loop.h"

} // namespace

const Kernel kSimd128{"simd128", &BytesInto, &Utf16Into, &TrimBytes, &TrimUtf16};

} // namespace morvane::scan

#endif // __wasm_simd128__
