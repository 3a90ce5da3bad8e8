// The first stage's walk over the arguments behind the first, shared by every
// kernel: given the "&" and "=" masks of each window, it finds the dropped
// arguments and gives what lies between two of them as one run to copy. The
// loop that computes the masks and copies the runs (trim_loop.h) is compiled
// into each kernel with this inlined, so that the write position stays in a
// register and the copies are as wide as the kernel's instruction set. When
// the walk is told, the same loop also counts each window's arguments for
// Explain, and shows it the few windows it has a note for.
#pragma once

#include "rules/rule_table.h"
#include "simd/scan.h"

#include <bit>
#include <cstddef>
#include <cstdint>

namespace morvane::scan {

/// Bytes a trimming may write beyond its result: its run copies are whole 64-byte steps at most.
inline constexpr std::size_t kTrimSlackBytes = 64;

/// Bit k for unit k of a window: "&=&" gives {0b101, 0b010}.
struct TwoMasks {
    std::uint64_t ampersand = 0;
    std::uint64_t equals = 0;
};

/// The "&" of a window behind each argument it drops, `equalsBefore` bit 0 when the unit in front of the
/// window is "=": an argument is dropped when the unit in front of its "&" is "=". DropsOf(0b1010, 0b0100,
/// 0) -> 0b1000.
[[nodiscard]] constexpr std::uint64_t DropsOf(std::uint64_t ampersand, std::uint64_t equals,
                                              std::uint64_t equalsBefore)
{
    return ampersand & (equals << 1 | equalsBefore);
}

/// Units [from, from + length) of the text, kept.
struct Run {
    std::size_t from = 0;
    std::size_t length = 0;
};

/// The runs that survive among the later arguments of a query: over "p?a=1&b=&c" from the "&" at 5, with
/// the first argument kept, Window(6, ...) gives {5, 0} ... and Last() gives {8, 2}, "&c".
template <typename CharT>
class TrimRuns {
public:
    /// `from` is the "&" that ends the first argument, `size` > `from` the text's; `anySurvivor` whether the
    /// first argument survived.
    [[gnu::always_inline]] TrimRuns(const CharT* text, std::size_t from, std::size_t size, bool anySurvivor)
        : text_(text),
          size_(size),
          first_(from),
          runStart_(from),
          lastAmpersand_(from),
          anySurvivor_(anySurvivor)
    {
    }

    /// Takes the masks of the 64 units from `base`, bit k for unit base + k and none past the end.
    [[gnu::always_inline]] void Window(std::size_t base, std::uint64_t ampersand, std::uint64_t equals)
    {
        base_ = base;
        ampersand_ = ampersand;
        drops_ = DropsOf(ampersand, equals, equalsBefore_);
        equalsBefore_ = equals >> 63;
    }

    /// The next run the window ends, or false when it ends no more. What lies between two dropped arguments
    /// stands in the input just as the survivors are joined, each behind its "&".
    [[gnu::always_inline]] bool Next(Run& run)
    {
        while (drops_ != 0) {
            const auto bit = static_cast<std::size_t>(std::countr_zero(drops_));
            drops_ &= drops_ - 1;
            const std::uint64_t before = ampersand_ & ((std::uint64_t{1} << bit) - 1);
            const std::size_t start = runStart_;
            runStart_ = base_ + bit;
            if (Kept(start,
                     before != 0 ? base_ + 63 - static_cast<std::size_t>(std::countl_zero(before))
                                 : lastAmpersand_,
                     run)) {
                return true;
            }
        }
        if (ampersand_ != 0) {
            lastAmpersand_ = base_ + 63 - static_cast<std::size_t>(std::countl_zero(ampersand_));
            ampersand_ = 0;
        }
        return false;
    }

    /// The runs Next() gives, once an argument has survived, each as copy(from, length) in order, and one
    /// between two drops in a row as empty: from then on no run loses its "&", so that each is the text
    /// from a drop's "&" to the "&" in front of the next drop, and needs no test.
    template <typename Copy>
    [[gnu::always_inline]] void EachKept(Copy copy)
    {
        std::uint64_t drops = drops_;
        std::size_t start = runStart_;
        while (drops != 0) {
            const auto bit = static_cast<std::size_t>(std::countr_zero(drops));
            drops &= drops - 1;
            const std::uint64_t before = ampersand_ & ((std::uint64_t{1} << bit) - 1);
            // Most drops have another "&" in front of them in the window.
            std::size_t end = lastAmpersand_;
            if (before != 0) [[likely]] {
                end = base_ + (63U ^ static_cast<unsigned>(std::countl_zero(before)));
            }
            copy(start, end - start);
            start = base_ + bit;
        }
        runStart_ = start;
        drops_ = 0;
        if (ampersand_ != 0) {
            lastAmpersand_ = base_ + 63 - static_cast<std::size_t>(std::countl_zero(ampersand_));
            ampersand_ = 0;
        }
    }

    /// After the last window, the last run: the end of the text ends the last argument as an "&" would.
    [[gnu::always_inline]] bool Last(Run& run)
    {
        const bool lastDropped = size_ > first_ + 1 && text_[size_ - 1] == CharT(rules::kEquals);
        return Kept(runStart_, lastDropped ? lastAmpersand_ : size_, run);
    }

    [[nodiscard]] bool AnySurvivor() const { return anySurvivor_; }
    /// The drops of the window just taken, before Next() walks them.
    [[nodiscard]] std::uint64_t Drops() const { return drops_; }
    /// The last "&" of the windows walked, or `from` before any.
    [[nodiscard]] std::size_t LastAmpersand() const { return lastAmpersand_; }
    /// Where the run not yet given starts: a drop's "&", or `from`.
    [[nodiscard]] std::size_t RunStart() const { return runStart_; }
    /// Whether the last unit of the windows walked is "=", as bit 0.
    [[nodiscard]] std::uint64_t EqualsBefore() const { return equalsBefore_; }

    /// Goes on behind windows walked elsewhere, once an argument has survived, as if their runs had been
    /// given up to the last "&" they hold, `lastAmpersand`; `equalsBefore` as EqualsBefore().
    void Resume(std::size_t lastAmpersand, std::uint64_t equalsBefore)
    {
        runStart_ = lastAmpersand;
        lastAmpersand_ = lastAmpersand;
        equalsBefore_ = equalsBefore;
        ampersand_ = 0;
        drops_ = 0;
    }

private:
    // The run from the "&" at `start` to `end` survives, and loses its "&" when nothing came before it.
    [[gnu::always_inline]] bool Kept(std::size_t start, std::size_t end, Run& run)
    {
        if (end <= start) {
            return false;
        }
        run.from = anySurvivor_ ? start : start + 1;
        run.length = end - run.from;
        anySurvivor_ = true;
        return true;
    }

    const CharT* text_;
    std::size_t size_;
    std::size_t first_;
    std::size_t runStart_;
    std::size_t lastAmpersand_;
    std::size_t base_ = 0;
    std::uint64_t ampersand_ = 0;
    std::uint64_t drops_ = 0;
    std::uint64_t equalsBefore_ = 0;
    bool anySurvivor_;
};

/// The byte a vector kernel's load gives a UTF-16 unit from 0xFF to 0x7FFF: a pack with unsigned saturation.
inline constexpr char kSaturated = static_cast<char>(0xFF);

/// Whether the told trimming marks `unit` for the notes on an input: "#", "\n", and in UTF-16 every unit
/// its vector load gives as kSaturated, which the line and paragraph separators are among. A mark is a
/// place to look, not a finding: IsMarked(u'\u2020') -> true.
template <typename CharT>
[[nodiscard]] constexpr bool IsMarked(CharT unit)
{
    if (unit == CharT(rules::kFragment) || unit == CharT(rules::kLineFeed)) {
        return true;
    }
    if constexpr (sizeof(CharT) == 2) {
        return unit >= 0xFF && unit < 0x8000;
    }
    return false;
}

/// The told trimming's side of WindowsTold: each window counted, or shown where the callee asks for it.
class ToldCounter {
public:
    explicit ToldCounter(WindowsTold& told) : told_(told) { Ask(); }

    /// Counts the window at `base` whose "&" `drops` marks behind each dropped argument, with the units it
    /// marks, or holds it to be shown and gives true.
    [[gnu::always_inline]] bool Shows(std::uint64_t drops, std::size_t base, std::uint64_t ampersand,
                                      std::uint64_t equals, std::uint64_t marked)
    {
        const std::uint64_t withValues = WithValues(ampersand, equals, drops);
        if (((marked & marks_) | (withValues & values_)) != 0 || base + kWindowUnits > callAt_) [[unlikely]] {
            held_ = {base, ampersand, equals, drops, withValues, marked};
            return true;
        }
        arguments_ += static_cast<std::size_t>(std::popcount(ampersand));
        dropped_ += static_cast<std::size_t>(std::popcount(drops));
        withValue_ += static_cast<std::size_t>(std::popcount(withValues));
        return false;
    }

    /// Shows the window held, with the counts before it; `lastAmpersand` is the last "&" of the windows
    /// before it, or the walk's start.
    [[gnu::always_inline]] void Show(std::size_t lastAmpersand)
    {
        Flush(lastAmpersand);
        // A copy, so that no pointer into the counter escapes and its counts can stay in registers.
        const ToldWindow window = held_;
        told_.window(told_.context, told_, window);
        Ask();
    }

    /// Hands the counts so far to the callee, as after the last window.
    [[gnu::always_inline]] void Flush(std::size_t lastAmpersand)
    {
        told_.counted = {arguments_, dropped_, withValue_, lastAmpersand};
        arguments_ = 0;
        dropped_ = 0;
        withValue_ = 0;
    }

private:
    // What the callee asks to be shown, which only a call changes.
    void Ask()
    {
        marks_ = told_.marks;
        values_ = told_.values;
        callAt_ = told_.callAt;
    }

    // An argument dropped for its last "=" has a value when another "=" stands in front of that one: added
    // to the units that are not "&", each other "=" carries up to the "&" that ends its argument, and so
    // does one of the argument begun in an earlier window. What carries out of the window is such an "="
    // in the argument it leaves unfinished, through a window with no "&" as well; the window's last unit
    // is not yet known to be one.
    [[gnu::always_inline]] std::uint64_t WithValues(std::uint64_t ampersand, std::uint64_t equals,
                                                    std::uint64_t drops)
    {
        const std::uint64_t others = equals & ~(ampersand >> 1) & LowBits(63);
        const std::uint64_t carried = (equalsInside_ ? 1 : 0) | (equalsBefore_ & ~ampersand & 1);
        std::uint64_t sum = 0;
        const bool outOfOthers = __builtin_add_overflow(~ampersand, others, &sum);
        const bool outOfCarried = __builtin_add_overflow(sum, carried, &sum);
        equalsInside_ = outOfOthers || outOfCarried;
        equalsBefore_ = equals >> 63;
        return sum & drops;
    }

    WindowsTold& told_;
    std::uint64_t marks_ = 0;
    std::uint64_t values_ = 0;
    std::size_t callAt_ = 0;
    ToldWindow held_;
    std::size_t arguments_ = 0;
    std::size_t dropped_ = 0;
    std::size_t withValue_ = 0;
    bool equalsInside_ = false; // an "=" in the argument not yet ended, in front of the last unit read
    std::uint64_t equalsBefore_ = 0;
};

} // namespace morvane::scan
