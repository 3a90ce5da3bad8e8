// The one writer of a key's or a value's path form in one pass, driven by the
// table: the runs between special units are copied as they stand, and at
// each special unit the row that matches there writes what it writes in that
// piece.
#pragma once

#include "rules/rule_table.h"
#include "simd/scan.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <type_traits>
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

namespace detail {

// Units of CharT in the word a match is compared in.
template <typename CharT>
inline constexpr std::size_t kWordUnits = sizeof(std::uint64_t) / sizeof(CharT);

// `units` as they stand in memory, read as one word.
template <typename CharT>
constexpr std::uint64_t WordOf(std::string_view units)
{
    std::uint64_t word = 0;
    for (std::size_t k = 0; k < units.size(); ++k) {
        const std::size_t place = std::endian::native == std::endian::little ? k : kWordUnits<CharT> - 1 - k;
        word |= std::uint64_t{static_cast<std::make_unsigned_t<CharT>>(units[k])}
                << (place * 8 * sizeof(CharT));
    }
    return word;
}

// The part of a word that `units` units take.
template <typename CharT>
constexpr std::uint64_t MaskOf(std::size_t units)
{
    std::uint64_t mask = 0;
    for (std::size_t k = 0; k < units; ++k) {
        const std::size_t place = std::endian::native == std::endian::little ? k : kWordUnits<CharT> - 1 - k;
        mask |= std::uint64_t{std::numeric_limits<std::make_unsigned_t<CharT>>::max()}
                << (place * 8 * sizeof(CharT));
    }
    return mask;
}

// The units a row writes, stored at once in this many: the longest rounded up to whole 16-byte stores.
template <typename CharT>
inline constexpr std::size_t kStoredUnits = [] {
    std::size_t longest = 0;
    for (const rules::Row& row : rules::kRows) {
        for (const rules::Piece piece : {rules::Piece::Key, rules::Piece::Value}) {
            longest = row.In(piece) && row.In(piece)->size() > longest ? row.In(piece)->size() : longest;
        }
    }
    constexpr std::size_t kStore = 16 / sizeof(CharT);
    return (longest + kStore - 1) / kStore * kStore;
}();

// A row that changes a piece, as one compare of a word and one store.
template <typename CharT>
struct Replacement {
    std::uint64_t match = 0; // the units of the match, in a word
    std::uint64_t mask = 0;  // the part of a word they take
    std::size_t taken = 0;   // units matched
    std::array<CharT, kStoredUnits<CharT>> written{};
    std::size_t length = 0; // units written
    std::size_t row = 0;    // in the table
};

// The rows that change a `piece`, in the table's order, so that the first that matches is the one applied.
template <typename CharT, rules::Piece piece>
inline constexpr auto kReplacements = [] {
    constexpr std::size_t kCount = static_cast<std::size_t>(
        std::count_if(std::begin(rules::kRows), std::end(rules::kRows),
                      [](const rules::Row& row) { return row.In(piece).has_value(); }));
    std::array<Replacement<CharT>, kCount> replacements{};
    std::size_t next = 0;
    for (const rules::Row& row : rules::kRows) {
        if (!row.In(piece)) {
            continue;
        }
        Replacement<CharT>& replacement = replacements[next++];
        replacement.match = WordOf<CharT>(row.match);
        replacement.mask = MaskOf<CharT>(row.match.size());
        replacement.taken = row.match.size();
        for (std::size_t k = 0; k < row.In(piece)->size(); ++k) {
            replacement.written[k] = static_cast<CharT>((*row.In(piece))[k]);
        }
        replacement.length = row.In(piece)->size();
        replacement.row = static_cast<std::size_t>(&row - std::begin(rules::kRows));
    }
    return replacements;
}();
static_assert(rules::detail::kLongestMatch <= kWordUnits<char16_t>, "a match is longer than one word holds");
static_assert(std::none_of(std::begin(rules::kRows), std::end(rules::kRows),
                           [](const rules::Row& row) {
                               return row.match.find('\0') != std::string_view::npos;
                           }),
              "a match holds NUL, which stands for the units past a piece");

// What a replacement of `units` stores: whole 16-byte stores, as few as hold it.
template <typename CharT>
constexpr std::size_t StoredBytes(std::size_t units)
{
    return (units * sizeof(CharT) + 15) / 16 * 16;
}

// When row `row` of the piece's replacements matches `word`: stores what it writes, sets `taken` and tells
// `seen` the row's place in the table.
template <rules::Piece piece, std::size_t row, typename CharT, typename Seen>
[[gnu::always_inline]] inline bool ReplaceIfRow(CharT*& to, std::uint64_t word, std::size_t& taken,
                                                Seen& seen)
{
    constexpr const Replacement<CharT>& kRow = kReplacements<CharT, piece>[row];
    if ((word & kRow.mask) != kRow.match) {
        return false;
    }
    std::memcpy(to, kRow.written.data(), StoredBytes<CharT>(kRow.length));
    to += kRow.length;
    taken = kRow.taken;
    seen.template Matched<kRow.row>();
    return true;
}

template <rules::Piece piece, typename CharT, typename Seen, std::size_t... row>
[[gnu::always_inline]] inline std::size_t ReplaceAnyAt(CharT*& to, std::uint64_t word, Seen& seen,
                                                       std::index_sequence<row...> /*rows*/)
{
    std::size_t taken = 0;
    static_cast<void>((ReplaceIfRow<piece, row>(to, word, taken, seen) || ...));
    return taken;
}

// Told nothing.
struct Unseen {
    template <std::size_t row>
    void Matched() const
    {
    }
};

} // namespace detail

/// Writes at `to` what the special unit at `from` becomes in a `piece` when a row changes it, storing a whole
/// padded replacement; returns the units it takes, or 0 for a unit that stays as it stands: at "%2Fb" in a
/// key, writes "-percent-2F" and returns 3; at "[b" in a value, returns 0. `from` is readable a word beyond,
/// whatever that holds; only its first `units` > 0, the piece's, are matched.
template <rules::Piece piece, typename CharT>
[[gnu::always_inline]] inline std::size_t ReplaceAt(CharT*& to, const CharT* from, std::size_t units)
{
    std::uint64_t word = 0;
    std::memcpy(&word, from, sizeof word);
    // Units past the piece read as NUL, which no match holds.
    if (units < detail::kWordUnits<CharT>) {
        const std::size_t bits = units * 8 * sizeof(CharT);
        word &= std::endian::native == std::endian::little ? (std::uint64_t{1} << bits) - 1
                                                           : ~(~std::uint64_t{0} >> bits);
    }
    detail::Unseen none;
    return detail::ReplaceAnyAt<piece>(
        to, word, none, std::make_index_sequence<detail::kReplacements<CharT, piece>.size()>{});
}

/// As ReplaceAt, where the piece is followed in memory by a unit of the text that a kernel marks, as the "=",
/// "&" or "?" that ends it: behind its first unit no match holds one, so the word needs no cut: at "%2F&" in
/// a value, writes "-percent-2F" and returns 3; at "%2&F", returns 0. `seen.Matched<row>()` is called with
/// the table's row that matched, if any.
template <rules::Piece piece, typename CharT, typename Seen>
[[gnu::always_inline]] inline std::size_t ReplaceInsideAt(CharT*& to, const CharT* from, Seen& seen)
{
    std::uint64_t word = 0;
    std::memcpy(&word, from, sizeof word);
    return detail::ReplaceAnyAt<piece>(
        to, word, seen, std::make_index_sequence<detail::kReplacements<CharT, piece>.size()>{});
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
