// A conversion that also reports what its rules did that the user may not
// expect: the arguments are found once, and each is written and looked at as
// it is read. Convert is the same conversion without the report; the tests
// hold the two to the same results.
#include "pair_writer.h"
#include "query.h"
#include "writer.h"

#include <morvane/conversion.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace morvane {
namespace {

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

bool IsBlank(char32_t unit)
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

template <typename CharT>
class Explainer {
public:
    Explainer(View<CharT> input, Mode mode) : input_(input), mode_(mode), text_(scan::Active(), input) {}

    Explained<CharT> Run() &&
    {
        std::size_t question = 0;
        if (const auto none = query::FindQuery(text_, query::Reading::Input, question)) {
            return {*none, {}};
        }
        // A fragment starts at the first "#"; in front of the "?", the query lies inside it.
        const std::size_t hash = input_.find(CharT('#'));
        if (hash < question) {
            notes_.push_back({{InputNote::QueryInFragment, {0, hash, question - hash}}});
        } else {
            fragment_ = hash;
        }
        Text<CharT> out;
        Writer<CharT> to(out, input_.size() + 1);
        if (mode_ == Mode::PathForm) {
            to.PutRun(text_, 0, question);
            to.Room(2);
            to.Put(CharT('/'));
            to.Put(CharT('/'));
        } else {
            to.PutRun(text_, 0, question + 1);
        }
        query::Walker<CharT> walker(text_, question, query::Reading::Input);
        std::size_t last = 0;
        for (query::Argument argument; walker.Next(argument);) {
            last = argument.number;
            if (const auto failure = Take(argument, to)) {
                to.Abandon();
                return {*failure, {}};
            }
        }
        if (!anySurvivor_) {
            to.Abandon();
            return {NoResult::NothingSurvives, {}};
        }
        if (pairs_ > 0) {
            to.Unput(); // the "/" behind the last pair
        }
        to.Finish();
        if (mode_ == Mode::PathForm) {
            report_.kept = pairs_;
        }
        AddEndNotes(input_, last, endSurvives_, notes_);
        std::stable_sort(notes_.begin(), notes_.end(), [](const Noted& a, const Noted& b) {
            return a.note.where.offset < b.note.where.offset;
        });
        std::stable_partition(notes_.begin(), notes_.end(),
                              [](const Noted& noted) { return noted.explainsCounts; });
        for (const Noted& noted : notes_) {
            report_.notes.push_back(noted.note);
            report_.explaining += noted.explainsCounts ? 1 : 0;
        }
        return {std::move(out), std::move(report_)};
    }

private:
    View<CharT> input_;
    Mode mode_;
    scan::Scanner<CharT> text_;
    Report report_;
    std::vector<Noted> notes_;
    bool anySurvivor_ = false;
    bool endSurvives_ = false;
    std::size_t pairs_ = 0;
    std::size_t queryEnd_ = npos; // where a "?" ended the query of the path form
    std::size_t fragment_ = npos; // the "#" that starts the fragment, behind the "?"
    query::Argument emptyFirst_;  // a first survivor that is empty, a pair only if another follows
    bool holdingEmptyFirst_ = false;
    std::size_t lostValue_ = npos; // the note on the first value cut short by a second "="

    // Writes and notes one argument; gives why there is no result, if there is none.
    std::optional<Failure> Take(const query::Argument& argument, Writer<CharT>& to)
    {
        // The first argument ends at a second "?"; a later one, to trimming, at its "&".
        const bool first = argument.number == 1;
        const std::size_t end = first ? argument.stop : argument.end;
        if (first && argument.stop < argument.end) {
            // Only the units in front of the cut decide, which the whole may contradict.
            const bool wholeSurvives = query::Survives(input_, argument.start, argument.end);
            notes_.push_back({{InputNote::FirstCutShort, {1, argument.stop, argument.end - argument.stop}},
                              wholeSurvives != argument.survives});
        }
        if (!argument.survives) {
            ++report_.dropped;
            if (queryEnd_ == npos) {
                NoteFragment(argument, end, false);
            }
            return std::nullopt;
        }
        ++report_.kept;
        if (mode_ == Mode::TrimOnly) {
            if (anySurvivor_) {
                to.Room(1);
                to.Put(CharT('&'));
            }
            anySurvivor_ = true;
            to.PutRun(text_, argument.start, end);
            endSurvives_ = end == input_.size();
            NoteFragment(argument, end, true);
            return std::nullopt;
        }
        if (queryEnd_ != npos) {
            return std::nullopt; // left out with the rest of the query
        }
        if (!anySurvivor_) {
            anySurvivor_ = true;
            // The empty query has no pairs at all; an empty first pair in
            // front of another is a pair of its own.
            if (argument.start == argument.stop) {
                emptyFirst_ = argument;
                holdingEmptyFirst_ = true;
                NoteQueryEnd(argument);
                return std::nullopt;
            }
        }
        if (holdingEmptyFirst_) {
            return Failure{NoResult::EmptyArgument, {emptyFirst_.number, emptyFirst_.start, 0}};
        }
        const path_rules::PairStatus status = path_rules::WritePair(to, text_, argument.start, argument.stop);
        if (status != path_rules::PairStatus::Written) {
            return Failure{status == path_rules::PairStatus::Empty ? NoResult::EmptyArgument
                                                                   : NoResult::ArgumentWithoutEquals,
                           {argument.number, argument.start, argument.stop - argument.start}};
        }
        ++pairs_;
        const std::size_t survivesTo = NoteLostValue(argument);
        endSurvives_ = survivesTo == input_.size();
        NoteQueryEnd(argument);
        NoteFragment(argument, survivesTo, true);
        return std::nullopt;
    }

    // A "?" in a kept later argument ends the query of the path form there.
    void NoteQueryEnd(const query::Argument& argument)
    {
        if (!argument.endsQuery) {
            return;
        }
        queryEnd_ = argument.stop;
        // The arguments behind it are left out, which the counts do not show.
        notes_.push_back(
            {{InputNote::QueryEndsEarly, {argument.number, argument.stop, input_.size() - argument.stop}},
             argument.end < input_.size()});
    }

    // In path form a value ends at its second "="; gives where the pair's path form ends.
    std::size_t NoteLostValue(const query::Argument& pair)
    {
        path_rules::ScannerStops<CharT> stops(text_);
        const std::size_t keyEnd = stops.Equals(pair.start, pair.stop);
        const std::size_t valueEnd = stops.Equals(keyEnd + 1, pair.stop);
        if (valueEnd == pair.stop) {
            return pair.stop;
        }
        if (lostValue_ != npos) {
            ++notes_[lostValue_].note.count;
        } else {
            lostValue_ = notes_.size();
            notes_.push_back({{InputNote::LostAfterEquals, {pair.number, valueEnd, pair.stop - valueEnd}}});
        }
        return valueEnd;
    }

    // The fragment, when this argument holds its start, quoted as far as it survives, up to
    // `survivesTo`; in text that is left out anyway, the note on that tells it.
    void NoteFragment(const query::Argument& argument, std::size_t survivesTo, bool kept)
    {
        const std::size_t hash = fragment_;
        if (hash < argument.start || hash >= survivesTo) {
            return;
        }
        const Where where{argument.number, hash, survivesTo - hash};
        if (!kept) {
            notes_.push_back({{InputNote::FragmentDropped, where}, true});
        } else if (hash > argument.start && input_[hash - 1] == CharT('=')) {
            notes_.push_back({{InputNote::FragmentKeepsEmpty, where}, true});
        } else {
            notes_.push_back({{InputNote::FragmentCarried, where}});
        }
    }
};

} // namespace

Explained<char> Explain(std::string_view input, Mode mode)
{
    return Explainer(input, mode).Run();
}
Explained<char16_t> Explain(std::u16string_view input, Mode mode)
{
    return Explainer(input, mode).Run();
}

} // namespace morvane
