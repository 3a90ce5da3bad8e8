// The one writer of a key's or a value's path form in one pass, driven by the
// table: the runs between special units are copied as they stand, and at
// each special unit the row that matches there writes what it writes in that
// piece.
#pragma once

#include "rules/rule_table.h"
#include "simd/scan.h"

#include <utility>

namespace morvane::path_rules {
namespace detail {

// When row `row` changes a `piece` and matches at `i`: writes what it writes there and sets `taken` to the
// units it matched.
template <rules::Piece piece, std::size_t row, typename CharT, typename Out>
[[gnu::always_inline]] inline bool WriteIfRowAt(Out& to, View<CharT> text, std::size_t i, std::size_t& taken)
{
    if constexpr (!rules::kRows[row].In(piece).has_value()) {
        return false;
    } else {
        if (!rules::MatchesAt<row>(text, i)) {
            return false;
        }
        if constexpr (!rules::kRows[row].In(piece)->empty()) {
            to.Put(rules::kWritten<CharT, row, piece>);
        }
        taken = rules::kRows[row].match.size();
        return true;
    }
}

template <rules::Piece piece, typename CharT, typename Out, std::size_t... row>
[[gnu::always_inline]] inline bool WriteAnyRowAt(Out& to, View<CharT> text, std::size_t i, std::size_t& taken,
                                                 std::index_sequence<row...> /*rows*/)
{
    return (WriteIfRowAt<piece, row>(to, text, i, taken) || ...);
}

} // namespace detail

/// Writes what the special unit at `i` of a `piece` becomes; returns how many units that takes: at 1 of
/// "a%2Fb" in a key, writes "-percent-2F" and returns 3; a unit no row changes is written as it stands.
template <rules::Piece piece, typename CharT, typename Out>
[[gnu::always_inline]] inline std::size_t WriteSpecialAt(Out& to, View<CharT> text, std::size_t i)
{
    std::size_t taken = 0;
    if (!detail::WriteAnyRowAt<piece>(to, text, i, taken, std::make_index_sequence<rules::kRowCount>{})) {
        to.Put(text[i]); // a bracket in a value, or a "%" of nothing the piece changes
        return 1;
    }
    return taken;
}

/// The `piece` [start, end) in one pass, with its special units found through `stops`: as a key,
/// "f%5Bx%5D%2F" -> "f-x-percent-2F"; as a value, "a%20[b]%2F" -> "a+[b]-percent-2F".
template <rules::Piece piece, typename CharT, typename Stops, typename Out>
[[gnu::always_inline]] inline void WriteInOnePass(Out& to, const scan::Scanner<CharT>& text, Stops& stops,
                                                  std::size_t start, std::size_t end)
{
    const View<CharT> units = text.Piece(start, end);
    auto specials = stops.Specials(start, end);
    // No special unit is skipped: what a match takes behind its first unit
    // is never special (rule_table.h checks it).
    for (std::size_t at = start;;) {
        const std::size_t special = specials.Next();
        to.PutRun(text, at, special);
        if (special == end) {
            return;
        }
        at = special + WriteSpecialAt<piece>(to, units, special - start);
    }
}

} // namespace morvane::path_rules
