// Everything the user reads about an input, the same in every front end.
// The window shows the sentences on a status line of fixed width, so they
// stay short, and a quoted piece of the input is cut short when it is long.
#include "rule_table.h"

#include <morvane/conversion.h>

#include <algorithm>
#include <iterator>
#include <string>

namespace morvane {
namespace {

// Quotes longer than this many units are cut, so that a sentence fits a line.
constexpr std::size_t kLongestQuote = 20;

// A sentence in the input's code unit: ASCII words and quoted input.
template <typename CharT>
class Sentence {
public:
    explicit Sentence(View<CharT> input) : input_(input) {}

    Sentence& operator<<(std::string_view ascii)
    {
        std::transform(ascii.begin(), ascii.end(), std::back_inserter(text_),
                       [](char unit) { return static_cast<CharT>(unit); });
        return *this;
    }
    Sentence& operator<<(std::size_t number) { return *this << std::string_view(std::to_string(number)); }

    // The text `where` points at, in double quotes. Line breaks and other
    // control characters are shown as escapes, so the sentence stays one
    // line, and a long text is cut where no character is split.
    Sentence& Quote(const Where& where)
    {
        const View<CharT> whole = input_.substr(std::min(where.offset, input_.size()), where.length);
        std::size_t length = std::min(whole.size(), kLongestQuote);
        while (length < whole.size() && length > 0 && IsTrailingUnit(whole[length])) {
            --length;
        }
        text_.push_back(CharT('"'));
        for (const CharT unit : whole.substr(0, length)) {
            Put(unit);
        }
        if (length < whole.size()) {
            *this << "...";
        }
        text_.push_back(CharT('"'));
        return *this;
    }

    Text<CharT> Done() && { return std::move(text_); }

private:
    View<CharT> input_;
    Text<CharT> text_;

    static bool IsTrailingUnit(CharT unit)
    {
        if constexpr (sizeof(CharT) == 1) {
            return (static_cast<unsigned char>(unit) & 0xC0) == 0x80; // a UTF-8 continuation byte
        } else {
            return unit >= 0xDC00 && unit <= 0xDFFF; // the second half of a surrogate pair
        }
    }

    void Put(CharT unit)
    {
        const auto code = static_cast<unsigned>(static_cast<std::make_unsigned_t<CharT>>(unit));
        if (code >= 0x20 && code != 0x7F) {
            text_.push_back(unit);
            return;
        }
        static constexpr char kHex[] = "0123456789ABCDEF";
        switch (code) {
        case '\n':
            *this << "\\n";
            break;
        case '\r':
            *this << "\\r";
            break;
        case '\t':
            *this << "\\t";
            break;
        default:
            *this << "\\x";
            text_.push_back(static_cast<CharT>(kHex[code >> 4]));
            text_.push_back(static_cast<CharT>(kHex[code & 0xF]));
        }
    }
};

template <typename CharT>
Text<CharT> DescribeFailure(const Failure& failure, View<CharT> input)
{
    Sentence<CharT> sentence(input);
    const Where& where = failure.where;
    if (where.argument == 0) {
        sentence << Describe(failure.reason);
        return std::move(sentence).Done();
    }
    switch (failure.reason) {
    case NoResult::ArgumentWithoutEquals:
        sentence << "Argument " << where.argument << " (";
        sentence.Quote(where) << ") has no \"=\", so it has no path form.";
        break;
    case NoResult::EmptyArgument:
        // Say what makes it empty, as the user would see it in the input.
        if (where.offset >= input.size()) {
            sentence << "The empty argument after the last \"&\" has no path form.";
        } else if (input[where.offset] == CharT('?')) {
            sentence << "Argument " << where.argument
                     << " is empty before its \"?\", so it has no path form.";
        } else if (where.offset > 0 && input[where.offset - 1] == CharT('?')) {
            sentence << "The empty argument between \"?\" and \"&\" has no path form.";
        } else {
            sentence << "Argument " << where.argument << " is empty (as in \"&&\"), so it has no path form.";
        }
        break;
    default:
        sentence << Describe(failure.reason);
    }
    return std::move(sentence).Done();
}

template <typename CharT>
Text<CharT> DescribeNote(const Note& note, View<CharT> input)
{
    Sentence<CharT> sentence(input);
    const Where& where = note.where;
    switch (note.kind) {
    case InputNote::SeveralLines:
        sentence << "The input has several lines; they count as one address.";
        break;
    case InputNote::EndsInLineBreak:
        sentence << "The line break at the end counts as part of the last argument.";
        break;
    case InputNote::EndsInSpace:
        sentence << (where.offset < input.size() && input[where.offset] == CharT('\t')
                         ? "The tab at the end counts as part of the last argument."
                         : "The space at the end counts as part of the last argument.");
        break;
    case InputNote::LostAfterQuestionMark:
        // The first argument is cut short; in a later one the query ends.
        if (where.argument <= 1) {
            sentence << "Argument 1 loses ";
            sentence.Quote(where) << " behind a second \"?\".";
        } else {
            sentence << "The \"?\" in argument " << where.argument << " ends the query, leaving out ";
            sentence.Quote(where) << ".";
        }
        break;
    case InputNote::LostAfterEquals:
        sentence << "Argument " << where.argument << " loses ";
        sentence.Quote(where) << " behind a second \"=\"";
        if (note.count > 1) {
            sentence << " (" << (note.count - 1) << (note.count == 2 ? " more does)" : " more do)");
        }
        sentence << ".";
        break;
    case InputNote::FragmentCarried:
        sentence << "Argument " << where.argument << " carries the fragment ";
        sentence.Quote(where) << " along.";
        break;
    case InputNote::FragmentKeepsEmpty:
        sentence << "Argument " << where.argument << " is kept: its fragment ";
        sentence.Quote(where) << " hides its empty value.";
        break;
    case InputNote::FragmentDropped:
        sentence << "Argument " << where.argument << " is dropped: its fragment ";
        sentence.Quote(where) << " ends in \"=\".";
        break;
    }
    return std::move(sentence).Done();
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
        return "An argument is empty, so it has no path form.";
    }
    return "The address could not be converted.";
}

std::string Describe(const Failure& failure, std::string_view input)
{
    return DescribeFailure(failure, input);
}
std::u16string Describe(const Failure& failure, std::u16string_view input)
{
    return DescribeFailure(failure, input);
}

std::string Describe(const Note& note, std::string_view input)
{
    return DescribeNote(note, input);
}
std::u16string Describe(const Note& note, std::u16string_view input)
{
    return DescribeNote(note, input);
}

std::string Summarize(const Report& report)
{
    // Short, so that a note still fits beside it on one line.
    std::string summary =
        report.dropped == 0 ? "None empty" : "Dropped " + std::to_string(report.dropped) + " empty";
    summary.append(", kept ").append(report.kept == 0 ? "none" : std::to_string(report.kept)).append(".");
    return summary;
}

} // namespace morvane
