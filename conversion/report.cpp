// What the rules did with an input that its user may not expect, read the
// way the conversion reads the query, on request only.
#include "query.h"
#include "stops.h"

#include <morvane/conversion.h>

#include <algorithm>
#include <vector>

namespace morvane {
namespace {

// A span of the text that the first stage reads as one argument: the first
// one up to its cut, if a second "?" cuts it short.
struct Argument {
    std::size_t number = 0; // counting from 1
    std::size_t begin = 0;
    std::size_t end = 0;
    bool survives = false;
};

// The query as the first stage reads it.
struct FirstStage {
    bool hasQuery = false;
    std::size_t question = npos; // the first "?", in front of the first "&"
    std::size_t cut = npos;      // a second "?" in the first argument, which ends it there
    std::size_t firstEnd = npos; // the first "&", or the end
    std::vector<Argument> arguments;
};

template <typename CharT>
FirstStage ReadFirstStage(View<CharT> input)
{
    FirstStage read;
    scan::Scanner<CharT> text(scan::Active(), input);
    const std::size_t question = query::FindQuestion(text, query::Reading::Input);
    if (question == npos) {
        return read;
    }
    read.hasQuery = true;
    read.question = question;
    query::Walker<CharT> walker(text, question, query::Reading::Input);
    for (query::Argument argument; walker.Next(argument);) {
        if (argument.number == 1) {
            read.firstEnd = argument.end;
            read.cut = argument.stop < argument.end ? argument.stop : npos;
        }
        read.arguments.push_back({argument.number, argument.start,
                                  argument.number == 1 ? argument.stop : argument.end, argument.survives});
    }
    return read;
}

// One pair the second stage reads, and where the query it reads ends early.
struct Pair {
    std::size_t number = 0;
    std::size_t begin = 0;
    std::size_t length = 0;
};
struct SecondStage {
    std::vector<Pair> pairs;
    std::size_t endingQuestion = npos; // a "?" that ends the query before the text does
};

template <typename CharT>
SecondStage PairsOfSurvivors(scan::Scanner<CharT>& text, const FirstStage& first)
{
    SecondStage read;
    query::Pairs<CharT> pairs(text, first.question, query::Reading::Input);
    for (query::Argument pair; pairs.Next(pair);) {
        read.pairs.push_back({pair.number, pair.start, pair.stop - pair.start});
    }
    read.endingQuestion = pairs.QueryEnd();
    return read;
}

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

// The argument that holds `offset`, or 0.
std::size_t ArgumentAt(const FirstStage& read, std::size_t offset)
{
    const auto holds =
        std::find_if(read.arguments.begin(), read.arguments.end(), [&](const Argument& argument) {
            return offset >= argument.begin && offset <= argument.end;
        });
    return holds == read.arguments.end() ? 0 : holds->number;
}

template <typename CharT>
void AddLineNote(View<CharT> input, const FirstStage& read, std::vector<Note>& notes)
{
    // Line breaks at the end, however many, end the last line; one before
    // anything else starts a second line.
    std::size_t end = input.size();
    while (const std::size_t length = LineBreakBefore(input, end)) {
        end -= length;
    }
    for (std::size_t i = 1; i <= end; ++i) {
        if (const std::size_t length = LineBreakBefore(input, i)) {
            notes.push_back({InputNote::SeveralLines, {ArgumentAt(read, i - length), i - length, length}});
            return;
        }
    }
    if (end < input.size()) {
        notes.push_back({InputNote::EndsInLineBreak, {ArgumentAt(read, end), end, input.size() - end}});
        return;
    }
    if (!input.empty() && (input.back() == CharT(' ') || input.back() == CharT('\t'))) {
        const std::size_t at = input.size() - 1;
        notes.push_back({InputNote::EndsInSpace, {ArgumentAt(read, at), at, 1}});
    }
}

// The fragment starts at the first "#" after the "?", at `hash`; `lost`
// when it lies in text that another note already tells is left out.
template <typename CharT>
void AddFragmentNote(View<CharT> input, const FirstStage& read, std::size_t hash, bool lost,
                     std::vector<Note>& notes)
{
    if (hash == npos || lost) {
        return;
    }
    for (const Argument& argument : read.arguments) {
        if (hash < argument.begin || hash >= argument.end) {
            continue;
        }
        const Where where{argument.number, hash, argument.end - hash};
        if (!argument.survives) {
            notes.push_back({InputNote::FragmentDropped, where});
        } else if (hash > argument.begin && input[hash - 1] == CharT('=')) {
            notes.push_back({InputNote::FragmentKeepsEmpty, where});
        } else {
            notes.push_back({InputNote::FragmentCarried, where});
        }
        return;
    }
}

template <typename CharT>
Report NoteOnImpl(View<CharT> input, Mode mode)
{
    Report report;
    const FirstStage first = ReadFirstStage(input);
    std::vector<Note>& notes = report.notes;
    if (first.hasQuery) {
        for (const Argument& argument : first.arguments) {
            ++(argument.survives ? report.kept : report.dropped);
        }
        if (first.cut != npos) {
            notes.push_back({InputNote::LostAfterQuestionMark, {1, first.cut, first.firstEnd - first.cut}});
        }
        const std::size_t hash = input.find(CharT('#'), first.question + 1);
        bool hashLost = hash != npos && first.cut != npos && hash >= first.cut && hash < first.firstEnd;
        if (mode == Mode::PathForm) {
            scan::Scanner<CharT> text(scan::Active(), input);
            const SecondStage path = PairsOfSurvivors(text, first);
            report.kept = path.pairs.size();
            if (const std::size_t queryEnd = path.endingQuestion; queryEnd != npos) {
                hashLost = hashLost || (hash != npos && hash >= queryEnd);
                notes.push_back({InputNote::LostAfterQuestionMark,
                                 {ArgumentAt(first, queryEnd), queryEnd, input.size() - queryEnd}});
            }
            Note* lostValue = nullptr;
            path_rules::ScannerStops<CharT> stops(text);
            for (const Pair& pair : path.pairs) {
                const std::size_t stop = pair.begin + pair.length;
                const std::size_t keyEnd = stops.Equals(pair.begin, stop);
                const std::size_t valueEnd = keyEnd == stop ? stop : stops.Equals(keyEnd + 1, stop);
                if (valueEnd == stop) {
                    continue;
                }
                hashLost = hashLost || (hash >= valueEnd && hash < stop);
                if (lostValue != nullptr) {
                    ++lostValue->count;
                    continue;
                }
                notes.push_back({InputNote::LostAfterEquals, {pair.number, valueEnd, stop - valueEnd}});
                lostValue = &notes.back();
            }
        }
        AddFragmentNote(input, first, hash, hashLost, notes);
    }
    AddLineNote(input, first, notes);
    std::stable_sort(notes.begin(), notes.end(),
                     [](const Note& a, const Note& b) { return a.where.offset < b.where.offset; });
    return report;
}

} // namespace

Report NoteOn(std::string_view input, Mode mode)
{
    return NoteOnImpl(input, mode);
}
Report NoteOn(std::u16string_view input, Mode mode)
{
    return NoteOnImpl(input, mode);
}

} // namespace morvane
