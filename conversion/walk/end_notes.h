// The notes on either end of an input: the line breaks, spaces and tabs in
// front of the address and behind the last argument, and the lines between.
#pragma once

#include "rules/rule_table.h"

#include <morvane/conversion.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace morvane::detail {

// The length of the line break that ends at `end`, or 0: "\n" with a "\r"
// in front of it if there is one, and in UTF-16 the line and paragraph
// separators.
template <typename CharT>
std::size_t LineBreakBefore(View<CharT> text, std::size_t end)
{
    if (end == 0) {
        return 0;
    }
    const CharT last = text[end - 1];
    if (last == CharT(rules::kLineFeed)) {
        return end >= 2 && text[end - 2] == CharT('\r') ? 2 : 1;
    }
    if constexpr (sizeof(CharT) == 2) {
        return last == CharT(0x2028) || last == CharT(0x2029) ? 1 : 0;
    }
    return 0;
}

// Whether `unit` ends a line: "\n", and in UTF-16 the line and paragraph separators.
template <typename CharT>
[[gnu::always_inline]] inline bool EndsLine(CharT unit)
{
    if constexpr (sizeof(CharT) == 2) {
        return unit == CharT(rules::kLineFeed) || unit == CharT(0x2028) || unit == CharT(0x2029);
    } else {
        return unit == CharT(rules::kLineFeed);
    }
}

/// The first `unit` in `text`, or npos, found through the library's search of bytes: FindUnit(u"ab#c", u'#')
/// -> 2. Each unit that holds `unit`'s low byte is a candidate, whichever byte it stands in.
template <typename CharT>
std::size_t FindUnit(View<CharT> text, CharT unit)
{
    if constexpr (sizeof(CharT) == 1) {
        return text.find(unit);
    } else {
        const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
        const std::size_t size = text.size() * sizeof(CharT);
        const auto low = static_cast<unsigned char>(unit & 0xFF);
        for (std::size_t from = 0; from < size;) {
            const void* const found = std::memchr(bytes + from, low, size - from);
            if (found == nullptr) {
                return npos;
            }
            const auto at = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - bytes);
            if (text[at / sizeof(CharT)] == unit) {
                return at / sizeof(CharT);
            }
            from = at + 1;
        }
        return npos;
    }
}

/// The first line or paragraph separator in `text`, or npos, found in one search of the byte their units
/// share: FindSeparator(u"ab\u2029") -> 2. Each unit that holds that byte is a candidate.
inline std::size_t FindSeparator(View<char16_t> text)
{
    const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size() * sizeof(char16_t);
    constexpr unsigned char kShared = 0x2028 >> 8;
    static_assert((0x2029 >> 8) == kShared);
    for (std::size_t from = 0; from < size;) {
        const void* const found = std::memchr(bytes + from, kShared, size - from);
        if (found == nullptr) {
            return npos;
        }
        const auto at = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - bytes);
        const char16_t unit = text[at / sizeof(char16_t)];
        if (unit == char16_t(0x2028) || unit == char16_t(0x2029)) {
            return at / sizeof(char16_t);
        }
        from = at + 1;
    }
    return npos;
}

/// The first unit that ends a line in `text`, or npos: FindLineEnd(u"ab\u2028c\n") -> 2.
template <typename CharT>
std::size_t FindLineEnd(View<CharT> text)
{
    const std::size_t lineFeed = FindUnit(text, CharT(rules::kLineFeed));
    if constexpr (sizeof(CharT) == 2) {
        return std::min(lineFeed, FindSeparator(text));
    }
    return lineFeed;
}

inline bool IsBlank(char32_t unit)
{
    return unit == U' ' || unit == U'\t';
}

// The kind of note on blanks at the start or at the end, by what they hold:
// spaces, tabs, or both.
inline constexpr InputNote kBlanksAtStart[] = {InputNote::SpacesAtStart, InputNote::TabsAtStart,
                                               InputNote::SpacesAndTabsAtStart};
inline constexpr InputNote kBlanksAtEnd[] = {InputNote::SpacesAtEnd, InputNote::TabsAtEnd,
                                             InputNote::SpacesAndTabsAtEnd};

// Spaces, tabs, or both, as a note's kind: BlanksKind(" \t", kBlanksAtStart) -> SpacesAndTabsAtStart.
template <typename CharT>
InputNote BlanksKind(View<CharT> run, const InputNote (&kinds)[3])
{
    const bool anySpace = run.find(CharT(' ')) != npos;
    const bool anyTab = run.find(CharT('\t')) != npos;
    return kinds[anySpace && anyTab ? 2 : anyTab ? 1 : 0];
}

// The notes on either end of the input: line breaks, or spaces and tabs.
// `lastArgument` is the number of the last argument, which an ending belongs to.
// `endSurvives` when the end of the input is part of the result, so that a
// note on its last units is not about text left out anyway. `lineEnd` is
// FindLineEnd(input), which the caller finds as it walks.
template <typename CharT>
[[gnu::noinline]] void AddEndNotesOf(View<CharT> input, std::size_t lastArgument, bool endSurvives,
                                     std::vector<Note>& notes, std::size_t lineEnd)
{
    std::size_t start = 0;
    while (start < input.size() && IsBlank(input[start])) {
        ++start;
    }
    if (start > 0) {
        notes.push_back({BlanksKind(input.substr(0, start), kBlanksAtStart), {0, 0, start}, start});
    }
    // Line breaks at the end, however many, end the last line; one before
    // anything else starts a second line.
    std::size_t end = input.size();
    std::size_t breaks = 0;
    while (const std::size_t length = LineBreakBefore(input, end)) {
        end -= length;
        ++breaks;
    }
    // Each break in front of them starts a line; "\r\n" is one break, at its "\r".
    const std::size_t first = lineEnd;
    if (first < end) {
        std::size_t lines = 1;
        for (std::size_t i = first; i < end; ++i) {
            lines += EndsLine(input[i]) ? 1 : 0;
        }
        const std::size_t length = LineBreakBefore(input, first + 1);
        notes.push_back({InputNote::SeveralLines, {0, first + 1 - length, length}, lines});
    }
    if (!endSurvives) {
        return;
    }
    // An ending after "=" keeps an argument that looks empty.
    if (breaks > 0) {
        const bool keeps = end > 0 && input[end - 1] == CharT(rules::kEquals);
        notes.push_back({InputNote::LineBreaksAtEnd, {lastArgument, end, input.size() - end}, breaks, keeps});
        return;
    }
    std::size_t blanks = input.size();
    while (blanks > start && IsBlank(input[blanks - 1])) {
        --blanks;
    }
    if (blanks < input.size() && blanks > start) {
        const std::size_t count = input.size() - blanks;
        const bool keeps = input[blanks - 1] == CharT(rules::kEquals);
        notes.push_back(
            {BlanksKind(input.substr(blanks), kBlanksAtEnd), {lastArgument, blanks, count}, count, keeps});
    }
}

// The same, at once where neither end can have a note.
template <typename CharT>
[[gnu::always_inline]] inline void AddEndNotes(View<CharT> input, std::size_t lastArgument, bool endSurvives,
                                               std::vector<Note>& notes, std::size_t lineEnd)
{
    // Most inputs hold no line end and neither start nor end with a blank, which the units at either end
    // tell once the first line end is known.
    const bool noteless = lineEnd == npos && !input.empty() && !IsBlank(input.front()) &&
                          !IsBlank(input.back()) && !EndsLine(input.back());
    if (!noteless) {
        AddEndNotesOf(input, lastArgument, endSurvives, notes, lineEnd);
    }
}

} // namespace morvane::detail
