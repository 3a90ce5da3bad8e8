// Everything the user reads about an input, the same in every front end.
// The window shows the sentences on a status line of fixed width, so they
// stay short, and a quoted piece of the input is cut short when it is long.
#include "sentence.h"

#include <morvane/conversion.h>

#include <algorithm>
#include <iterator>
#include <string>

namespace morvane {
namespace {

using detail::Sentence;

// Turns the outcome of a conversion into English: why an input gave no result, what a note reports
// about it, and a one-line count of the arguments dropped and kept. The public overloads for each
// code unit hand over to one template each, which picks the wording by reason or kind and builds
// it in a Sentence over the input. The position in a failure or note must therefore belong to the
// very input passed beside it. The general words for a reason serve on their own and where a
// failure points at no argument. No state is kept between calls.
template <typename CharT>
Text<CharT> DescribeFailure(const Failure& failure, View<CharT> input)
{
    Sentence<CharT> sentence(input);
    const Where& where = failure.where;
    // Argument 0 means that no single argument is to blame: the general words are then the whole
    // sentence, and even a reason with its own case below reads neither the offset nor the input.
    if (where.argument == 0) {
        sentence << Describe(failure.reason);
        // Done() can only be called on an rvalue, as it moves the text out; the sentence must not
        // be used after it.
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
            // In "p?a=1&" an offset of 6 equals the size. This test has to come first, as the next
            // one reads the unit at the offset.
            sentence << "The empty argument after the last \"&\" has no path form.";
        } else if (input[where.offset] == CharT('?')) {
            // In "p?a=1&?x" the unit at offset 6 is the "?" itself.
            sentence << "Argument " << where.argument
                     << " is empty before its \"?\", so it has no path form.";
        } else if (where.offset > 0 && input[where.offset - 1] == CharT('?')) {
            // In "p?&a=1" offset 2 holds the "&" and offset 1 the "?". The test for an offset
            // above 0 keeps the look back from wrapping around.
            sentence << "The empty argument between \"?\" and \"&\" has no path form.";
        } else {
            // What remains is an "&" straight behind another, as at offset 6 of "p?a=1&&b=2".
            sentence << "Argument " << where.argument << " is empty (as in \"&&\"), so it has no path form.";
        }
        break;
    // A reason without a case of its own still gets a full sentence, so a new one compiles here
    // without any special wording.
    default:
        sentence << Describe(failure.reason);
    }
    return std::move(sentence).Done();
}

// The words for blanks at either end of the input: "The space at the end is part of the last argument.",
// "The 2 spaces and tabs at the start are part of the address."
struct BlankWords {
    InputNote kind;
    // The noun for a count of 1, the noun for other counts, the end of the input the blanks are
    // at, and what they are counted into.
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

// The reference points into the constant table, so it stays valid. A kind without a row gets the
// first row instead of a read past the end; the seven kinds DescribeNote asks for each have one.
const BlankWords& BlankWordsOf(InputNote kind)
{
    const auto* const words = std::find_if(std::begin(kBlankWords), std::end(kBlankWords),
                                           [kind](const BlankWords& row) { return row.kind == kind; });
    return words == std::end(kBlankWords) ? kBlankWords[0] : *words;
}

// The switch has no default, so a kind without a case yields an empty sentence, and compilers that
// check enum switches can point it out.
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
        // The verb changes with the noun, so each branch writes both; what follows is common to
        // the two.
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
        // The quote shows one loss and the count covers them all, so the rest is count - 1: 2
        // gives " (1 more does)", 3 gives " (2 more do)". Testing for more than 1 also keeps the
        // unsigned subtraction from wrapping at 0.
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
    case InputNote::ValueEndsInEquals:
        sentence << "Argument " << where.argument << " is dropped: ";
        sentence.Quote(where) << " ends in \"=\", although its value is not empty.";
        break;
    case InputNote::LowerCaseEscape:
        sentence << "Argument " << where.argument << " keeps ";
        sentence.Quote(where) << " as it is: only upper-case escapes are rewritten.";
        break;
    }
    return std::move(sentence).Done();
}

} // namespace

// The views refer to string literals, so they outlive the call. The words must stay ASCII, because
// Sentence widens them unit by unit for UTF-16.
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
    // Reached only by a value that is none of the enumerators above; without it the function would
    // end without returning a value.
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
    // A report with 2 dropped and 0 kept reads "Dropped 2 empty arguments; kept none."
    summary.append("; kept ").append(report.kept == 0 ? "none" : std::to_string(report.kept)).append(".");
    return summary;
}

} // namespace morvane
