// What the key writer and the pair writer both read: where a pair's special
// units and its "=" stand, found in the window that holds the pair or, for a
// longer pair, through the scanner.
#pragma once

#include "simd/scan.h"

namespace morvane::path_rules {

/// How a pair's path form ended: "a=1" Written, "" Empty, "flag" WithoutEquals.
enum class PairStatus { Written, Empty, WithoutEquals };

/// The units of a pair that the rules act on, from the masks of the window that holds the whole pair, as
/// most do: over "k%20=v" from 0, Special(0, 6) -> 1, Equals(0, 6) -> 4.
class WindowStops {
public:
    WindowStops(std::size_t start, std::uint64_t special, std::uint64_t equals)
        : start_(start), special_(special), equals_(equals)
    {
    }

    /// The special units of [from, limit) in order, from one shift of the mask: each Next() clears the
    /// lowest bit left, then gives `limit` ever after. Over "k%20=v" Specials(0, 4) gives 1, then 4.
    class Walk {
    public:
        Walk(std::uint64_t left, std::size_t from, std::size_t limit)
            : left_(left), from_(from), limit_(limit)
        {
        }
        [[nodiscard]] [[gnu::always_inline]] std::size_t Next()
        {
            if (left_ == 0) {
                return limit_;
            }
            const std::size_t at = from_ + static_cast<std::size_t>(std::countr_zero(left_));
            left_ &= left_ - 1;
            return at;
        }

    private:
        std::uint64_t left_;
        std::size_t from_;
        std::size_t limit_;
    };
    /// `limit` is less than a window from `from`.
    [[nodiscard]] [[gnu::always_inline]] Walk Specials(std::size_t from, std::size_t limit) const
    {
        return {(special_ >> (from - start_)) & scan::LowBits(limit - from), from, limit};
    }
    /// The first "=" in [from, limit), or `limit`.
    [[nodiscard]] [[gnu::always_inline]] std::size_t Equals(std::size_t from, std::size_t limit) const
    {
        return Find(equals_, from, limit);
    }
    /// Whether [from, limit) holds two special units or more. Not through std::popcount: without a
    /// population-count instruction in the baseline, that is a library call.
    [[nodiscard]] [[gnu::always_inline]] bool TwoSpecial(std::size_t from, std::size_t limit) const
    {
        const std::uint64_t special = (special_ >> (from - start_)) & scan::LowBits(limit - from);
        return (special & (special - 1)) != 0;
    }

private:
    // `limit` is less than a window from `from`, so its own bit stops the search.
    [[nodiscard]] [[gnu::always_inline]] std::size_t Find(std::uint64_t mask, std::size_t from,
                                                          std::size_t limit) const
    {
        const std::uint64_t ahead = (mask >> (from - start_)) | std::uint64_t{1} << (limit - from);
        return from + static_cast<std::size_t>(std::countr_zero(ahead));
    }

    std::size_t start_;
    std::uint64_t special_;
    std::uint64_t equals_;
};

/// The same for a pair longer than a window, through the scanner.
template <typename CharT>
class ScannerStops {
public:
    explicit ScannerStops(scan::Scanner<CharT>& text) : text_(text) {}

    /// As WindowStops::Walk, each unit found through the scanner.
    class Walk {
    public:
        Walk(scan::Scanner<CharT>& text, std::size_t from, std::size_t limit)
            : text_(text), from_(from), limit_(limit)
        {
        }
        [[nodiscard]] std::size_t Next()
        {
            const std::size_t at = text_.Next(from_, &scan::Classes::special, limit_);
            from_ = at + 1;
            return at;
        }

    private:
        scan::Scanner<CharT>& text_;
        std::size_t from_;
        std::size_t limit_;
    };
    [[nodiscard]] Walk Specials(std::size_t from, std::size_t limit) { return {text_, from, limit}; }
    [[nodiscard]] std::size_t Equals(std::size_t from, std::size_t limit)
    {
        return text_.Next(from, &scan::Classes::equals, limit);
    }
    /// Not looked at here: whenever there is room for two.
    [[nodiscard]] static bool TwoSpecial(std::size_t from, std::size_t limit) { return limit - from >= 2; }

private:
    scan::Scanner<CharT>& text_;
};

} // namespace morvane::path_rules
