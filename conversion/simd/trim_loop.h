// The first stage's trimming loop, stated once for every kernel over the
// wrapper of its vectors that scan_kernel.h describes, and compiled for
// each kernel's instruction set in that kernel's file.
#pragma once

#include "simd/scan.h"
#include "simd/trim_runs.h"

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#ifndef MORVANE_KERNEL_TARGET
#error "a kernel file defines MORVANE_KERNEL_TARGET before it includes trim_loop.h"
#endif

// NOLINTBEGIN(misc-include-cleaner)
namespace morvane::scan {
namespace {

// The first and the last kWord of `bytes` >= kWord bytes, which cover them
// all when `bytes` is at most twice that: a fixed-size copy compiles to one
// load and one store of that width.
template <std::size_t kWord>
MORVANE_KERNEL_TARGET void CopyEnds(char* to, const char* from, std::size_t bytes)
{
    struct Word {
        char bytes[kWord];
    };
    Word first;
    Word last;
    std::memcpy(&first, from, kWord);
    std::memcpy(&last, from + bytes - kWord, kWord);
    std::memcpy(to, &first, kWord);
    std::memcpy(to + bytes - kWord, &last, kWord);
}

// Exactly `bytes` < 2 * kWord bytes, in the widest words that fit.
template <std::size_t kWord>
MORVANE_KERNEL_TARGET void CopyShort(char* to, const char* from, std::size_t bytes)
{
    if constexpr (kWord == 1) {
        if (bytes == 1) {
            *to = *from;
        }
    } else if (bytes >= kWord) {
        CopyEnds<kWord>(to, from, bytes);
    } else {
        CopyShort<kWord / 2>(to, from, bytes);
    }
}

// Exactly `bytes` bytes, with no call: the runs near the end of a short text.
template <typename V>
[[gnu::always_inline]] inline MORVANE_KERNEL_TARGET void CopyExactly(char* to, const char* from,
                                                                     std::size_t bytes)
{
    if (bytes >= V::kCopyBytes) {
        for (std::size_t k = 0; k + V::kCopyBytes < bytes; k += V::kCopyBytes) {
            V::Copy(to + k, from + k);
        }
        V::Copy(to + bytes - V::kCopyBytes, from + bytes - V::kCopyBytes);
    } else {
        CopyShort<V::kCopyBytes / 2>(to, from, bytes);
    }
}

template <typename V, typename CharT>
inline constexpr std::size_t kStep = V::kStepBytes / sizeof(CharT);

// One step of a run copy, each of its vectors' copies written out, as the
// classification's.
template <typename V, typename CharT, std::size_t... part>
[[gnu::always_inline]] inline MORVANE_KERNEL_TARGET void
CopyStep(CharT* out, const CharT* from, std::size_t k, std::index_sequence<part...> /*parts*/)
{
    constexpr std::size_t kUnits = V::kCopyBytes / sizeof(CharT);
    (V::Copy(out + k + part * kUnits, from + k + part * kUnits), ...);
}

// Copies a run a step at a time, writing less than a step beyond it: one
// step holds most runs, so the number of steps is rarely mispredicted.
// Reads as far, so the text must be readable kStep beyond the run.
template <typename V, typename CharT>
[[gnu::always_inline]] inline MORVANE_KERNEL_TARGET CharT* CopySteps(CharT* out, const CharT* from,
                                                                     std::size_t length)
{
    static_assert(V::kStepBytes <= kTrimSlackBytes && V::kStepBytes % V::kCopyBytes == 0);
    for (std::size_t k = 0; k < length; k += kStep<V, CharT>) {
        CopyStep<V>(out, from, k, std::make_index_sequence<V::kStepBytes / V::kCopyBytes>{});
    }
    return out + length;
}

// The same where the text is readable that far beyond it, else exactly.
template <typename V, typename CharT>
[[gnu::always_inline]] inline MORVANE_KERNEL_TARGET CharT* CopyRun(CharT* out, const CharT* from,
                                                                   std::size_t length, std::size_t readable)
{
    if (readable < length + kStep<V, CharT>) {
        CopyExactly<V>(reinterpret_cast<char*>(out), reinterpret_cast<const char*>(from),
                       length * sizeof(CharT));
        return out + length;
    }
    return CopySteps<V>(out, from, length);
}

// Adds what trimming reads of the vector of units from `units` to `masks`,
// at bit `shift`.
template <typename V, typename CharT>
[[gnu::always_inline]] inline MORVANE_KERNEL_TARGET void AddTwo(TwoMasks& masks, const CharT* units,
                                                                std::size_t shift)
{
    const typename V::Bytes bytes = V::Load(units);
    masks.ampersand |= V::Bits(V::Eq(bytes, rules::kAmpersand)) << shift;
    masks.equals |= V::Bits(V::Eq(bytes, rules::kEquals)) << shift;
}

// What the told trimming reads: the two masks, and the units IsMarked gives.
struct TwoMasksMarked {
    TwoMasks two;
    std::uint64_t marked = 0;
};

// The units of `bytes`, loaded from units of CharT, that IsMarked gives.
template <typename V, typename CharT>
[[gnu::always_inline]] inline MORVANE_KERNEL_TARGET typename V::Matches MarkedOf(typename V::Bytes bytes)
{
    const typename V::Matches marked = V::Or(V::Eq(bytes, rules::kFragment), V::Eq(bytes, rules::kLineFeed));
    if constexpr (sizeof(CharT) == 2) {
        return V::Or(marked, V::Eq(bytes, kSaturated));
    }
    return marked;
}

// The same with the units marked for the notes.
template <typename V, typename CharT>
[[gnu::always_inline]] inline MORVANE_KERNEL_TARGET void AddMarked(TwoMasksMarked& masks, const CharT* units,
                                                                   std::size_t shift)
{
    const typename V::Bytes bytes = V::Load(units);
    masks.two.ampersand |= V::Bits(V::Eq(bytes, rules::kAmpersand)) << shift;
    masks.two.equals |= V::Bits(V::Eq(bytes, rules::kEquals)) << shift;
    masks.marked |= V::Bits(MarkedOf<V, CharT>(bytes)) << shift;
}

// What trimming reads of the 64 units from `window`, with the marked units when kTold.
template <typename V, bool kTold, typename CharT, std::size_t... part>
[[gnu::always_inline]] inline MORVANE_KERNEL_TARGET TwoMasksMarked
MasksOf(const CharT* window, std::index_sequence<part...> /*parts*/)
{
    TwoMasksMarked masks;
    if constexpr (kTold) {
        (AddMarked<V>(masks, window + part * V::kUnits, part * V::kUnits), ...);
    } else {
        (AddTwo<V>(masks.two, window + part * V::kUnits, part * V::kUnits), ...);
    }
    return masks;
}
template <typename V, bool kTold, typename CharT>
[[gnu::always_inline]] inline MORVANE_KERNEL_TARGET TwoMasksMarked MasksOf(const CharT* window)
{
    return MasksOf<V, kTold>(window, std::make_index_sequence<kWindowUnits / V::kUnits>{});
}

// The same for a run that may be empty, at least one step: a step copied
// for an empty run writes only where the next run goes.
template <typename V, typename CharT>
[[gnu::always_inline]] inline MORVANE_KERNEL_TARGET CharT* CopyAnySteps(CharT* out, const CharT* from,
                                                                        std::size_t length)
{
    std::size_t k = 0;
    do {
        CopyStep<V>(out, from, k, std::make_index_sequence<V::kStepBytes / V::kCopyBytes>{});
        k += kStep<V, CharT>;
    } while (k < length);
    return out + length;
}

// Copies the runs of the window `runs` has just taken; `checked` when the
// text may end less than a step behind one.
template <typename V, bool checked, typename CharT>
[[gnu::always_inline]] inline MORVANE_KERNEL_TARGET CharT* CopyRuns(TrimRuns<CharT>& runs, const CharT* text,
                                                                    std::size_t size, CharT* out)
{
    if constexpr (!checked) {
        if (runs.AnySurvivor()) [[likely]] {
            runs.EachKept([&](std::size_t from, std::size_t length)
                              MORVANE_KERNEL_TARGET { out = CopyAnySteps<V>(out, text + from, length); });
            return out;
        }
    }
    Run run;
    while (runs.Next(run)) {
        out = checked ? CopyRun<V>(out, text + run.from, run.length, size - run.from)
                      : CopySteps<V>(out, text + run.from, run.length);
    }
    return out;
}

// The full windows from `base` on while a window and `past` units more fit
// in the text, and while no argument has survived where kUntilSurvivor;
// `base` is left behind them. A window `counter` shows is shown
// outside the loop over the others, which so holds no call, and the
// constants of its compares stay in registers.
template <typename V, bool checked, bool kTold, bool kUntilSurvivor = false, typename CharT>
[[gnu::always_inline]] inline MORVANE_KERNEL_TARGET CharT*
TrimFullWindows(TrimRuns<CharT>& runs, const CharT* text, std::size_t& base, std::size_t size,
                std::size_t past, CharT* out, ToldCounter* counter)
{
    for (;;) {
        bool shown = false;
        for (; !(kUntilSurvivor && runs.AnySurvivor()) && base + kWindowUnits + past <= size;
             base += kWindowUnits) {
            const TwoMasksMarked masks = MasksOf<V, kTold>(text + base);
            runs.Window(base, masks.two.ampersand, masks.two.equals);
            if constexpr (kTold) {
                if (counter->Shows(runs.Drops(), base, masks.two.ampersand, masks.two.equals, masks.marked)) {
                    shown = true;
                    break;
                }
            }
            out = CopyRuns<V, checked>(runs, text, size, out);
        }
        if (!shown) {
            return out;
        }
        if constexpr (kTold) {
            counter->Show(runs.LastAmpersand());
        }
        out = CopyRuns<V, checked>(runs, text, size, out);
        base += kWindowUnits;
    }
}

// Whether the wrapper writes the units a mask keeps of a window in one step (Compress), with the bit
// deposits its loop needs (Extract, Deposit).
template <typename V, typename CharT>
concept Compresses = requires(CharT* to, const CharT* window, std::uint64_t bits)
{
    V::Compress(to, window, bits);
    {
        V::Extract(bits, bits)
        } -> std::same_as<std::uint64_t>;
    {
        V::Deposit(bits, bits)
        } -> std::same_as<std::uint64_t>;
};

// What CompressFullWindows keeps from window to window.
template <typename CharT>
struct Compressed {
    CharT* out;
    CharT* unfinished;          // where the argument left unfinished is written from
    std::size_t lastAmpersand;  // the last "&" walked
    std::uint64_t equalsBefore; // whether the unit in front of the window is "=", as bit 0
};

// Writes the window at `base` but the arguments that its "&" in `drops` end, which are dropped.
template <typename V, typename CharT>
[[gnu::always_inline]] inline MORVANE_KERNEL_TARGET void CompressWindow(Compressed<CharT>& at,
                                                                        const CharT* text, std::size_t base,
                                                                        TwoMasks masks, std::uint64_t drops)
{
    at.equalsBefore = masks.equals >> 63;
    // A drop's argument starts at the "&" in front of its own: the window's "&" in order, one down.
    const std::uint64_t dropsInOrder = V::Extract(drops, masks.ampersand);
    const std::uint64_t starts = V::Deposit(dropsInOrder >> 1, masks.ampersand);
    // Where the window's first "&" is a drop, the argument it ends started in an earlier window: what was
    // written of it goes, and the window's units in front of that "&".
    const std::uint64_t continued = dropsInOrder & 1;
    CharT* const out = continued != 0 ? at.unfinished : at.out;
    const std::uint64_t kept = ~(drops - starts - continued);
    V::Compress(out, text + base, kept);
    if (masks.ampersand != 0) {
        const auto last = static_cast<std::size_t>(63 - std::countl_zero(masks.ampersand));
        at.unfinished = out + std::popcount(kept & LowBits(last));
        at.lastAmpersand = base + last;
    }
    at.out = out + std::popcount(kept);
}

// The full windows from `base` on while a window fits in the text, as TrimFullWindows, with a wrapper that
// Compresses: once an argument has survived, each window is written at once, all but the units of the
// arguments it drops, with no branch for a run. An argument is its "&" in front and its units, and a drop
// takes them all, as the runs between drops leave them out. The argument a window leaves unfinished is
// written as if it survived, and taken back by the window that drops it. `runs` is left as if it had
// given the runs up to the last "&" walked, and what stands behind that is not yet written.
template <typename V, bool kTold, typename CharT>
[[gnu::always_inline]] inline MORVANE_KERNEL_TARGET CharT*
CompressFullWindows(TrimRuns<CharT>& runs, const CharT* text, std::size_t& base, std::size_t size, CharT* out,
                    ToldCounter* counter)
{
    // Until then a kept run loses its "&", which the runs' own walk sees to.
    out = TrimFullWindows<V, false, kTold, true>(runs, text, base, size, kStep<V, CharT>, out, counter);
    if (!runs.AnySurvivor() || base + kWindowUnits > size) {
        return out;
    }
    // The run not yet given holds no drop up to the window.
    Compressed<CharT> at{out, out + (runs.LastAmpersand() - runs.RunStart()), runs.LastAmpersand(),
                         runs.EqualsBefore()};
    at.out = CopySteps<V>(out, text + runs.RunStart(), base - runs.RunStart());
    // A window the counter shows is shown outside the loop over the others, as in TrimFullWindows.
    for (;;) {
        bool shown = false;
        TwoMasks masks;
        std::uint64_t drops = 0;
        for (; base + kWindowUnits <= size; base += kWindowUnits) {
            const TwoMasksMarked read = MasksOf<V, kTold>(text + base);
            masks = read.two;
            drops = DropsOf(masks.ampersand, masks.equals, at.equalsBefore);
            if constexpr (kTold) {
                if (counter->Shows(drops, base, masks.ampersand, masks.equals, read.marked)) {
                    shown = true;
                    break;
                }
            }
            CompressWindow<V>(at, text, base, masks, drops);
        }
        if (!shown) {
            break;
        }
        if constexpr (kTold) {
            counter->Show(at.lastAmpersand);
        }
        CompressWindow<V>(at, text, base, masks, drops);
        base += kWindowUnits;
    }
    runs.Resume(at.lastAmpersand, at.equalsBefore);
    return at.unfinished;
}

// The last window of the arguments behind the first: of a text at least a window long, the one that ends
// with it, its masks shifted past the units already walked; of a shorter text, read from a copy padded with
// NUL. Then the last run. `counter`, where kTold, is shown the window and given the counts.
template <typename V, bool kTold, typename CharT>
[[gnu::always_inline]] inline MORVANE_KERNEL_TARGET CharT*
TrimLastWindow(TrimRuns<CharT>& runs, const CharT* text, std::size_t base, std::size_t size, CharT* out,
               bool& anySurvivor, ToldCounter* counter)
{
    if (base < size) {
        TwoMasksMarked masks;
        if (size >= kWindowUnits) {
            const std::size_t shift = base - (size - kWindowUnits);
            masks = MasksOf<V, kTold>(text + size - kWindowUnits);
            masks.two.ampersand >>= shift;
            masks.two.equals >>= shift;
            masks.marked >>= shift;
        } else {
            CharT padded[kWindowUnits] = {};
            std::memcpy(padded, text + base, (size - base) * sizeof(CharT));
            masks = MasksOf<V, kTold>(static_cast<const CharT*>(padded));
        }
        runs.Window(base, masks.two.ampersand, masks.two.equals);
        if constexpr (kTold) {
            if (counter->Shows(runs.Drops(), base, masks.two.ampersand, masks.two.equals, masks.marked)) {
                counter->Show(runs.LastAmpersand());
            }
        }
        out = CopyRuns<V, true>(runs, text, size, out);
    }
    if constexpr (kTold) {
        counter->Flush(runs.LastAmpersand());
    }
    Run run;
    if (runs.Last(run)) {
        out = CopyRun<V>(out, text + run.from, run.length, size - run.from);
    }
    anySurvivor = runs.AnySurvivor();
    return out;
}

// The same where no full window fits behind the first argument, as in most addresses: out of line, so that
// the full windows' loops and their set-up (the compares' constants) cost such a text nothing.
template <typename V, typename CharT>
[[gnu::noinline]] MORVANE_KERNEL_TARGET CharT* TrimShortTold(const CharT* text, std::size_t from,
                                                             std::size_t size, CharT* out, bool& anySurvivor,
                                                             WindowsTold& told)
{
    ToldCounter counter(told);
    TrimRuns<CharT> runs(text, from, size, anySurvivor);
    return TrimLastWindow<V, true>(runs, text, from + 1, size, out, anySurvivor, &counter);
}

// The arguments behind the first, trimmed with the two masks computed here,
// window by window. `counter`, where kTold, is shown each window.
template <typename V, bool kTold, typename CharT>
[[gnu::always_inline]] inline MORVANE_KERNEL_TARGET CharT*
TrimWindows(const CharT* text, std::size_t from, std::size_t size, CharT* out, bool& anySurvivor,
            ToldCounter* counter)
{
    TrimRuns<CharT> runs(text, from, size, anySurvivor);
    std::size_t base = from + 1;
    if constexpr (Compresses<V, CharT>) {
        out = CompressFullWindows<V, kTold>(runs, text, base, size, out, counter);
    }
    // A run ends inside its window, so a step past its end stays in the text.
    out = TrimFullWindows<V, false, kTold>(runs, text, base, size, kStep<V, CharT>, out, counter);
    out = TrimFullWindows<V, true, kTold>(runs, text, base, size, 0, out, counter);
    return TrimLastWindow<V, kTold>(runs, text, base, size, out, anySurvivor, counter);
}
template <typename V, typename CharT>
MORVANE_KERNEL_TARGET CharT* TrimByWindows(const CharT* text, std::size_t from, std::size_t size, CharT* out,
                                           bool& anySurvivor)
{
    return TrimWindows<V, false>(text, from, size, out, anySurvivor, nullptr);
}
template <typename V, typename CharT>
MORVANE_KERNEL_TARGET CharT* TrimByWindowsTold(const CharT* text, std::size_t from, std::size_t size,
                                               CharT* out, bool& anySurvivor, WindowsTold& told)
{
    if (from + 1 + kWindowUnits > size) {
        return TrimShortTold<V>(text, from, size, out, anySurvivor, told);
    }
    ToldCounter counter(told);
    return TrimWindows<V, true>(text, from, size, out, anySurvivor, &counter);
}

// The "?" and "&" of a window, bit k for unit k.
struct QueryMasks {
    std::uint64_t question = 0;
    std::uint64_t ampersand = 0;
};

// Those of the 64 bytes from `base` of a text readable `readable` bytes, none past `size`: read in place
// where the memory goes on, else from the window that ends the text, shifted; false where neither fits.
template <typename V>
[[gnu::always_inline]] inline MORVANE_KERNEL_TARGET bool
QueryMasksAt(const char* text, std::size_t base, std::size_t size, std::size_t readable, QueryMasks& masks)
{
    std::size_t from = base;
    if (base + kWindowUnits > readable) {
        if (size < kWindowUnits) {
            return false;
        }
        from = size - kWindowUnits;
    }
    masks = {};
    for (std::size_t part = 0; part < kWindowUnits; part += V::kUnits) {
        const typename V::Bytes bytes = V::Load(text + from + part);
        masks.question |= std::uint64_t{V::Bits(V::Eq(bytes, rules::kQuestion))} << part;
        masks.ampersand |= std::uint64_t{V::Bits(V::Eq(bytes, rules::kAmpersand))} << part;
    }
    masks.question >>= base - from;
    masks.ampersand >>= base - from;
    if (size - base < kWindowUnits) {
        masks.question &= LowBits(size - base);
        masks.ampersand &= LowBits(size - base);
    }
    return true;
}

// The first stage of a text of bytes whole, where its windows show that its first argument may be
// trimmed as a later one: a "?" stands in front of every "&", and no second "?" in front of the first
// "&" behind it, so that the first argument differs from a later one only in losing no "&". The "?"
// then ends the address part as an "&" ends an argument, and the loop copies the units behind it as
// behind an "&" with no survivor in front. nullptr where that does not hold, and where no argument
// survives: the caller's walk then tells why, and its calls keep no flag in memory.
template <typename V>
MORVANE_KERNEL_TARGET char* TrimQuery(const char* text, std::size_t size, std::size_t readable, char* out)
{
    QueryMasks masks;
    std::size_t base = 0;
    for (;; base += kWindowUnits) {
        if (base >= size || !QueryMasksAt<V>(text, base, size, readable, masks)) {
            return nullptr;
        }
        if ((masks.question | masks.ampersand) != 0) {
            break;
        }
    }
    const std::uint64_t first = masks.question | masks.ampersand;
    if ((masks.ampersand & first & (~first + 1)) != 0) {
        return nullptr;
    }
    const auto bit = static_cast<std::size_t>(std::countr_zero(masks.question));
    const std::size_t question = base + bit;
    // The first argument, up to its "&" or the end of the text.
    std::uint64_t behind = ~std::uint64_t{0} << bit << 1;
    for (;;) {
        const std::uint64_t stops = (masks.question | masks.ampersand) & behind;
        if (stops != 0) {
            if ((masks.question & stops & (~stops + 1)) != 0) {
                return nullptr;
            }
            break;
        }
        base += kWindowUnits;
        if (base >= size) {
            break;
        }
        if (!QueryMasksAt<V>(text, base, size, readable, masks)) {
            return nullptr;
        }
        behind = ~std::uint64_t{0};
    }
    // The address part and its "?", copied as any run is: with no call where the memory goes on.
    char* const query = CopyRun<V>(out, text, question + 1, readable);
    bool anySurvivor = false;
    char* const end = TrimWindows<V, false>(text, question, size, query, anySurvivor, nullptr);
    return anySurvivor ? end : nullptr;
}

} // namespace
} // namespace morvane::scan
// NOLINTEND(misc-include-cleaner)
