// The AVX-512 kernel (F and BW): a compare straight into a mask register.
// Its functions carry the instruction set themselves, as in the AVX2 kernel.
#include "scan.h"
#include "trim_runs.h"

#include <cstring>
#include <immintrin.h>
#include <utility>

// With the bit instructions every processor with AVX-512 has.
#define MORVANE_AVX512 __attribute__((target("avx512f,avx512bw,bmi,bmi2")))

namespace morvane::scan {
namespace {

MORVANE_AVX512 std::uint64_t Is(__m512i bytes, char unit)
{
    return _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(unit));
}

// The units `bytes` holds of any in the table's set.
template <std::size_t... i>
MORVANE_AVX512 std::uint64_t AnyOf(__m512i bytes, std::index_sequence<i...> /*units*/)
{
    return (Is(bytes, rules::kLookedFor[i]) | ...);
}

MORVANE_AVX512 Classes Of(__m512i bytes)
{
    Classes classes;
    classes.ampersand = Is(bytes, rules::kAmpersand);
    classes.question = Is(bytes, rules::kQuestion);
    classes.equals = Is(bytes, rules::kEquals);
    classes.special = AnyOf(bytes, std::make_index_sequence<rules::kLookedFor.size()>{});
    return classes;
}

// Sixty-four units as bytes, packed as in the SSE2 kernel; packing works
// within each 128-bit lane, so the 64-bit quarters are put back in order
// afterwards (the masked form, as the plain one leaves GCC 12 warning about
// its own undefined operand).
MORVANE_AVX512 __m512i Load64(const char* units)
{
    return _mm512_loadu_si512(units);
}
MORVANE_AVX512 __m512i Load64(const char16_t* units)
{
    return _mm512_maskz_permutexvar_epi64(
        0xFF, _mm512_set_epi64(7, 5, 3, 1, 6, 4, 2, 0),
        _mm512_packus_epi16(_mm512_loadu_si512(units), _mm512_loadu_si512(units + 32)));
}

MORVANE_AVX512 Classes Bytes(const char* window)
{
    return Of(Load64(window));
}

MORVANE_AVX512 Classes Utf16(const char16_t* window)
{
    return Of(Load64(window));
}

// Only what trimming reads, of the 64 units from `window`.
template <typename CharT>
MORVANE_AVX512 TwoMasks AmpersandsAndEquals(const CharT* window)
{
    const __m512i bytes = Load64(window);
    return {Is(bytes, rules::kAmpersand), Is(bytes, rules::kEquals)};
}

// One word stored at a time: the four joined into one vector store make each
// word read right after it wait for that store instead of taking its value.
MORVANE_AVX512 void StoreApart(Classes classes, Classes& masks)
{
    asm("" : "+r"(classes.special), "+r"(classes.ampersand), "+r"(classes.question), "+r"(classes.equals));
    masks.special = classes.special;
    masks.ampersand = classes.ampersand;
    masks.question = classes.question;
    masks.equals = classes.equals;
}

// What the kernel gives: the masks written straight where they are kept.
MORVANE_AVX512 void BytesInto(const char* window, Classes& masks)
{
    StoreApart(Bytes(window), masks);
}
MORVANE_AVX512 void Utf16Into(const char16_t* window, Classes& masks)
{
    StoreApart(Utf16(window), masks);
}

// The kernel's widest copy, for the trimming loop: a 256-bit one, as
// sixty-four-byte stores gain nothing on runs this short.
inline constexpr std::size_t kCopyBytes = 32;
inline constexpr std::size_t kStepBytes = 64;
MORVANE_AVX512 void CopyVector(void* to, const void* from)
{
    _mm256_storeu_si256(static_cast<__m256i*>(to), _mm256_loadu_si256(static_cast<const __m256i*>(from)));
}

#define MORVANE_TRIM_TARGET MORVANE_AVX512
#include "trim_loop.h"

} // namespace

const Kernel kAvx512{"avx512", &BytesInto, &Utf16Into, &TrimBytes, &TrimUtf16};

} // namespace morvane::scan
