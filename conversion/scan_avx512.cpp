// The AVX-512 kernel (F and BW): a compare straight into a mask register.
// Its functions carry the instruction set themselves, as in the AVX2 kernel.
#include "scan.h"

#include <immintrin.h>

#define MORVANE_AVX512 __attribute__((target("avx512f,avx512bw")))

namespace morvane::scan {
namespace {

MORVANE_AVX512 std::uint64_t Equal(__m512i bytes, char unit)
{
    return _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(unit));
}

MORVANE_AVX512 std::uint64_t Equal(__m512i low, __m512i high, char16_t unit)
{
    const __m512i wanted = _mm512_set1_epi16(static_cast<short>(unit));
    return static_cast<std::uint64_t>(_mm512_cmpeq_epi16_mask(low, wanted)) |
           static_cast<std::uint64_t>(_mm512_cmpeq_epi16_mask(high, wanted)) << 32;
}

MORVANE_AVX512 Masks Bytes(const char* block)
{
    const __m512i units = _mm512_loadu_si512(block);
    return {Equal(units, '&'), Equal(units, '='), Equal(units, '?'), Equal(units, '%'),
            Equal(units, '[') | Equal(units, ']')};
}

MORVANE_AVX512 Masks Utf16(const char16_t* block)
{
    const __m512i low = _mm512_loadu_si512(block);
    const __m512i high = _mm512_loadu_si512(block + 32);
    return {Equal(low, high, u'&'), Equal(low, high, u'='), Equal(low, high, u'?'), Equal(low, high, u'%'),
            Equal(low, high, u'[') | Equal(low, high, u']')};
}

MORVANE_AVX512 std::uint64_t Special(__m512i units)
{
    return Equal(units, '%') | Equal(units, '&') | Equal(units, '=') | Equal(units, '?') | Equal(units, '[') |
           Equal(units, ']');
}

MORVANE_AVX512 std::uint64_t SpecialBytes(const char* block)
{
    return Special(_mm512_loadu_si512(block));
}

MORVANE_AVX512 std::uint64_t SpecialUtf16(const char16_t* block)
{
    // Packed into bytes as in the SSE2 kernel, one compare per character
    // instead of two; packing works within each 128-bit lane, so the 64-bit
    // quarters are put back in order afterwards (the masked form, as the
    // plain one leaves GCC 12 warning about its own undefined operand).
    const __m512i packed = _mm512_maskz_permutexvar_epi64(
        0xFF, _mm512_set_epi64(7, 5, 3, 1, 6, 4, 2, 0),
        _mm512_packus_epi16(_mm512_loadu_si512(block), _mm512_loadu_si512(block + 32)));
    return Special(packed);
}

} // namespace

const Kernel kAvx512{"avx512", &Bytes, &Utf16, &SpecialBytes, &SpecialUtf16};

} // namespace morvane::scan
