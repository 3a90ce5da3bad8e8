// The query read argument by argument, for the failure's place and the notes.
#include "report.h"

#include <algorithm>
#include <vector>

namespace morvane {
namespace {

// A span of the text that the first stage reads as one argument.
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
    const std::size_t firstAmpersand = std::min(input.find(CharT('&')), input.size());
    const std::size_t question = input.substr(0, firstAmpersand).find(CharT('?'));
    if (question == npos) {
        return read;
    }
    read.hasQuery = true;
    read.question = question;
    read.firstEnd = firstAmpersand;
    const std::size_t cut = input.substr(0, firstAmpersand).find(CharT('?'), question + 1);
    read.cut = cut;
    std::size_t begin = question + 1;
    std::size_t end = cut == npos ? firstAmpersand : cut;
    for (std::size_t number = 1;; ++number) {
        // Only the last unit decides, so an empty argument survives.
        const bool survives = end == begin || input[end - 1] != CharT('=');
        read.arguments.push_back({number, begin, end, survives});
        const std::size_t next = number == 1 ? firstAmpersand : end;
        if (next >= input.size()) {
            break;
        }
        begin = next + 1;
        end = std::min(input.find(CharT('&'), begin), input.size());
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
SecondStage PairsOfSurvivors(View<CharT> input, const FirstStage& first)
{
    // The second stage reads the survivors joined by "&" up to the next "?";
    // the first argument never holds one, a later one may.
    SecondStage read;
    for (const Argument& argument : first.arguments) {
        if (!argument.survives) {
            continue;
        }
        const View<CharT> text = input.substr(argument.begin, argument.end - argument.begin);
        const std::size_t question = text.find(CharT('?'));
        read.pairs.push_back({argument.number, argument.begin, std::min(question, text.size())});
        if (question != npos) {
            read.endingQuestion = argument.begin + question;
            break;
        }
    }
    // A query that is empty up to its end has no pairs at all.
    if (read.pairs.size() == 1 && read.pairs[0].length == 0) {
        read.pairs.clear();
    }
    return read;
}

template <typename CharT>
SecondStage PairsOfText(View<CharT> text)
{
    SecondStage read;
    const std::size_t question = text.find(CharT('?'));
    if (question == npos) {
        return read;
    }
    const std::size_t end = std::min(text.find(CharT('?'), question + 1), text.size());
    if (end < text.size()) {
        read.endingQuestion = end;
    }
    if (end == question + 1) {
        return read;
    }
    std::size_t begin = question + 1;
    for (std::size_t number = 1;; ++number) {
        const std::size_t stop = std::min(text.find(CharT('&'), begin), end);
        read.pairs.push_back({number, begin, stop - begin});
        if (stop == end) {
            break;
        }
        begin = stop + 1;
    }
    return read;
}

// The first pair without a path form, with its reason.
template <typename CharT>
Failure FirstPairWithoutPathForm(View<CharT> text, const SecondStage& read)
{
    for (const Pair& pair : read.pairs) {
        if (pair.length == 0) {
            return {NoResult::EmptyArgument, {pair.number, pair.begin, 0}};
        }
        if (text.substr(pair.begin, pair.length).find(CharT('=')) == npos) {
            return {NoResult::ArgumentWithoutEquals, {pair.number, pair.begin, pair.length}};
        }
    }
    return {NoResult::EmptyInput, {}};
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

template <typename CharT>
void AddFragmentNote(View<CharT> input, const FirstStage& read, std::size_t queryEnd,
                     std::vector<Note>& notes)
{
    const std::size_t hash = input.find(CharT('#'), read.question + 1);
    if (hash == npos || hash >= queryEnd) {
        return; // none, or in text that is lost anyway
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
        std::size_t queryEnd = input.size();
        if (mode == Mode::PathForm) {
            const SecondStage path = PairsOfSurvivors(input, first);
            report.kept = path.pairs.size();
            if (path.endingQuestion != npos) {
                queryEnd = path.endingQuestion;
                notes.push_back({InputNote::LostAfterQuestionMark,
                                 {ArgumentAt(first, queryEnd), queryEnd, input.size() - queryEnd}});
            }
            Note* lostValue = nullptr;
            for (const Pair& pair : path.pairs) {
                const View<CharT> text = input.substr(pair.begin, pair.length);
                const std::size_t equals = text.find(CharT('='));
                const std::size_t second = equals == npos ? npos : text.find(CharT('='), equals + 1);
                if (second == npos) {
                    continue;
                }
                if (lostValue != nullptr) {
                    ++lostValue->count;
                    continue;
                }
                notes.push_back(
                    {InputNote::LostAfterEquals, {pair.number, pair.begin + second, pair.length - second}});
                lostValue = &notes.back();
            }
        }
        AddFragmentNote(input, first, queryEnd, notes);
    }
    AddLineNote(input, first, notes);
    std::stable_sort(notes.begin(), notes.end(),
                     [](const Note& a, const Note& b) { return a.where.offset < b.where.offset; });
    return report;
}

} // namespace

template <typename CharT>
Failure Locate(View<CharT> text, Stages stages, NoResult reason)
{
    if (reason != NoResult::ArgumentWithoutEquals && reason != NoResult::EmptyArgument) {
        return {reason, {}};
    }
    const SecondStage read =
        stages == Stages::PathOnly ? PairsOfText(text) : PairsOfSurvivors(text, ReadFirstStage(text));
    Failure failure = FirstPairWithoutPathForm(text, read);
    // The conversion's own reason stands; the walk only says where.
    if (failure.reason != reason) {
        return {reason, {}};
    }
    return failure;
}

template Failure Locate(View<char>, Stages, NoResult);
template Failure Locate(View<char16_t>, Stages, NoResult);

Report NoteOn(std::string_view input, Mode mode)
{
    return NoteOnImpl(input, mode);
}
Report NoteOn(std::u16string_view input, Mode mode)
{
    return NoteOnImpl(input, mode);
}

} // namespace morvane
