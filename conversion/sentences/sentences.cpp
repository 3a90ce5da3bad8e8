// Everything the user reads about an input, the same in every front end.
// The window shows the sentences on a status line of fixed width, so they
// stay short, and a quoted piece of the input is cut short when it is long.
#include "sentences/sentence.h"

#include <morvane/conversion.h>

#include <algorithm>
#include <iterator>
#include <string>

namespace morvane {
namespace {

using detail::Sentence;

// Each exact case in its own words, which the case alone chooses.
template <typename CharT>
Text<CharT> DescribeFailure(const Failure& failure, View<CharT> input)
{
    Sentence<CharT> sentence(input);
    const Where& where = failure.where;
    switch (failure.kind) {
    case FailureKind::Plain:
        sentence << Describe(failure.reason);
        break;
    case FailureKind::EveryValueEmpty:
        sentence << "Every argument has an empty value, so none is left.";
        break;
    case FailureKind::SomeValueEndsInEquals:
        sentence << "Every argument ends in \"=\", so none is left.";
        break;
    case FailureKind::WithoutEquals:
        sentence << "Argument " << where.argument << " (";
        sentence.Quote(where) << ") has no \"=\", so it has no path form.";
        break;
    case FailureKind::EmptyBeforeQuestion:
        sentence << "Argument " << where.argument << " is empty before its \"?\", so it has no path form.";
        break;
    case FailureKind::EmptyAfterQuestion:
        sentence << "The empty argument between \"?\" and \"&\" has no path form.";
        break;
    case FailureKind::EmptyAfterLastAmpersand:
        sentence << "The empty argument after the last \"&\" has no path form.";
        break;
    case FailureKind::EmptyBetweenAmpersands:
        sentence << "Argument " << where.argument << " is empty (as in \"&&\"), so it has no path form.";
        break;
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

// The others of a note's kind, when it counts more than the one it quotes: " (1 more does)".
template <typename CharT>
void AndMore(Sentence<CharT>& sentence, std::size_t count, std::string_view one, std::string_view many)
{
    if (count > 1) {
        sentence << " (" << (count - 1) << " more" << (count == 2 ? one : many);
    }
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
        AndMore(sentence, count, " does)", " do)");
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
        // The quote names the argument and shows its value, and leaves room
        // on the status line for the count of the other sentences beside it.
        sentence.Quote(where) << " is dropped for its last \"=\"";
        AndMore(sentence, count, " is)", " are)");
        sentence << ".";
        break;
    case InputNote::LowerCaseEscape:
        sentence << "Argument " << where.argument << " keeps ";
        sentence.Quote(where) << " as it is";
        AndMore(sentence, count, " is)", " are)");
        sentence << ": escapes are rewritten only in upper case.";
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
        return "Every argument ends in \"=\", so none is left.";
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

namespace {

std::string SummaryOf(const Report& report)
{
    // Short, so that the count of the notes still fits beside it on one line.
    const std::string kept = report.kept == 0 ? "none" : std::to_string(report.kept);
    const std::string dropped = std::to_string(report.dropped);
    if (report.dropped == 0) {
        return "No empty argument dropped; kept " + kept + ".";
    }
    if (report.droppedWithValue == 0) {
        return "Dropped " + dropped + (report.dropped == 1 ? " empty argument" : " empty arguments") +
               "; kept " + kept + ".";
    }
    if (report.droppedWithValue == report.dropped) {
        return "Dropped " + dropped + " with a value; kept " + kept + ".";
    }
    return "Dropped " + dropped + " (" + std::to_string(report.droppedWithValue) + " with a value); kept " +
           kept + ".";
}

} // namespace

template <typename CharT>
std::basic_string<CharT> Summarize(const Report& report)
{
    // ASCII words and numbers, the same in either code unit.
    const std::string summary = SummaryOf(report);
    return std::basic_string<CharT>(summary.begin(), summary.end());
}
template std::string Summarize<char>(const Report& report);
template std::u16string Summarize<char16_t>(const Report& report);

} // namespace morvane
