// Everything the user reads about an input, the same in every front end.
// The window shows each sentence on one status line of fixed width, so they
// stay short.
#include "patterns.h"

#include <morvane/conversion.h>

namespace morvane {
namespace {

// The length of the line break that ends at `end` in `text`, or 0: "\n",
// "\r", and the line and paragraph separators (U+2028, U+2029), which take
// three bytes in UTF-8.
template <typename CharT>
std::size_t LineBreakBefore(View<CharT> text, std::size_t end)
{
    if (end == 0) {
        return 0;
    }
    const CharT last = text[end - 1];
    if (last == CharT('\n') || last == CharT('\r')) {
        return 1;
    }
    if constexpr (sizeof(CharT) == 1) {
        const bool separator = end >= 3 && text[end - 3] == '\xE2' && text[end - 2] == '\x80' &&
                               (text[end - 1] == '\xA8' || text[end - 1] == '\xA9');
        return separator ? 3 : 0;
    } else {
        return last == CharT(0x2028) || last == CharT(0x2029) ? 1 : 0;
    }
}

template <typename CharT>
InputNote NoteOnImpl(View<CharT> input)
{
    // Line breaks at the end, however many, end the last line; one before
    // anything else starts a second line.
    std::size_t end = input.size();
    while (const std::size_t length = LineBreakBefore(input, end)) {
        end -= length;
    }
    for (std::size_t i = 1; i <= end; ++i) {
        if (LineBreakBefore(input, i) != 0) {
            return InputNote::SeveralLines;
        }
    }
    if (end < input.size()) {
        return InputNote::EndsInLineBreak;
    }
    if (input.empty()) {
        return InputNote::None;
    }
    const CharT last = input.back();
    return last == CharT(' ') || last == CharT('\t') ? InputNote::EndsInSpace : InputNote::None;
}

} // namespace

std::string_view Describe(NoResult reason)
{
    switch (reason) {
    case NoResult::EmptyInput:
        return "There is no address to convert.";
    case NoResult::NoQuestionMark:
        return "No arguments: there is no \"?\" before the first \"&\" or the end.";
    case NoResult::NothingSurvives:
        return "Every argument has an empty value, so none is left.";
    case NoResult::ArgumentWithoutEquals:
        return "An argument has no \"=\", so it has no path form.";
    case NoResult::EmptyArgument:
        return "An argument is empty (as in \"&&\"), so it has no path form.";
    }
    return "The address could not be converted.";
}

std::string_view Describe(InputNote note)
{
    switch (note) {
    case InputNote::None:
        return "";
    case InputNote::SeveralLines:
        return "The input has several lines; they count as one address.";
    case InputNote::EndsInLineBreak:
        return "The line break at the end counts as part of the last argument.";
    case InputNote::EndsInSpace:
        return "The space at the end counts as part of the last argument.";
    }
    return "";
}

InputNote NoteOn(std::string_view input)
{
    return NoteOnImpl(input);
}
InputNote NoteOn(std::u16string_view input)
{
    return NoteOnImpl(input);
}

} // namespace morvane
