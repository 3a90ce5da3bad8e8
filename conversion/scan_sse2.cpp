// The SSE2 kernel, the x86-64 baseline: sixteen bytes a compare.
#include "scan.h"

#include <emmintrin.h>

namespace morvane::scan {
namespace {

std::uint64_t Bits(__m128i matches)
{
    return static_cast<std::uint16_t>(_mm_movemask_epi8(matches));
}

// Adds the sixteen bytes of `bytes` to the masks, at bit `shift`.
void Add(Classes& classes, __m128i bytes, int shift)
{
    const auto is = [&](char unit) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(unit)); };
    const __m128i ampersand = is(rules::kAmpersand);
    const __m128i question = is(rules::kQuestion);
    const __m128i equals = is(rules::kEquals);
    __m128i any = _mm_setzero_si128();
    for (const char unit : rules::kLookedFor) {
        any = _mm_or_si128(any, is(unit));
    }
    classes.special |= Bits(any) << shift;
    classes.ampersand |= Bits(ampersand) << shift;
    classes.question |= Bits(question) << shift;
    classes.equals |= Bits(equals) << shift;
}

Classes Bytes(const char* window)
{
    Classes classes;
    for (int i = 0; i < 4; ++i) {
        Add(classes, _mm_loadu_si128(reinterpret_cast<const __m128i*>(window) + i), 16 * i);
    }
    return classes;
}

// Each pair of vectors is packed into bytes with unsigned saturation: a unit
// above 0xFF becomes 0xFF (or 0 when the sign bit is set), neither of which
// is looked for, and the ASCII ones stay as they are.
Classes Utf16(const char16_t* window)
{
    Classes classes;
    const auto* vectors = reinterpret_cast<const __m128i*>(window);
    for (int i = 0; i < 4; ++i) {
        Add(classes,
            _mm_packus_epi16(_mm_loadu_si128(vectors + 2 * std::ptrdiff_t{i}),
                             _mm_loadu_si128(vectors + 2 * std::ptrdiff_t{i} + 1)),
            16 * i);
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

} // namespace

const Kernel kSse2{"sse2", &BytesInto, &Utf16Into};

} // namespace morvane::scan
