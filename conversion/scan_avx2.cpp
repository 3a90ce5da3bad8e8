// The AVX2 kernel: thirty-two bytes a compare. Its functions carry the
// instruction set themselves, so nothing compiled for AVX2 can be shared with
// (and then run by) code on a processor without it.
#include "scan.h"
#include "trim_runs.h"

#include <cstring>
#include <immintrin.h>
#include <utility>

// With the bit instructions every processor with AVX2 has, which walking the
// masks uses at each argument.
#define MORVANE_AVX2 __attribute__((target("avx2,bmi,bmi2")))

namespace morvane::scan {
namespace {

MORVANE_AVX2 std::uint64_t Bits(__m256i matches)
{
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(matches));
}

MORVANE_AVX2 __m256i Is(__m256i bytes, char unit)
{
    return _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(unit));
}

// The units `bytes` holds of any in the table's set, joined in pairs so
// that the compares need not wait for one another.
template <typename Vector>
MORVANE_AVX2 Vector Or(Vector one)
{
    return one;
}
template <typename... More>
MORVANE_AVX2 __m256i Or(__m256i one, __m256i two, More... more)
{
    if constexpr (sizeof...(more) == 0) {
        return _mm256_or_si256(one, two);
    } else {
        return _mm256_or_si256(_mm256_or_si256(one, two), Or(more...));
    }
}
template <std::size_t... i>
MORVANE_AVX2 __m256i AnyOf(__m256i bytes, std::index_sequence<i...> /*units*/)
{
    return Or(Is(bytes, rules::kLookedFor[i])...);
}

// Adds the thirty-two bytes of `bytes` to the masks, at bit `shift`.
MORVANE_AVX2 void Add(Classes& classes, __m256i bytes, int shift)
{
    const __m256i ampersand = Is(bytes, rules::kAmpersand);
    const __m256i question = Is(bytes, rules::kQuestion);
    const __m256i equals = Is(bytes, rules::kEquals);
    const __m256i any = AnyOf(bytes, std::make_index_sequence<rules::kLookedFor.size()>{});
    classes.special |= Bits(any) << shift;
    classes.ampersand |= Bits(ampersand) << shift;
    classes.question |= Bits(question) << shift;
    classes.equals |= Bits(equals) << shift;
}

// Thirty-two units as bytes: a unit above 0xFF saturates to one not looked
// for, as in the SSE2 kernel; packing works within each 128-bit half, so the
// 64-bit quarters are put back in order afterwards.
MORVANE_AVX2 __m256i Load32(const char* units)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(units));
}
MORVANE_AVX2 __m256i Load32(const char16_t* units)
{
    const auto* vectors = reinterpret_cast<const __m256i*>(units);
    return _mm256_permute4x64_epi64(
        _mm256_packus_epi16(_mm256_loadu_si256(vectors), _mm256_loadu_si256(vectors + 1)), 0xD8);
}

// Only what trimming reads, of the 64 units from `window`.
template <typename CharT>
MORVANE_AVX2 TwoMasks AmpersandsAndEquals(const CharT* window)
{
    const __m256i low = Load32(window);
    const __m256i high = Load32(window + 32);
    return {Bits(Is(low, rules::kAmpersand)) | Bits(Is(high, rules::kAmpersand)) << 32,
            Bits(Is(low, rules::kEquals)) | Bits(Is(high, rules::kEquals)) << 32};
}

MORVANE_AVX2 Classes Bytes(const char* window)
{
    Classes classes;
    const auto* vectors = reinterpret_cast<const __m256i*>(window);
    Add(classes, _mm256_loadu_si256(vectors), 0);
    Add(classes, _mm256_loadu_si256(vectors + 1), 32);
    return classes;
}

MORVANE_AVX2 Classes Utf16(const char16_t* window)
{
    Classes classes;
    Add(classes, Load32(window), 0);
    Add(classes, Load32(window + 32), 32);
    return classes;
}

// One word stored at a time: the four joined into one vector store make each
// word read right after it wait for that store instead of taking its value.
MORVANE_AVX2 void StoreApart(Classes classes, Classes& masks)
{
    asm("" : "+r"(classes.special), "+r"(classes.ampersand), "+r"(classes.question), "+r"(classes.equals));
    masks.special = classes.special;
    masks.ampersand = classes.ampersand;
    masks.question = classes.question;
    masks.equals = classes.equals;
}

// What the kernel gives: the masks written straight where they are kept.
MORVANE_AVX2 void BytesInto(const char* window, Classes& masks)
{
    StoreApart(Bytes(window), masks);
}
MORVANE_AVX2 void Utf16Into(const char16_t* window, Classes& masks)
{
    StoreApart(Utf16(window), masks);
}

// The kernel's widest copy, for the trimming loop.
inline constexpr std::size_t kCopyBytes = 32;
inline constexpr std::size_t kStepBytes = 64;
MORVANE_AVX2 void CopyVector(void* to, const void* from)
{
    _mm256_storeu_si256(static_cast<__m256i*>(to), _mm256_loadu_si256(static_cast<const __m256i*>(from)));
}

#define MORVANE_TRIM_TARGET MORVANE_AVX2
#include "trim_loop.h"

} // namespace

const Kernel kAvx2{"avx2", &BytesInto, &Utf16Into, &TrimBytes, &TrimUtf16};

} // namespace morvane::scan
