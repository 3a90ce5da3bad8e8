// The AVX2 kernel: thirty-two bytes a compare. Its functions carry the
// instruction set themselves, so nothing compiled for AVX2 can be shared with
// (and then run by) code on a processor without it.
#include "scan.h"

#include <immintrin.h>

#define MORVANE_AVX2 __attribute__((target("avx2")))

namespace morvane::scan {
namespace {

MORVANE_AVX2 std::uint64_t Equal(__m256i block, char unit)
{
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(block, _mm256_set1_epi8(unit))));
}

MORVANE_AVX2 void Add(Masks& masks, __m256i block, int shift)
{
    masks.ampersand |= Equal(block, '&') << shift;
    masks.equals |= Equal(block, '=') << shift;
    masks.question |= Equal(block, '?') << shift;
    masks.percent |= Equal(block, '%') << shift;
    masks.bracket |= (Equal(block, '[') | Equal(block, ']')) << shift;
}

MORVANE_AVX2 Masks Bytes(const char* block)
{
    Masks masks;
    const auto* vectors = reinterpret_cast<const __m256i*>(block);
    Add(masks, _mm256_loadu_si256(vectors), 0);
    Add(masks, _mm256_loadu_si256(vectors + 1), 32);
    return masks;
}

// Packed into bytes as in the SSE2 kernel; packing works within each
// 128-bit half, so the 64-bit quarters are put back in order afterwards.
MORVANE_AVX2 Masks Utf16(const char16_t* block)
{
    Masks masks;
    const auto* vectors = reinterpret_cast<const __m256i*>(block);
    for (int i = 0; i < 2; ++i) {
        const __m256i packed = _mm256_packus_epi16(_mm256_loadu_si256(vectors + 2 * std::ptrdiff_t{i}),
                                                   _mm256_loadu_si256(vectors + 2 * std::ptrdiff_t{i} + 1));
        Add(masks, _mm256_permute4x64_epi64(packed, 0xD8), 32 * i);
    }
    return masks;
}

// Bit k set when byte k is one of the six characters.
MORVANE_AVX2 std::uint64_t Special(__m256i block)
{
    const auto is = [&](char unit) MORVANE_AVX2 { return _mm256_cmpeq_epi8(block, _mm256_set1_epi8(unit)); };
    const __m256i any =
        _mm256_or_si256(_mm256_or_si256(_mm256_or_si256(is('&'), is('=')), _mm256_or_si256(is('?'), is('%'))),
                        _mm256_or_si256(is('['), is(']')));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(any));
}

MORVANE_AVX2 std::uint64_t SpecialBytes(const char* block)
{
    const auto* vectors = reinterpret_cast<const __m256i*>(block);
    return Special(_mm256_loadu_si256(vectors)) | Special(_mm256_loadu_si256(vectors + 1)) << 32;
}

MORVANE_AVX2 std::uint64_t SpecialUtf16(const char16_t* block)
{
    std::uint64_t mask = 0;
    const auto* vectors = reinterpret_cast<const __m256i*>(block);
    for (int i = 0; i < 2; ++i) {
        const __m256i packed = _mm256_packus_epi16(_mm256_loadu_si256(vectors + 2 * std::ptrdiff_t{i}),
                                                   _mm256_loadu_si256(vectors + 2 * std::ptrdiff_t{i} + 1));
        mask |= Special(_mm256_permute4x64_epi64(packed, 0xD8)) << (32 * i);
    }
    return mask;
}

} // namespace

const Kernel kAvx2{"avx2", &Bytes, &Utf16, &SpecialBytes, &SpecialUtf16};

} // namespace morvane::scan
