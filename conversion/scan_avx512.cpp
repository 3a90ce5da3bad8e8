// The AVX-512 kernel (F and BW): a compare straight into a mask register.
// Its functions carry the instruction set themselves, as in the AVX2 kernel.
#include "scan.h"

#include <immintrin.h>

#define MORVANE_AVX512 __attribute__((target("avx512f,avx512bw")))

namespace morvane::scan {
namespace {

MORVANE_AVX512 std::uint64_t Is(__m512i bytes, char unit)
{
    return _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(unit));
}

MORVANE_AVX512 Classes Of(__m512i bytes)
{
    Classes classes;
    classes.ampersand = Is(bytes, rules::kAmpersand);
    classes.question = Is(bytes, rules::kQuestion);
    classes.equals = Is(bytes, rules::kEquals);
    for (const char unit : rules::kLookedFor) {
        classes.special |= Is(bytes, unit);
    }
    return classes;
}

MORVANE_AVX512 Classes Bytes(const char* window)
{
    return Of(_mm512_loadu_si512(window));
}

MORVANE_AVX512 Classes Utf16(const char16_t* window)
{
    // Packed into bytes as in the SSE2 kernel; packing works within each
    // 128-bit lane, so the 64-bit quarters are put back in order afterwards
    // (the masked form, as the plain one leaves GCC 12 warning about its own
    // undefined operand).
    const __m512i packed = _mm512_maskz_permutexvar_epi64(
        0xFF, _mm512_set_epi64(7, 5, 3, 1, 6, 4, 2, 0),
        _mm512_packus_epi16(_mm512_loadu_si512(window), _mm512_loadu_si512(window + 32)));
    return Of(packed);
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

} // namespace

const Kernel kAvx512{"avx512", &BytesInto, &Utf16Into};

} // namespace morvane::scan
