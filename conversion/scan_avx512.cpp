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

} // namespace

const Kernel kAvx512{"avx512", &Bytes, &Utf16};

} // namespace morvane::scan
