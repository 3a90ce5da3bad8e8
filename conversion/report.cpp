// A conversion that also reports what its rules did that the user may not
// expect: the arguments are found once, and each is written and looked at as
// it is read. Convert is the same conversion without the report; the tests
// hold the two to the same results.
#include "end_notes.h"
#include "pair_writer.h"
#include "query.h"
#include "writer.h"

#include <morvane/conversion.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace morvane {
namespace {

using detail::AddEndNotes;
using detail::Noted;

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
            // What dropped every argument is told.
            to.Abandon();
            AddEndNotes(input_, last, false, notes_);
            return {Failure{NoResult::NothingSurvives,
                            {},
                            report_.droppedWithValue > 0 ? FailureKind::SomeValueEndsInEquals
                                                         : FailureKind::EveryValueEmpty},
                    Sorted()};
        }
        if (pairs_ > 0) {
            to.Unput(); // the "/" behind the last pair
        }
        to.Finish();
        if (mode_ == Mode::PathForm) {
            report_.kept = pairs_;
        }
        AddEndNotes(input_, last, endSurvives_, notes_);
        return {std::move(out), Sorted()};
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
    std::size_t withValue_ = npos; // the note on the first argument dropped with a value
    std::size_t lowerCase_ = npos; // the note on the first lower-case escape kept

    // The report, its notes in input order, those that explain the counts first.
    Report Sorted()
    {
        std::stable_sort(notes_.begin(), notes_.end(), [](const Noted& a, const Noted& b) {
            return a.note.where.offset < b.note.where.offset;
        });
        std::stable_partition(notes_.begin(), notes_.end(),
                              [](const Noted& noted) { return noted.explainsCounts; });
        for (const Noted& noted : notes_) {
            report_.notes.push_back(noted.note);
            report_.explaining += noted.explainsCounts ? 1 : 0;
        }
        return std::move(report_);
    }

    // Counts a note of one kind at `index`, or adds it there first.
    void Count(std::size_t& index, const Noted& first)
    {
        if (index != npos) {
            ++notes_[index].note.count;
        } else {
            index = notes_.size();
            notes_.push_back(first);
        }
    }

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
            const bool withValue = !query::ValueEmpty(text_, argument.start, end);
            report_.droppedWithValue += withValue ? 1 : 0;
            // A value dropped with its argument looks kept; a fragment that ends in "=" tells why.
            if (queryEnd_ == npos && !NoteFragment(argument, end, false) && withValue) {
                Count(withValue_, {{InputNote::ValueEndsInEquals,
                                    {argument.number, argument.start, end - argument.start}},
                                   true});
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
            return path_rules::FailureOf(emptyFirst_, path_rules::PairStatus::Empty, input_.size());
        }
        const path_rules::PairStatus status = path_rules::WritePair(to, text_, argument.start, argument.stop);
        if (status != path_rules::PairStatus::Written) {
            return path_rules::FailureOf(argument, status, input_.size());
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
        NoteLowerCase(pair, pair.start, keyEnd, rules::Piece::Key);
        NoteLowerCase(pair, keyEnd + 1, valueEnd, rules::Piece::Value);
        if (valueEnd == pair.stop) {
            return pair.stop;
        }
        Count(lostValue_, {{InputNote::LostAfterEquals, {pair.number, valueEnd, pair.stop - valueEnd}}});
        return valueEnd;
    }

    // An escape in lower case that the piece [from, to) keeps, where its upper-case spelling is rewritten.
    void NoteLowerCase(const query::Argument& pair, std::size_t from, std::size_t to, rules::Piece piece)
    {
        for (std::size_t at = text_.Next(from, &scan::Classes::special, to); at < to;
             at = text_.Next(at + 1, &scan::Classes::special, to)) {
            if (const std::size_t length = rules::LowerCaseAt(input_.substr(0, to), at, piece)) {
                Count(lowerCase_, {{InputNote::LowerCaseEscape, {pair.number, at, length}}});
            }
        }
    }

    // The fragment, when this argument holds its start, quoted as far as it survives, up to
    // `survivesTo`; in text that is left out anyway, the note on that tells it.
    bool NoteFragment(const query::Argument& argument, std::size_t survivesTo, bool kept)
    {
        const std::size_t hash = fragment_;
        if (hash < argument.start || hash >= survivesTo) {
            return false;
        }
        const Where where{argument.number, hash, survivesTo - hash};
        if (!kept) {
            notes_.push_back({{InputNote::FragmentDropped, where}, true});
        } else if (hash > argument.start && input_[hash - 1] == CharT('=')) {
            notes_.push_back({{InputNote::FragmentKeepsEmpty, where}, true});
        } else {
            notes_.push_back({{InputNote::FragmentCarried, where}});
        }
        return true;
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
