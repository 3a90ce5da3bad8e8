// The SSE2 kernel, the x86-64 baseline: sixteen bytes a compare.
#include "scan.h"
#include "trim_runs.h"

#include <cstring>
#include <emmintrin.h>
#include <utility>

namespace morvane::scan {
namespace {

std::uint64_t Bits(__m128i matches)
{
    return static_cast<std::uint16_t>(_mm_movemask_epi8(matches));
}

// The units `bytes` holds of any in the table's set, joined in pairs so
// that the compares need not wait for one another.
template <typename Vector>
Vector Or(Vector one)
{
    return one;
}
template <typename... More>
__m128i Or(__m128i one, __m128i two, More... more)
{
    if constexpr (sizeof...(more) == 0) {
        return _mm_or_si128(one, two);
    } else {
        return _mm_or_si128(_mm_or_si128(one, two), Or(more...));
    }
}
template <std::size_t... i>
__m128i AnyOf(__m128i bytes, std::index_sequence<i...> /*units*/)
{
    return Or(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(rules::kLookedFor[i]))...);
}

// Adds the sixteen bytes of `bytes` to the masks, at bit `shift`.
void Add(Classes& classes, __m128i bytes, int shift)
{
    const auto is = [&](char unit) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(unit)); };
    const __m128i ampersand = is(rules::kAmpersand);
    const __m128i question = is(rules::kQuestion);
    const __m128i equals = is(rules::kEquals);
    const __m128i any = AnyOf(bytes, std::make_index_sequence<rules::kLookedFor.size()>{});
    classes.special |= Bits(any) << shift;
    classes.ampersand |= Bits(ampersand) << shift;
    classes.question |= Bits(question) << shift;
    classes.equals |= Bits(equals) << shift;
}

// Sixteen units as bytes. A UTF-16 pair of vectors is packed with unsigned
// saturation: a unit above 0xFF becomes 0xFF (or 0 when the sign bit is
// set), neither of which is looked for, and the ASCII ones stay as they are.
__m128i Load16(const char* units)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(units));
}
__m128i Load16(const char16_t* units)
{
    const auto* vectors = reinterpret_cast<const __m128i*>(units);
    return _mm_packus_epi16(_mm_loadu_si128(vectors), _mm_loadu_si128(vectors + 1));
}

// Only what trimming reads, of the 64 units from `window`.
template <typename CharT>
TwoMasks AmpersandsAndEquals(const CharT* window)
{
    TwoMasks masks{0, 0};
    for (int i = 0; i < 4; ++i) {
        const __m128i bytes = Load16(window + std::ptrdiff_t{16} * i);
        masks.ampersand |= Bits(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(rules::kAmpersand))) << (16 * i);
        masks.equals |= Bits(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(rules::kEquals))) << (16 * i);
    }
    return masks;
}

Classes Bytes(const char* window)
{
    Classes classes;
    for (int i = 0; i < 4; ++i) {
        Add(classes, Load16(window + std::ptrdiff_t{16} * i), 16 * i);
    }
    return classes;
}

Classes Utf16(const char16_t* window)
{
    Classes classes;
    for (int i = 0; i < 4; ++i) {
        Add(classes, Load16(window + std::ptrdiff_t{16} * i), 16 * i);
    }
    return classes;
}

// One word stored at a time: the four joined into one vector store make each
// word read right after it wait for that store instead of taking its value.
void StoreApart(Classes classes, Classes& masks)
{
    asm("" : "+r"(classes.special), "+r"(classes.ampersand), "+r"(classes.question), "+r"(classes.equals));
    masks.special = classes.special;
    masks.ampersand = classes.ampersand;
    masks.question = classes.question;
    masks.equals = classes.equals;
}

// What the kernel gives: the masks written straight where they are kept.
void BytesInto(const char* window, Classes& masks)
{
    StoreApart(Bytes(window), masks);
}
void Utf16Into(const char16_t* window, Classes& masks)
{
    StoreApart(Utf16(window), masks);
}

// The kernel's widest copy, for the trimming loop.
inline constexpr std::size_t kCopyBytes = 16;
// Two copies a step: four cost more than the steps they save.
inline constexpr std::size_t kStepBytes = 32;
void CopyVector(void* to, const void* from)
{
    _mm_storeu_si128(static_cast<__m128i*>(to), _mm_loadu_si128(static_cast<const __m128i*>(from)));
}

#define MORVANE_TRIM_TARGET
#include "trim_loop.h"

} // namespace

const Kernel kSse2{"sse2", &BytesInto, &Utf16Into, &TrimBytes, &TrimUtf16};

} // namespace morvane::scan
