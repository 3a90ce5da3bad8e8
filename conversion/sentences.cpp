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

    // The text `where` points at, in double quotes, with every character
    // that could break the line, hide or reorder the words around it shown
    // as an escape. A long text is cut where no character is split.
    Sentence& Quote(const Where& where)
    {
        const View<CharT> whole = input_.substr(std::min(where.offset, input_.size()), where.length);
        text_.push_back(CharT('"'));
        if constexpr (sizeof(CharT) == 2) {
            text_.push_back(CharT(kFirstStrongIsolate));
        }
        std::size_t at = 0;
        while (at < whole.size()) {
            const CodePoint next = Decode(whole, at);
            if (at + next.units > kLongestQuote) {
                break;
            }
            Put(whole.substr(at, next.units), next);
            at += next.units;
        }
        if constexpr (sizeof(CharT) == 2) {
            text_.push_back(CharT(kPopDirectionalIsolate));
        }
        if (at < whole.size()) {
            *this << "...";
        }
        text_.push_back(CharT('"'));
        return *this;
    }

    Text<CharT> Done() && { return std::move(text_); }

private:
    static constexpr char32_t kFirstStrongIsolate = 0x2068;
    static constexpr char32_t kPopDirectionalIsolate = 0x2069;

    View<CharT> input_;
    Text<CharT> text_;

    // One character of the input, or one unit that is not part of one.
    struct CodePoint {
        char32_t value = 0;
        std::size_t units = 1;
        bool valid = true;
    };

    static CodePoint Decode(View<CharT> text, std::size_t at)
    {
        const auto unit = static_cast<char32_t>(static_cast<std::make_unsigned_t<CharT>>(text[at]));
        if constexpr (sizeof(CharT) == 2) {
            // A surrogate pair; a surrogate on its own is shown by its number.
            if (unit >= 0xD800 && unit <= 0xDBFF && at + 1 < text.size() && text[at + 1] >= 0xDC00 &&
                text[at + 1] <= 0xDFFF) {
                return {0x10000 + ((unit - 0xD800) << 10) + (char32_t(text[at + 1]) - 0xDC00), 2};
            }
            return {unit, 1};
        } else {
            if (unit < 0x80) {
                return {unit, 1};
            }
            // UTF-8 as it is defined: no overlong forms, no surrogates, nothing beyond U+10FFFF.
            const std::size_t length = unit >= 0xC2 && unit <= 0xDF   ? 2
                                       : unit >= 0xE0 && unit <= 0xEF ? 3
                                       : unit >= 0xF0 && unit <= 0xF4 ? 4
                                                                      : 0;
            if (length == 0 || at + length > text.size()) {
                return {unit, 1, false};
            }
            char32_t value = unit & (0x7F >> length);
            for (std::size_t k = 1; k < length; ++k) {
                const auto next = static_cast<unsigned char>(text[at + k]);
                if ((next & 0xC0) != 0x80) {
                    return {unit, 1, false};
                }
                value = value << 6 | (next & 0x3F);
            }
            const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
            if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
                return {unit, 1, false};
            }
            return {value, length};
        }
    }

    // The characters shown by their numbers: C1 controls, the controls of
    // bidirectional text, and the line and paragraph separators.
    static bool ShownAsNumber(char32_t value)
    {
        return (value >= 0x80 && value <= 0x9F) || (value >= 0x202A && value <= 0x202E) ||
               (value >= 0x2066 && value <= 0x2069) || value == 0x200E || value == 0x200F ||
               value == 0x061C || value == 0x2028 || value == 0x2029 || (value >= 0xD800 && value <= 0xDFFF);
    }

    void PutHex(char32_t value, int digits)
    {
        static constexpr char kHex[] = "0123456789ABCDEF";
        for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
            text_.push_back(static_cast<CharT>(kHex[(value >> shift) & 0xF]));
        }
    }

    void Put(View<CharT> units, const CodePoint& code)
    {
        if (!code.valid) {
            *this << "\\x";
            PutHex(code.value, 2);
            return;
        }
        switch (code.value) {
        case '\n':
            *this << "\\n";
            return;
        case '\r':
            *this << "\\r";
            return;
        case '\t':
            *this << "\\t";
            return;
        default:
            break;
        }
        if (code.value < 0x20 || code.value == 0x7F) {
            *this << "\\x";
            PutHex(code.value, 2);
        } else if (ShownAsNumber(code.value)) {
            *this << "\\u";
            PutHex(code.value, 4);
        } else {
            text_.append(units);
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

// The words for blanks at either end of the input: "The space at the end is part of the last argument.",
// "The 2 spaces and tabs at the start are part of the address."
struct BlankWords {
    InputNote kind;
    std::string_view one, many, where, partOf;
};
constexpr BlankWords kBlankWords[] = {
    {InputNote::LineBreaksAtEnd, "line break", "line breaks", "end", "last argument"},
    {InputNote::SpacesAtStart, "space", "spaces", "start", "address"},
    {InputNote::TabsAtStart, "tab", "tabs", "start", "address"},
    {InputNote::SpacesAndTabsAtStart, "space", "spaces and tabs", "start", "address"},
    {InputNote::SpacesAtEnd, "space", "spaces", "end", "last argument"},
    {InputNote::TabsAtEnd, "tab", "tabs", "end", "last argument"},
    {InputNote::SpacesAndTabsAtEnd, "space", "spaces and tabs", "end", "last argument"},
};

const BlankWords& BlankWordsOf(InputNote kind)
{
    const auto* const words = std::find_if(std::begin(kBlankWords), std::end(kBlankWords),
                                           [kind](const BlankWords& row) { return row.kind == kind; });
    return words == std::end(kBlankWords) ? kBlankWords[0] : *words;
}

template <typename CharT>
Text<CharT> DescribeNote(const Note& note, View<CharT> input)
{
    Sentence<CharT> sentence(input);
    const Where& where = note.where;
    const std::size_t count = note.count;
    switch (note.kind) {
    case InputNote::SeveralLines:
        sentence << "The input has " << count << " lines; they count as one address.";
        break;
    case InputNote::LineBreaksAtEnd:
    case InputNote::SpacesAtStart:
    case InputNote::TabsAtStart:
    case InputNote::SpacesAndTabsAtStart:
    case InputNote::SpacesAtEnd:
    case InputNote::TabsAtEnd:
    case InputNote::SpacesAndTabsAtEnd: {
        const BlankWords& words = BlankWordsOf(note.kind);
        if (count == 1) {
            sentence << "The " << words.one << " at the " << words.where << " is";
        } else {
            sentence << "The " << count << " " << words.many << " at the " << words.where << " are";
        }
        sentence << " part of the " << words.partOf << ".";
        break;
    }
    case InputNote::QueryInFragment:
        sentence << "The query is inside a fragment: ";
        sentence.Quote(where) << " comes before its \"?\".";
        break;
    case InputNote::FirstCutShort:
        sentence << "Argument 1 loses ";
        sentence.Quote(where) << " behind a second \"?\".";
        break;
    case InputNote::QueryEndsEarly:
        sentence << "The \"?\" in argument " << where.argument << " ends the query, leaving out ";
        sentence.Quote(where) << ".";
        break;
    case InputNote::LostAfterEquals:
        sentence << "Argument " << where.argument << " loses ";
        sentence.Quote(where) << " behind a second \"=\"";
        if (count > 1) {
            sentence << " (" << (count - 1) << (count == 2 ? " more does)" : " more do)");
        }
        sentence << ".";
        break;
    case InputNote::FragmentCarried:
        sentence << "Argument " << where.argument << " carries the fragment ";
        sentence.Quote(where) << " along.";
        break;
    case InputNote::FragmentKeepsEmpty:
        sentence << "Argument " << where.argument << " is kept: ";
        sentence.Quote(where) << " hides its empty value.";
        break;
    case InputNote::FragmentDropped:
        sentence << "Argument " << where.argument << " is dropped: ";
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
    std::string summary = report.dropped == 0 ? std::string("No empty argument dropped")
                          : report.dropped == 1
                              ? std::string("Dropped 1 empty argument")
                              : "Dropped " + std::to_string(report.dropped) + " empty arguments";
    summary.append("; kept ").append(report.kept == 0 ? "none" : std::to_string(report.kept)).append(".");
    return summary;
}

} // namespace morvane
