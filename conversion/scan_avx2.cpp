// The AVX2 kernel: thirty-two bytes a compare. Its functions carry the
// instruction set themselves, so nothing compiled for AVX2 can be shared with
// (and then run by) code on a processor without it.
#include "scan.h"

#include <immintrin.h>

#define MORVANE_AVX2 __attribute__((target("avx2")))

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

// Adds the thirty-two bytes of `bytes` to the masks, at bit `shift`.
MORVANE_AVX2 void Add(Classes& classes, __m256i bytes, int shift)
{
    const __m256i ampersand = Is(bytes, rules::kAmpersand);
    const __m256i question = Is(bytes, rules::kQuestion);
    const __m256i equals = Is(bytes, rules::kEquals);
    __m256i any = _mm256_setzero_si256();
    for (const char unit : rules::kLookedFor) {
        any = _mm256_or_si256(any, Is(bytes, unit));
    }
    classes.special |= Bits(any) << shift;
    classes.ampersand |= Bits(ampersand) << shift;
    classes.question |= Bits(question) << shift;
    classes.equals |= Bits(equals) << shift;
}

MORVANE_AVX2 Classes Bytes(const char* window)
{
    Classes classes;
    const auto* vectors = reinterpret_cast<const __m256i*>(window);
    Add(classes, _mm256_loadu_si256(vectors), 0);
    Add(classes, _mm256_loadu_si256(vectors + 1), 32);
    return classes;
}

// Packed into bytes as in the SSE2 kernel; packing works within each
// 128-bit half, so the 64-bit quarters are put back in order afterwards.
MORVANE_AVX2 Classes Utf16(const char16_t* window)
{
    Classes classes;
    const auto* vectors = reinterpret_cast<const __m256i*>(window);
    for (int i = 0; i < 2; ++i) {
        const __m256i packed = _mm256_packus_epi16(_mm256_loadu_si256(vectors + 2 * std::ptrdiff_t{i}),
                                                   _mm256_loadu_si256(vectors + 2 * std::ptrdiff_t{i} + 1));
        Add(classes, _mm256_permute4x64_epi64(packed, 0xD8), 32 * i);
    }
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

} // namespace

const Kernel kAvx2{"avx2", &BytesInto, &Utf16Into};

} // namespace morvane::scan
