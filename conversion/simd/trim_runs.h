// The first stage's walk over the arguments behind the first, shared by every
// kernel: given the "&" and "=" masks of each window, it finds the dropped
// arguments and gives what lies between two of them as one run to copy. The
// loop that computes the masks and copies the runs (trim_loop.h) is compiled
// into each kernel with this inlined, so that the write position stays in a
// register and the copies are as wide as the kernel's instruction set.
#pragma once

#include "rules/rule_table.h"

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

    /// Takes the masks of the 64 units from `base`, bit k for unit base + k and none past the end. An
    /// argument is dropped when the unit in front of its "&" is "=".
    [[gnu::always_inline]] void Window(std::size_t base, std::uint64_t ampersand, std::uint64_t equals)
    {
        base_ = base;
        ampersand_ = ampersand;
        drops_ = ampersand & (equals << 1 | equalsBefore_);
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

    /// After the last window, the last run: the end of the text ends the last argument as an "&" would.
    [[gnu::always_inline]] bool Last(Run& run)
    {
        const bool lastDropped = size_ > first_ + 1 && text_[size_ - 1] == CharT(rules::kEquals);
        return Kept(runStart_, lastDropped ? lastAmpersand_ : size_, run);
    }

    [[nodiscard]] bool AnySurvivor() const { return anySurvivor_; }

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

} // namespace morvane::scan
