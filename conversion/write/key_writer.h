// A key's path form. The rules run pass after pass over the key, a row of the
// table at a time, each pass reading the previous one's output; one pass over
// the key as it stands gives the same text unless a removal can join the
// units on either side into a later row's match ("%2%5DF" becomes "%2F"),
// which NeedsLiteralPasses tells.
#pragma once

#include "query/stops.h"
#include "write/piece_writer.h"

#include <cstdint>
#include <type_traits>

namespace morvane::path_rules {
namespace detail {

using rules::kRowCount;
using rules::kRows;
using rules::Piece;

// The row at or after `row` that changes a key, or kRowCount.
constexpr std::size_t NextKeyRow(std::size_t row)
{
    while (row < kRowCount && !kRows[row].key.has_value()) {
        ++row;
    }
    return row;
}

// The ASCII units that can stand in front of a removal by row `row` and join what follows it into the match
// of a later row: every unit of those matches but their last, one bit each.
struct AsciiSet {
    std::uint64_t low = 0;
    std::uint64_t high = 0;

    constexpr void Add(char unit)
    {
        const auto code = static_cast<unsigned char>(unit);
        (code < 64 ? low : high) |= std::uint64_t{1} << (code % 64);
    }
    template <typename CharT>
    [[nodiscard]] [[gnu::always_inline]] constexpr bool Holds(CharT unit) const
    {
        const auto code = static_cast<std::size_t>(static_cast<std::make_unsigned_t<CharT>>(unit));
        return code < 128 && (((code < 64 ? low : high) >> (code % 64)) & 1) != 0;
    }
};

template <std::size_t row>
inline constexpr AsciiSet kJoinsInFront = [] {
    AsciiSet units;
    for (std::size_t later = row + 1; later < kRowCount; ++later) {
        if (kRows[later].key.has_value()) {
            const std::string_view match = kRows[later].match;
            for (std::size_t k = 0; k + 1 < match.size(); ++k) {
                units.Add(match[k]);
            }
        }
    }
    return units;
}();

// Whether a match of row `row` in a key, with `inFront` in front of it, is one such a join needs: a removal.
template <std::size_t row, typename CharT>
[[nodiscard]] [[gnu::always_inline]] inline bool JoinsWith(CharT inFront)
{
    if constexpr (!kRows[row].key.has_value() || !kRows[row].key->empty()) {
        return false;
    } else {
        return kJoinsInFront<row>.Holds(inFront);
    }
}

// Whether row `row` removes a key's match at `i` with a unit in front that such a join needs.
template <std::size_t row, typename CharT>
[[gnu::always_inline]] inline bool JoinsAt(View<CharT> key, std::size_t i)
{
    // The unit in front first: a bit test that most keys fail.
    return i > 0 && JoinsWith<row>(key[i - 1]) && rules::MatchesAt<row>(key, i);
}

// No match is the start of another, so at most one row matches anywhere: the row a one-pass writer finds is
// the only one JoinsAt could find there.
static_assert([] {
    for (const rules::Row& outer : kRows) {
        for (const rules::Row& inner : kRows) {
            if (&outer != &inner && inner.match.substr(0, outer.match.size()) == outer.match) {
                return false;
            }
        }
    }
    return true;
}());

template <typename CharT, std::size_t... row>
[[gnu::always_inline]] inline bool JoinsAtAnyRow(View<CharT> key, std::size_t i,
                                                 std::index_sequence<row...> /*rows*/)
{
    return (JoinsAt<row>(key, i) || ...);
}

// Behind the last pass: the output.
template <typename Out>
class ToOutput {
public:
    using CharT = typename Out::Unit;

    explicit ToOutput(Out& to) : to_(to) {}
    void Put(CharT unit) { to_.Put(unit); }
    void End() {}

private:
    Out& to_;
};

// One pass over a key: row `row`'s match becomes what it writes, and the
// rest goes on to the next pass, or to the output behind the last.
template <typename Out, std::size_t row>
class Pass {
public:
    using CharT = typename Out::Unit;

    explicit Pass(Out& to) : next_(to) {}

    void Put(CharT unit)
    {
        if (held_ != 0) {
            if (unit == kMatch[held_]) {
                if (++held_ == kMatch.size()) {
                    held_ = 0;
                    Write();
                }
                return;
            }
            Release();
        }
        if (unit != kMatch[0]) {
            next_.Put(unit);
        } else if (kMatch.size() == 1) {
            Write();
        } else {
            held_ = 1;
        }
    }

    void End()
    {
        Release();
        next_.End();
    }

private:
    static constexpr auto kMatch = rules::kMatch<CharT, row>;

    void Write()
    {
        for (const CharT unit : rules::kWritten<CharT, row, Piece::Key>) {
            next_.Put(unit);
        }
    }
    // The units held as the start of a match that did not come.
    void Release()
    {
        for (std::size_t k = 0; k < held_; ++k) {
            next_.Put(kMatch[k]);
        }
        held_ = 0;
    }

    static constexpr std::size_t kNext = NextKeyRow(row + 1);
    std::conditional_t<kNext == kRowCount, ToOutput<Out>, Pass<Out, kNext>> next_;
    std::size_t held_ = 0;
};

} // namespace detail

/// True when one pass over the key [start, end) could differ from the passes one after the other: a row
/// removes a match whose unit in front starts or continues a later row's match: "f%5Bsize%5D" -> false,
/// "%2%5DF" -> true.
template <typename CharT, typename Stops>
[[nodiscard]] [[gnu::always_inline]] inline bool
NeedsLiteralPasses(const scan::Scanner<CharT>& text, Stops& stops, std::size_t start, std::size_t end)
{
    // The removed match and the start of the later one in front of it are
    // two special units.
    if (!stops.TwoSpecial(start, end)) {
        return false;
    }
    const View<CharT> key = text.Piece(start, end);
    auto specials = stops.Specials(start, end);
    for (;;) {
        const std::size_t at = specials.Next();
        if (at == end) {
            return false;
        }
        if (detail::JoinsAtAnyRow(key, at - start, std::make_index_sequence<rules::kRowCount>{})) {
            return true;
        }
    }
}

/// Told by the one-pass writer of a key each row it matches at the special unit `unit`: sets `found` when
/// the match is one that NeedsLiteralPasses could find, a removal with a unit in front that a join needs.
/// Over "%2%5DF", at "%5D" it sets it; no key it leaves unset needs the literal passes.
template <typename CharT>
class JoinWatch {
public:
    /// `first` when `unit` is the key's first.
    JoinWatch(const CharT* unit, bool first, bool& found) : unit_(unit), first_(first), found_(found) {}

    template <std::size_t row>
    [[gnu::always_inline]] void Matched()
    {
        if (!first_ && detail::JoinsWith<row>(unit_[-1])) {
            found_ = true;
        }
    }

private:
    const CharT* unit_;
    bool first_;
    bool& found_;
};

/// The key pass after pass, as the rules state it: "%2]F" -> "-percent-2F". Out of line: few keys need it,
/// and inlined it crowded the common path out of its callers.
template <typename Out, typename CharT>
[[gnu::noinline]] void WriteKeyLiterally(Out& to, View<CharT> key)
{
    static_assert(detail::NextKeyRow(0) < rules::kRowCount, "no row changes a key");
    detail::Pass<Out, detail::NextKeyRow(0)> passes(to);
    for (const CharT unit : key) {
        passes.Put(unit);
    }
    passes.End();
}

/// A key's path form: in one pass unless that could differ from the passes one after the other.
template <typename CharT, typename Stops, typename Out>
[[gnu::always_inline]] inline void WriteKey(Out& to, const scan::Scanner<CharT>& text, Stops& stops,
                                            std::size_t start, std::size_t end)
{
    if (NeedsLiteralPasses(text, stops, start, end)) {
        WriteKeyLiterally(to, text.Piece(start, end));
    } else {
        WriteInOnePass<rules::Piece::Key>(to, text, stops, start, end);
    }
}

} // namespace morvane::path_rules
