// What the rules act on, in one table: the texts a key or a value changes,
// what each of them writes for those texts, and the units that end or decide
// an argument. The kernels' character set, the key and value writers, the
// literal passes and every room bound are derived from it.
#pragma once

#include "rules/text.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace morvane {

namespace rules {

/// The two pieces of a pair, which the rows treat apart.
enum class Piece { Key, Value };

/// A text the rules match, and what a key and a value write in its place; none keeps it as it stands:
/// {"%20", none, "+"}.
struct Row {
    std::string_view match;
    std::optional<std::string_view> key;
    std::optional<std::string_view> value;

    [[nodiscard]] constexpr const std::optional<std::string_view>& In(Piece piece) const
    {
        return piece == Piece::Key ? key : value;
    }
};

inline constexpr std::nullopt_t kKept = std::nullopt;

// In the order the passes run: a key's from "[" on, a value's from "%20" on;
// "%2F" and "%26" are spelled out over the finished path, keys and values
// alike, but neither holds a "/", so no match straddles two segments and
// each segment can be spelled out on its own.
inline constexpr Row kRows[] = {
    {"[", "-", kKept},
    {"%5B", "-", kKept},
    {"]", "", kKept},
    {"%5D", "", kKept},
    {"%20", kKept, "+"},
    {"%2F", "-percent-2F", "-percent-2F"},
    {"%26", "-percent-26", "-percent-26"},
};
inline constexpr std::size_t kRowCount = std::size(kRows);

// The units that end or decide an argument.
inline constexpr char kAmpersand = '&'; // ends an argument
inline constexpr char kEquals = '=';    // ends a key, and a value at a second one
inline constexpr char kQuestion = '?';  // starts the query, and a second one ends it

// What the path form writes in their place.
inline constexpr char kSeparator = '/';                 // for a pair's "=" and for the "&" behind it
inline constexpr std::string_view kAfterAddress = "//"; // for the "?" that starts the query

// The units EncodeBrackets escapes, which the rows also match.
inline constexpr char kOpenBracket = '[';
inline constexpr char kCloseBracket = ']';

// Starts a fragment, which no rule acts on: Explain tells where it is carried.
inline constexpr char kFragment = '#';
// Ends a line, which no rule acts on either: Explain tells of the lines an input holds, and a front end that
// reads lines cuts them there.
inline constexpr char kLineFeed = '\n';

/// The row whose match is `match`, or kRowCount: RowOf("%5B") -> the row of "%5B".
constexpr std::size_t RowOf(std::string_view match)
{
    std::size_t row = 0;
    while (row < kRowCount && kRows[row].match != match) {
        ++row;
    }
    return row;
}

/// The percent escape of an ASCII unit, in upper case as the rows spell escapes: Escape('[') -> "%5B".
constexpr std::array<char, 3> Escape(char unit)
{
    constexpr std::string_view kHex = "0123456789ABCDEF";
    const auto code = static_cast<unsigned char>(unit);
    return {'%', kHex[code >> 4], kHex[code & 0xF]};
}

namespace detail {

// The match of the row for a bracket's escape, which EncodeBrackets writes.
constexpr std::string_view EscapeRow(char bracket)
{
    constexpr std::size_t kNone = kRowCount;
    const std::array<char, 3> escape = Escape(bracket);
    const std::size_t row = RowOf(std::string_view(escape.data(), escape.size()));
    return row == kNone ? std::string_view() : kRows[row].match;
}

} // namespace detail

/// What EncodeBrackets writes for "[" and "]": the matches of the rows for their escapes.
inline constexpr std::string_view kOpenBracketEscape = detail::EscapeRow(kOpenBracket);
inline constexpr std::string_view kCloseBracketEscape = detail::EscapeRow(kCloseBracket);
static_assert(!kOpenBracketEscape.empty() && !kCloseBracketEscape.empty(),
              "a bracket's escape has no row, so EncodeBrackets would write what the rules do not read");
static_assert(RowOf(std::string_view(&kOpenBracket, 1)) < kRowCount &&
                  RowOf(std::string_view(&kCloseBracket, 1)) < kRowCount,
              "a bracket EncodeBrackets escapes has no row of its own");

namespace detail {

constexpr bool Holds(std::string_view text, char unit)
{
    return text.find(unit) != std::string_view::npos;
}

// The units a kernel marks, each once, in a block long enough for any table.
struct Units {
    std::array<char, 3 + kRowCount> units{};
    std::size_t count = 0;
};

constexpr Units CollectLookedFor()
{
    Units found;
    const auto add = [&found](char unit) {
        if (!Holds(std::string_view(found.units.data(), found.count), unit)) {
            found.units[found.count++] = unit;
        }
    };
    for (const char unit : {kAmpersand, kEquals, kQuestion}) {
        add(unit);
    }
    for (const Row& row : kRows) {
        add(row.match[0]);
    }
    return found;
}

// The units a collection found, in an array of their own number.
template <auto kFound>
constexpr auto ArrayOf()
{
    std::array<char, kFound.count> units{};
    for (std::size_t i = 0; i < kFound.count; ++i) {
        units[i] = kFound.units[i];
    }
    return units;
}

} // namespace detail

/// The units a kernel marks as special: the three that end or decide an argument, then the first unit of
/// every row, each once: "&=?[%]".
inline constexpr auto kLookedFor = detail::ArrayOf<detail::CollectLookedFor()>();

/// Whether `unit` is one a kernel marks: IsLookedFor('%') -> true.
constexpr bool IsLookedFor(char unit)
{
    return detail::Holds(std::string_view(kLookedFor.data(), kLookedFor.size()), unit);
}

namespace detail {

constexpr char Lower(char unit)
{
    return unit >= 'A' && unit <= 'Z' ? static_cast<char>(unit - 'A' + 'a') : unit;
}

// The longest match.
inline constexpr std::size_t kLongestMatch = [] {
    std::size_t longest = 0;
    for (const Row& row : kRows) {
        longest = row.match.size() > longest ? row.match.size() : longest;
    }
    return longest;
}();

// The first units of the matches that hold a letter, each once.
constexpr Units CollectLetteredStarts()
{
    Units found;
    for (const Row& row : kRows) {
        const bool lettered =
            std::any_of(row.match.begin(), row.match.end(), [](char unit) { return Lower(unit) != unit; });
        if (lettered && !Holds(std::string_view(found.units.data(), found.count), row.match[0])) {
            found.units[found.count++] = row.match[0];
        }
    }
    return found;
}
inline constexpr auto kLetteredStarts = ArrayOf<CollectLetteredStarts()>();

// The lower-case spellings of the letters the matches hold, each once.
struct Letters {
    std::array<char, 26> units{};
    std::size_t count = 0;
};
constexpr Letters CollectLoweredLetters()
{
    Letters found;
    for (const Row& row : kRows) {
        for (const char unit : row.match) {
            if (Lower(unit) != unit &&
                !Holds(std::string_view(found.units.data(), found.count), Lower(unit))) {
                found.units[found.count++] = Lower(unit);
            }
        }
    }
    return found;
}

} // namespace detail

/// The letters in lower case that a match spelled in lower case holds, each once: "bdf". Where LowerCaseAt
/// finds a match, one of them stands within the longest match's length from its start, which a kernel
/// finds for a whole window at once.
inline constexpr auto kLoweredLetters = detail::ArrayOf<detail::CollectLoweredLetters()>();

/// Whether `text` at `i` may spell a match with a letter in lower case, as LowerCaseAt finds one in any
/// piece: it starts a match that holds a letter, and a letter in lower case follows within a match's length:
/// ("a%2fb", 1) -> true, ("a%20b", 1) -> false.
template <typename CharT>
[[nodiscard]] [[gnu::always_inline]] inline bool MayBeLowerCaseAt(std::basic_string_view<CharT> text,
                                                                  std::size_t i)
{
    bool starts = false;
    for (const char unit : detail::kLetteredStarts) {
        starts = starts || text[i] == CharT(unit);
    }
    bool lower = false;
    for (std::size_t k = i + 1; k < text.size() && k < i + detail::kLongestMatch; ++k) {
        lower = lower || (text[k] >= CharT('a') && text[k] <= CharT('z'));
    }
    return starts && lower;
}

/// How many units `text` spells at `i` of the match of a row that changes a `piece`, with a letter in lower
/// case, which no row matches; or 0: ("a%2fb", 1, Value) -> 3; "%5b" in a value -> 0, as "%5B" stays there.
template <typename CharT>
[[nodiscard]] [[gnu::always_inline]] inline std::size_t LowerCaseAt(std::basic_string_view<CharT> text,
                                                                    std::size_t i, Piece piece)
{
    // Most special units start no match that holds a letter, and most that
    // do are not followed by a letter in lower case.
    if (!MayBeLowerCaseAt(text, i)) {
        return 0;
    }
    for (const Row& row : kRows) {
        if (!row.In(piece) || i + row.match.size() > text.size()) {
            continue;
        }
        bool same = true;
        bool lowered = false;
        for (std::size_t k = 0; k < row.match.size() && same; ++k) {
            const CharT unit = text[i + k];
            const bool exact = unit == CharT(row.match[k]);
            lowered = lowered || (!exact && unit == CharT(detail::Lower(row.match[k])));
            same = exact || unit == CharT(detail::Lower(row.match[k]));
        }
        if (same && lowered) {
            return row.match.size();
        }
    }
    return 0;
}

/// The units row `row` writes in a `piece` in code unit CharT: kWritten<char, 5, Piece::Key> ->
/// "-percent-2F".
template <typename CharT, std::size_t row, Piece piece>
inline constexpr auto kWritten = Ascii<CharT, kRows[row].In(piece)->size()>(*kRows[row].In(piece));

/// The match of row `row` in code unit CharT.
template <typename CharT, std::size_t row>
inline constexpr auto kMatch = Ascii<CharT, kRows[row].match.size()>(kRows[row].match);

/// Whether row `row` matches `text` at `i` < size: MatchesAt<1>("a%5B", 1) -> true.
template <std::size_t row, typename CharT>
[[nodiscard]] [[gnu::always_inline]] inline bool MatchesAt(View<CharT> text, std::size_t i)
{
    constexpr auto match = kMatch<CharT, row>;
    if (text[i] != match[0] || i + match.size() > text.size()) {
        return false;
    }
    for (std::size_t k = 1; k < match.size(); ++k) {
        if (text[i + k] != match[k]) {
            return false;
        }
    }
    return true;
}

/// The most units written in a piece for each unit a row matches, rounded up: 4 for "-percent-2F" in place of
/// "%2F". Nothing written holds a unit that starts a match, so what one row writes is never matched again and
/// a piece of n units writes at most n times this.
inline constexpr std::size_t kMostWrittenPerUnit = [] {
    std::size_t most = 1;
    for (const Row& row : kRows) {
        for (const Piece piece : {Piece::Key, Piece::Value}) {
            if (row.In(piece)) {
                const std::size_t per = (row.In(piece)->size() + row.match.size() - 1) / row.match.size();
                most = per > most ? per : most;
            }
        }
    }
    return most;
}();

// What the writers rely on, checked here for any change to the table.
static_assert([] {
    for (const Row& outer : kRows) {
        // Each match starts with a unit found nowhere else in any match, so
        // no two matches overlap, and a unit that breaks a partial match
        // only restarts it; behind its first unit a match holds none that a
        // kernel marks, so walking the special units skips none.
        for (const char unit : outer.match.substr(1)) {
            if (IsLookedFor(unit)) {
                return false;
            }
        }
        // Nothing written ends or decides an argument or starts a match,
        // and what it starts with continues none: so nothing written is
        // matched again, by its own pass or a later one.
        for (const Piece piece : {Piece::Key, Piece::Value}) {
            if (!outer.In(piece)) {
                continue;
            }
            const std::string_view written = *outer.In(piece);
            for (const char unit : written) {
                if (IsLookedFor(unit)) {
                    return false;
                }
            }
            for (const Row& inner : kRows) {
                if (!written.empty() && detail::Holds(inner.match, written[0])) {
                    return false;
                }
            }
        }
    }
    return true;
}());

} // namespace rules
} // namespace morvane
