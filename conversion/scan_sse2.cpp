// The SSE2 kernel, the x86-64 baseline: sixteen bytes a compare.
#include "scan.h"

#include <emmintrin.h>

namespace morvane::scan {
namespace {

std::uint64_t Equal(__m128i block, char unit)
{
    return static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(unit))));
}

void Add(Masks& masks, __m128i block, int shift)
{
    masks.ampersand |= Equal(block, '&') << shift;
    masks.equals |= Equal(block, '=') << shift;
    masks.question |= Equal(block, '?') << shift;
    masks.percent |= Equal(block, '%') << shift;
    masks.bracket |= (Equal(block, '[') | Equal(block, ']')) << shift;
}

// Bit k set when byte k is one of the six characters.
std::uint64_t Special(__m128i block)
{
    const auto is = [&](char unit) { return _mm_cmpeq_epi8(block, _mm_set1_epi8(unit)); };
    const __m128i any =
        _mm_or_si128(_mm_or_si128(_mm_or_si128(is('&'), is('=')), _mm_or_si128(is('?'), is('%'))),
                     _mm_or_si128(is('['), is(']')));
    return static_cast<std::uint16_t>(_mm_movemask_epi8(any));
}

Masks Bytes(const char* block)
{
    Masks masks;
    for (int i = 0; i < 4; ++i) {
        Add(masks, _mm_loadu_si128(reinterpret_cast<const __m128i*>(block) + i), 16 * i);
    }
    return masks;
}

// Every character looked for is ASCII, so UTF-16 units are packed into bytes
// first: saturation turns every unit above 0xFF into 0xFF (or 0 when the
// signed view is negative), neither of which is looked for.
Masks Utf16(const char16_t* block)
{
    Masks masks;
    const auto* vectors = reinterpret_cast<const __m128i*>(block);
    for (int i = 0; i < 4; ++i) {
        const __m128i packed = _mm_packus_epi16(_mm_loadu_si128(vectors + 2 * std::ptrdiff_t{i}),
                                                _mm_loadu_si128(vectors + 2 * std::ptrdiff_t{i} + 1));
        Add(masks, packed, 16 * i);
    }
    return masks;
}

std::uint64_t SpecialBytes(const char* block)
{
    std::uint64_t mask = 0;
    for (int i = 0; i < 4; ++i) {
        mask |= Special(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block) + i)) << (16 * i);
    }
    return mask;
}

std::uint64_t SpecialUtf16(const char16_t* block)
{
    std::uint64_t mask = 0;
    const auto* vectors = reinterpret_cast<const __m128i*>(block);
    for (int i = 0; i < 4; ++i) {
        const __m128i packed = _mm_packus_epi16(_mm_loadu_si128(vectors + 2 * std::ptrdiff_t{i}),
                                                _mm_loadu_si128(vectors + 2 * std::ptrdiff_t{i} + 1));
        mask |= Special(packed) << (16 * i);
    }
    return mask;
}

} // namespace

const Kernel kSse2{"sse2", &Bytes, &Utf16, &SpecialBytes, &SpecialUtf16};

} // namespace morvane::scan
