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

struct TwoMasks {
    std::uint64_t ampersand;
    std::uint64_t equals;
};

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

MORVANE_AVX2 void Copy32(void* to, const void* from)
{
    _mm256_storeu_si256(static_cast<__m256i*>(to), _mm256_loadu_si256(static_cast<const __m256i*>(from)));
}

// The first and the last sizeof(Word) of `bytes` >= sizeof(Word) bytes,
// which cover them all when `bytes` is at most twice that.
template <typename Word>
MORVANE_AVX2 void CopyEnds(char* to, const char* from, std::size_t bytes)
{
    Word first;
    Word last;
    std::memcpy(&first, from, sizeof(Word));
    std::memcpy(&last, from + bytes - sizeof(Word), sizeof(Word));
    std::memcpy(to, &first, sizeof(Word));
    std::memcpy(to + bytes - sizeof(Word), &last, sizeof(Word));
}

// Exactly `bytes` bytes, with no call: the runs near the end of a short text.
MORVANE_AVX2 void CopyExactly(char* to, const char* from, std::size_t bytes)
{
    if (bytes >= 32) {
        for (std::size_t k = 0; k + 32 < bytes; k += 32) {
            Copy32(to + k, from + k);
        }
        Copy32(to + bytes - 32, from + bytes - 32);
    } else if (bytes >= 16) {
        CopyEnds<__m128i>(to, from, bytes);
    } else if (bytes >= 8) {
        CopyEnds<std::uint64_t>(to, from, bytes);
    } else if (bytes >= 4) {
        CopyEnds<std::uint32_t>(to, from, bytes);
    } else if (bytes >= 2) {
        CopyEnds<std::uint16_t>(to, from, bytes);
    } else if (bytes == 1) {
        *to = *from;
    }
}

template <typename CharT>
inline constexpr std::size_t kStep = kTrimSlackBytes / sizeof(CharT);

// Copies a run sixty-four bytes a step, writing less than that beyond it:
// one step holds most runs, so the number of steps is rarely mispredicted.
// Reads as far, so the text must be readable kStep beyond the run.
template <typename CharT>
MORVANE_AVX2 CharT* CopySteps(CharT* out, const CharT* from, std::size_t length)
{
    for (std::size_t k = 0; k < length; k += kStep<CharT>) {
        Copy32(out + k, from + k);
        Copy32(out + k + kStep<CharT> / 2, from + k + kStep<CharT> / 2);
    }
    return out + length;
}

// The same where the text is readable that far beyond it, else exactly.
template <typename CharT>
MORVANE_AVX2 CharT* CopyRun(CharT* out, const CharT* from, std::size_t length, std::size_t readable)
{
    if (length + kStep < CharT >> readable) {
        CopyExactly(reinterpret_cast<char*>(out), reinterpret_cast<const char*>(from),
                    length * sizeof(CharT));
        return out + length;
    }
    return CopySteps(out, from, length);
}

// The runs of the full window at `base`; `checked` when the text may end
// less than a step behind it.
template <bool checked, typename CharT>
MORVANE_AVX2 CharT* TrimWindow(TrimRuns<CharT>& runs, const CharT* text, std::size_t base, std::size_t size,
                               CharT* out)
{
    const TwoMasks masks = AmpersandsAndEquals(text + base);
    runs.Window(base, masks.ampersand, masks.equals);
    Run run;
    while (runs.Next(run)) {
        out = checked ? CopyRun(out, text + run.from, run.length, size - run.from)
                      : CopySteps(out, text + run.from, run.length);
    }
    return out;
}

// The arguments behind the first, trimmed with the two masks computed here,
// window by window. The last window of a text at least a window long is the
// one that ends with it, its masks shifted past the units already walked;
// of a shorter text it is read from a copy padded with NUL.
template <typename CharT>
MORVANE_AVX2 CharT* TrimLater(const CharT* text, std::size_t from, std::size_t size, CharT* out,
                              bool& anySurvivor)
{
    TrimRuns<CharT> runs(text, from, size, anySurvivor);
    Run run;
    std::size_t base = from + 1;
    // A run ends inside its window, so a step past its end stays in the text.
    for (; base + kWindowUnits + kStep<CharT> <= size; base += kWindowUnits) {
        out = TrimWindow<false>(runs, text, base, size, out);
    }
    for (; base + kWindowUnits <= size; base += kWindowUnits) {
        out = TrimWindow<true>(runs, text, base, size, out);
    }
    if (base < size) {
        TwoMasks masks{};
        if (size >= kWindowUnits) {
            const std::size_t shift = base - (size - kWindowUnits);
            masks = AmpersandsAndEquals(text + size - kWindowUnits);
            masks.ampersand >>= shift;
            masks.equals >>= shift;
        } else {
            CharT padded[kWindowUnits] = {};
            std::memcpy(padded, text + base, (size - base) * sizeof(CharT));
            masks = AmpersandsAndEquals(static_cast<const CharT*>(padded));
        }
        runs.Window(base, masks.ampersand, masks.equals);
        while (runs.Next(run)) {
            out = CopyRun(out, text + run.from, run.length, size - run.from);
        }
    }
    if (runs.Last(run)) {
        out = CopyRun(out, text + run.from, run.length, size - run.from);
    }
    anySurvivor = runs.AnySurvivor();
    return out;
}

MORVANE_AVX2 char* TrimBytes(const char* text, std::size_t from, std::size_t size, char* out,
                             bool& anySurvivor)
{
    return TrimLater(text, from, size, out, anySurvivor);
}
MORVANE_AVX2 char16_t* TrimUtf16(const char16_t* text, std::size_t from, std::size_t size, char16_t* out,
                                 bool& anySurvivor)
{
    return TrimLater(text, from, size, out, anySurvivor);
}

} // namespace

const Kernel kAvx2{"avx2", &BytesInto, &Utf16Into, &TrimBytes, &TrimUtf16};

} // namespace morvane::scan
