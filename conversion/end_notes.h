// The notes on either end of an input: the line breaks, spaces and tabs in
// front of the address and behind the last argument, and the lines between.
#pragma once

#include "rule_table.h"

#include <morvane/conversion.h>

#include <cstddef>
#include <vector>

namespace morvane::detail {

// A note, and whether it explains why the counts differ from what the input
// seems to hold.
struct Noted {
    Note note;
    bool explainsCounts = false;
};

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
    if (last == CharT('\n')) {
        return end >= 2 && text[end - 2] == CharT('\r') ? 2 : 1;
    }
    if constexpr (sizeof(CharT) == 2) {
        return last == CharT(0x2028) || last == CharT(0x2029) ? 1 : 0;
    }
    return 0;
}

inline bool IsBlank(char32_t unit)
{
    return unit == U' ' || unit == U'\t';
}

// Spaces, tabs, or both, as a note's kind: Spaces(" \t", SpacesAtStart) -> SpacesAndTabsAtStart.
template <typename CharT>
InputNote BlanksKind(View<CharT> run, InputNote spaces)
{
    const bool anySpace = run.find(CharT(' ')) != npos;
    const bool anyTab = run.find(CharT('\t')) != npos;
    const int offset = anySpace && anyTab ? 2 : anyTab ? 1 : 0;
    return static_cast<InputNote>(static_cast<int>(spaces) + offset);
}

// The notes on either end of the input: line breaks, or spaces and tabs.
// `lastArgument` is the number of the last argument, which an ending belongs to.
// `endSurvives` when the end of the input is part of the result, so that a
// note on its last units is not about text left out anyway.
template <typename CharT>
void AddEndNotes(View<CharT> input, std::size_t lastArgument, bool endSurvives, std::vector<Noted>& notes)
{
    std::size_t start = 0;
    while (start < input.size() && IsBlank(input[start])) {
        ++start;
    }
    if (start > 0) {
        notes.push_back(
            {{BlanksKind(input.substr(0, start), InputNote::SpacesAtStart), {0, 0, start}, start}});
    }
    // Line breaks at the end, however many, end the last line; one before
    // anything else starts a second line.
    std::size_t end = input.size();
    std::size_t breaks = 0;
    while (const std::size_t length = LineBreakBefore(input, end)) {
        end -= length;
        ++breaks;
    }
    std::size_t lines = 1;
    std::size_t firstBreak = npos;
    std::size_t firstBreakLength = 0;
    for (std::size_t i = end; i > 0; --i) {
        if (const std::size_t length = LineBreakBefore(input, i)) {
            ++lines;
            firstBreak = i - length;
            firstBreakLength = length;
            i -= length - 1;
        }
    }
    if (lines > 1) {
        notes.push_back({{InputNote::SeveralLines, {0, firstBreak, firstBreakLength}, lines}});
    }
    if (!endSurvives) {
        return;
    }
    // An ending after "=" keeps an argument that looks empty.
    if (breaks > 0) {
        const bool keeps = end > 0 && input[end - 1] == CharT('=');
        notes.push_back(
            {{InputNote::LineBreaksAtEnd, {lastArgument, end, input.size() - end}, breaks}, keeps});
        return;
    }
    std::size_t blanks = input.size();
    while (blanks > start && IsBlank(input[blanks - 1])) {
        --blanks;
    }
    if (blanks < input.size() && blanks > start) {
        const std::size_t count = input.size() - blanks;
        const bool keeps = input[blanks - 1] == CharT('=');
        notes.push_back(
            {{BlanksKind(input.substr(blanks), InputNote::SpacesAtEnd), {lastArgument, blanks, count}, count},
             keeps});
    }
}

} // namespace morvane::detail
