// What a user is told about an input: the report that Explain gives with
// the result, and the sentences made of it.
#include "code_units.h"
#include "printers.h"
#include "step_by_step.h"
#include <morvane/conversion.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using morvane::InputNote;
using morvane::Mode;

// Every table is written in UTF-8 and run over both code units, unless a row
// says otherwise.
template <typename CharT>
class Explain : public CodeUnitTest<CharT> {
};
TYPED_TEST_SUITE(Explain, CodeUnits);

// Where a row holds: in both code units, or only in one of them.
enum class In { Both, Bytes, Utf16 };

template <typename CharT>
bool Holds(In in)
{
    return in == In::Both || (in == In::Utf16) == (sizeof(CharT) == 2);
}

// The text a Where points at.
template <typename CharT>
std::basic_string<CharT> At(std::basic_string_view<CharT> text, const morvane::Where& where)
{
    return std::basic_string<CharT>(text.substr(where.offset, where.length));
}

// The sentence without the isolates that UTF-16 puts around each quote, which
// a test of its own checks.
template <typename CharT>
std::basic_string<CharT> WithoutIsolates(std::basic_string<CharT> sentence)
{
    if constexpr (sizeof(CharT) == 2) {
        std::erase_if(sentence, [](CharT unit) { return unit == CharT(0x2068) || unit == CharT(0x2069); });
    }
    return sentence;
}

// The result is Convert's, the report aside, over inputs made of the units
// the rules act on.
TYPED_TEST(Explain, GivesTheConvertedResult)
{
    std::vector<std::string> inputs = {
        "", "page", "page?", "page?a=", "page?a=1&b=&c=x%20y", "page?&a=1", "page?a=&&b=1", "page?a=&",
        "page?a=1&&b=2", "page?a=1&flag", "page?x?y&a=1",
        "page?a=1&b=2?c=3&d=", "page?f%5Bx%5D=1&q=a%2Fb&r=c%26d", "page?%2]F=1",
        // An empty first pair that ends the query is no pair.
        "p?=&?x&b=1", "p?&?x&b=1"};
    std::mt19937 random(18);
    const std::string_view alphabet = "?&=#[]%25BDF \n\rab";
    for (int i = 0; i < 20000; ++i) {
        std::string input;
        for (auto length = random() % 14; length > 0; --length) {
            input.push_back(alphabet[random() % alphabet.size()]);
        }
        inputs.push_back(input);
    }
    for (const std::string& utf8 : inputs) {
        const auto input = this->U(utf8);
        for (const Mode mode : {Mode::TrimOnly, Mode::PathForm}) {
            const auto explained = morvane::Explain(typename TestFixture::View(input), mode);
            ASSERT_EQ(explained.result, morvane::Convert(typename TestFixture::View(input), mode))
                << "input \"" << utf8 << "\", mode " << int(mode);
            // Without a result the report is empty, unless it tells why every argument was dropped.
            if (!explained.result && explained.result.reason() != morvane::NoResult::NothingSurvives) {
                ASSERT_EQ(explained.report, morvane::Report{}) << utf8;
            } else if (!explained.result) {
                ASSERT_EQ(explained.report.kept, 0U) << utf8;
                ASSERT_GT(explained.report.dropped, 0U) << utf8;
            }
        }
    }
}

struct ExpectedNote {
    InputNote kind;
    std::size_t argument;
    std::string_view text;
    std::size_t count = 1;
};

struct NoteRow {
    const char* name;
    std::string_view input;
    Mode mode;
    std::size_t kept;
    std::size_t dropped;
    std::vector<ExpectedNote> notes;
    In in = In::Both;
};

TYPED_TEST(Explain, Report)
{
    const Mode both = Mode::PathForm;
    const Mode trim = Mode::TrimOnly;
    static const NoteRow rows[] = {
        // Losing only empty arguments, or nothing, is no news.
        {"none-plain", "shop?q=shoes&sort=", both, 1, 1, {}},
        {"none-empty", "", both, 0, 0, {}},
        {"none-spaceInside", "shop?q=red shoes", both, 1, 0, {}},
        {"none-onlyQuestion", "page?", both, 0, 0, {}},
        {"none-onlyQuestionTrimmed", "page?", trim, 1, 0, {}},
        // Line breaks at the end, however many, are one ending; each is counted.
        {"end-lf", "shop?q=shoes&sort=\n", both, 2, 0, {{InputNote::LineBreaksAtEnd, 2, "\n"}}},
        {"end-crlf", "shop?q=shoes\r\n", both, 1, 0, {{InputNote::LineBreaksAtEnd, 1, "\r\n"}}},
        {"end-blankLines", "shop?q=shoes\n\n", both, 1, 0, {{InputNote::LineBreaksAtEnd, 1, "\n\n", 2}}},
        {"end-lineSeparator",
         "shop?q=shoes\u2028",
         both,
         1,
         0,
         {{InputNote::LineBreaksAtEnd, 1, "\u2028"}},
         In::Utf16},
        {"end-lineSeparatorBytes", "shop?q=shoes\u2028", both, 1, 0, {}, In::Bytes},
        {"end-lostBehindQuestion", "p?a=1&b=2?c\n", both, 2, 0, {{InputNote::QueryEndsEarly, 2, "?c\n"}}},
        // Text after a line break is a second line; a lone CR breaks no line.
        {"lines-two",
         "p?a=1\nq?b=2",
         trim,
         1,
         0,
         {{InputNote::SeveralLines, 0, "\n", 2}, {InputNote::FirstCutShort, 1, "?b=2"}}},
        {"lines-three", "p?a=1\nq\r\nr", trim, 1, 0, {{InputNote::SeveralLines, 0, "\n", 3}}},
        {"lines-leadingBreak", "\np?a=1", both, 1, 0, {{InputNote::SeveralLines, 0, "\n", 2}}},
        {"lines-loneCr", "p?a=1\rq", trim, 1, 0, {}},
        {"lines-loneCrAtEnd", "p?a=1\r", trim, 1, 0, {}},
        {"lines-paragraphSeparator",
         "p?a=1\u2029q",
         trim,
         1,
         0,
         {{InputNote::SeveralLines, 0, "\u2029", 2}},
         In::Utf16},
        {"lines-paragraphSeparatorBytes", "p?a=1\u2029q", trim, 1, 0, {}, In::Bytes},
        // A unit that shares the separators' byte is not one; the first separator found is.
        {"lines-lineSeparatorBehindSpace",
         "p?a= \u2020\u2028q\u2029r",
         trim,
         1,
         0,
         {{InputNote::SeveralLines, 0, "\u2028", 3}},
         In::Utf16},
        // Spaces and tabs at either end, told apart and counted.
        {"blank-end", "shop?q=shoes ", both, 1, 0, {{InputNote::SpacesAtEnd, 1, " "}}},
        {"blank-endTwo", "shop?q=shoes  ", both, 1, 0, {{InputNote::SpacesAtEnd, 1, "  ", 2}}},
        {"blank-endTab", "shop?q=shoes\t", both, 1, 0, {{InputNote::TabsAtEnd, 1, "\t"}}},
        {"blank-endMixed", "shop?q=shoes \t", both, 1, 0, {{InputNote::SpacesAndTabsAtEnd, 1, " \t", 2}}},
        {"blank-start", " shop?q=shoes", both, 1, 0, {{InputNote::SpacesAtStart, 0, " "}}},
        {"blank-startTabs", "\t\tshop?q=1", both, 1, 0, {{InputNote::TabsAtStart, 0, "\t\t", 2}}},
        {"blank-startMixed", "\t shop?q=1", both, 1, 0, {{InputNote::SpacesAndTabsAtStart, 0, "\t ", 2}}},
        {"blank-both",
         "  p?a=1 ",
         both,
         1,
         0,
         {{InputNote::SpacesAtStart, 0, "  ", 2}, {InputNote::SpacesAtEnd, 1, " "}}},
        {"blank-thenBreak", "shop?q=shoes \n", both, 1, 0, {{InputNote::LineBreaksAtEnd, 1, "\n"}}},
        {"blank-lostBehindEquals", "p?a=x=y ", both, 1, 0, {{InputNote::LostAfterEquals, 1, "=y "}}},
        {"blank-lostBehindCut", "p?a=1?x ", trim, 1, 0, {{InputNote::FirstCutShort, 1, "?x "}}},
        // A second "?" in the first argument cuts it short in either mode;
        // in path form, a "?" in a kept later argument ends the query.
        {"question-first",
         "login?next=/cart?id=5&ref=",
         trim,
         1,
         1,
         {{InputNote::FirstCutShort, 1, "?id=5"}}},
        {"question-firstDecides", "p?a=?x=1&b=2", trim, 1, 1, {{InputNote::FirstCutShort, 1, "?x=1"}}},
        {"question-later", "page?a=1&b=2?c=3&d=4", both, 2, 0, {{InputNote::QueryEndsEarly, 2, "?c=3&d=4"}}},
        {"question-laterTrimmed", "page?a=1&b=2?c=3&d=4", trim, 3, 0, {}},
        {"question-inDropped", "page?a=1&b=2?c=", both, 1, 1, {{InputNote::ValueEndsInEquals, 2, "b=2?c="}}},
        {"question-emptyFirstPair", "p?a=&?x&b=1", both, 0, 1, {{InputNote::QueryEndsEarly, 2, "?x&b=1"}}},
        // In path form a value ends at its second "="; each loss is counted.
        {"equals-one", "p?a=1&b=&c=x=y", both, 2, 1, {{InputNote::LostAfterEquals, 3, "=y"}}},
        {"equals-three",
         "p?a=x=y&b=1=2=3&c=d=",
         both,
         2,
         1,
         {{InputNote::ValueEndsInEquals, 3, "c=d="}, {InputNote::LostAfterEquals, 1, "=y", 2}}},
        {"equals-trimOnly", "p?a=x=y", trim, 1, 0, {}},
        // A fragment stays inside the argument that holds it, quoted as far as it survives.
        {"fragment-carried", "p?a=1&b=2#top", both, 2, 0, {{InputNote::FragmentCarried, 2, "#top"}}},
        {"fragment-keepsEmpty", "p?a=1&b=#top", trim, 2, 0, {{InputNote::FragmentKeepsEmpty, 2, "#top"}}},
        {"fragment-keepsEmptyPath", "p?a=1&b=#top", both, 2, 0, {{InputNote::FragmentKeepsEmpty, 2, "#top"}}},
        {"fragment-dropped", "p?a=1&b=2#x=", both, 1, 1, {{InputNote::FragmentDropped, 2, "#x="}}},
        {"fragment-beforeLaterQuestion",
         "p?a=1&b=2#sec?x=1",
         both,
         2,
         0,
         {{InputNote::FragmentCarried, 2, "#sec"}, {InputNote::QueryEndsEarly, 2, "?x=1"}}},
        {"fragment-beforeLaterQuestionTrimmed",
         "p?a=1&b=2#sec?x=1",
         trim,
         2,
         0,
         {{InputNote::FragmentCarried, 2, "#sec?x=1"}}},
        {"fragment-beforeEquals",
         "p?a=1&c=x#t=y",
         both,
         2,
         0,
         {{InputNote::FragmentCarried, 2, "#t"}, {InputNote::LostAfterEquals, 2, "=y"}}},
        // A fragment in text that is left out anyway is told once, as part of it.
        {"fragment-lostBehindQuestion", "p?a=1?x#y", trim, 1, 0, {{InputNote::FirstCutShort, 1, "?x#y"}}},
        {"fragment-lostBehindEquals",
         "p?a=1&c=x=y#top",
         both,
         2,
         0,
         {{InputNote::LostAfterEquals, 2, "=y#top"}}},
        {"fragment-behindEqualsTrimmed",
         "p?a=1&c=x=y#top",
         trim,
         2,
         0,
         {{InputNote::FragmentCarried, 2, "#top"}}},
        {"fragment-lostBehindLaterQuestion",
         "p?a=1&b=2?c#d",
         both,
         2,
         0,
         {{InputNote::QueryEndsEarly, 2, "?c#d"}}},
        // A value that ends in "=" is dropped with its argument; one note counts them all.
        {"value-padding",
         "https://ex.com/cb?token=YWJjZA==&utm_source=&id=7",
         both,
         1,
         2,
         {{InputNote::ValueEndsInEquals, 1, "token=YWJjZA=="}}},
        {"value-twice", "p?a=b=&c=1&d===", trim, 1, 2, {{InputNote::ValueEndsInEquals, 1, "a=b=", 2}}},
        {"value-emptyKey", "p?==&c=1", both, 1, 1, {{InputNote::ValueEndsInEquals, 1, "=="}}},
        {"value-emptyOnly", "p?a=&b=&c=1", both, 1, 2, {}},
        {"value-firstCut",
         "p?a=b=?x&c=1",
         trim,
         1,
         1,
         {{InputNote::ValueEndsInEquals, 1, "a=b="}, {InputNote::FirstCutShort, 1, "?x"}}},
        {"value-fragmentTells", "p?a=1#x=&c=1", both, 1, 1, {{InputNote::FragmentDropped, 1, "#x="}}},
        {"value-leftOutAnyway", "p?a=1&b=2?c&d=e=", both, 2, 1, {{InputNote::QueryEndsEarly, 2, "?c&d=e="}}},
        {"value-nothingLeft", "p?a=1#x=", both, 0, 1, {{InputNote::FragmentDropped, 1, "#x="}}},
        {"value-nothingLeftPadding",
         "p?t=YQ==&u=",
         trim,
         0,
         2,
         {{InputNote::ValueEndsInEquals, 1, "t=YQ=="}}},
        // In path form an escape the rows rewrite stays as it is in lower case, told where the upper
        // case would be rewritten: "%5B" stays in a value, "%20" has no letter.
        {"lower-value", "p?a=%2fb&c=%5bx", both, 2, 0, {{InputNote::LowerCaseEscape, 1, "%2f"}}},
        {"lower-key", "p?k%5b%5d=1&x%2f=2", both, 2, 0, {{InputNote::LowerCaseEscape, 1, "%5b", 3}}},
        {"lower-mixedCase", "p?a=%2F%2f", both, 1, 0, {{InputNote::LowerCaseEscape, 1, "%2f"}}},
        {"lower-upperOnly", "p?k%5B%5D=%2F%20&v=%5B%5b%20", both, 2, 0, {}},
        {"lower-trimOnly", "p?a=%2fb", trim, 1, 0, {}},
        {"lower-leftOut", "p?a=1&b=2?c=%2f", both, 2, 0, {{InputNote::QueryEndsEarly, 2, "?c=%2f"}}},
        // A "#" in front of the "?": the query read lies inside the fragment.
        {"fragment-beforeQuery", "p#frag?a=1&b=", both, 1, 1, {{InputNote::QueryInFragment, 0, "#frag"}}},
        {"fragment-hashRouted",
         "https://app.example/#/search?q=x&page=",
         both,
         1,
         1,
         {{InputNote::QueryInFragment, 0, "#/search"}}},
        // A note that explains the counts comes first, whatever stands before it.
        {"order-keepsEmptyFirst",
         "p?a=x=y&b=#top",
         both,
         2,
         0,
         {{InputNote::FragmentKeepsEmpty, 2, "#top"}, {InputNote::LostAfterEquals, 1, "=y"}}},
        {"order-blankKeepsEmpty",
         " p?a=1&b= ",
         trim,
         2,
         0,
         {{InputNote::SpacesAtEnd, 2, " "}, {InputNote::SpacesAtStart, 0, " "}}},
        {"order-cutDecides",
         "p?x=1#f?y=",
         trim,
         1,
         0,
         {{InputNote::FirstCutShort, 1, "?y="}, {InputNote::FragmentCarried, 1, "#f"}}},
        {"order-queryEndsBeforeMore",
         "p?a=1#f&b=2?c&d=4",
         both,
         2,
         0,
         {{InputNote::QueryEndsEarly, 2, "?c&d=4"}, {InputNote::FragmentCarried, 1, "#f"}}},
    };
    for (const NoteRow& row : rows) {
        if (!Holds<TypeParam>(row.in)) {
            continue;
        }
        SCOPED_TRACE(std::string(row.name) + ": " + std::string(row.input));
        const auto input = this->U(row.input);
        const typename TestFixture::View view(input);
        const morvane::Report report = morvane::Explain(view, row.mode).report;
        EXPECT_EQ(report.kept, row.kept);
        EXPECT_EQ(report.dropped, row.dropped);
        ASSERT_EQ(report.notes.size(), row.notes.size()) << ::testing::PrintToString(report.notes);
        for (std::size_t i = 0; i < row.notes.size(); ++i) {
            const morvane::Note& note = report.notes[i];
            EXPECT_EQ(note.kind, row.notes[i].kind) << "note " << i;
            EXPECT_EQ(note.where.argument, row.notes[i].argument) << "note " << i;
            EXPECT_EQ(At(view, note.where), this->U(row.notes[i].text)) << "note " << i;
            EXPECT_EQ(note.count, row.notes[i].count) << "note " << i;
        }
    }
}

// The notes that explain why the counts differ from what the input seems to
// hold are counted, and stand first.
TYPED_TEST(Explain, NotesThatExplainTheCounts)
{
    struct Row {
        std::string_view input;
        Mode mode;
        std::size_t explaining;
    };
    static const Row rows[] = {
        {"p?a=1&b=#top", Mode::PathForm, 1},   {"p?a=1&b=2#x=", Mode::TrimOnly, 1},
        {"p?a=1&b= ", Mode::TrimOnly, 1},      {"p?a=1&b=\n", Mode::PathForm, 1},
        {"p?a=?x=1&b=2", Mode::TrimOnly, 1},   {"p?a=1&b=2?c&d=4", Mode::PathForm, 1},
        {"p?a=x=y&b=#top", Mode::PathForm, 1}, {"p?a=1&b=2#top", Mode::PathForm, 0},
        {"p?a=1?x", Mode::TrimOnly, 0},        {"p?a=1 ", Mode::TrimOnly, 0},
        {"p?a=1&b=2?c", Mode::PathForm, 0},    {" p?a=1", Mode::TrimOnly, 0},
        {"p?t=YQ==&a=1", Mode::TrimOnly, 1},   {"p?a=%2f", Mode::PathForm, 0},
    };
    for (const Row& row : rows) {
        const auto input = this->U(row.input);
        const auto notes = morvane::Explain(typename TestFixture::View(input), row.mode).report.notes;
        const auto firstOther = std::find_if(notes.begin(), notes.end(),
                                             [](const morvane::Note& note) { return !note.explainsCounts; });
        EXPECT_EQ(static_cast<std::size_t>(firstOther - notes.begin()), row.explaining) << row.input;
        EXPECT_TRUE(std::none_of(firstOther, notes.end(), [](const morvane::Note& note) {
            return note.explainsCounts;
        })) << row.input;
    }
}

// A dropped argument whose value is not empty is counted apart, and the
// summary tells both counts.
TYPED_TEST(Explain, CountsDropsWithAValueApart)
{
    struct Row {
        std::string_view input;
        Mode mode;
        std::size_t dropped;
        std::size_t withValue;
        std::string_view summary;
    };
    static const Row rows[] = {
        {"https://ex.com/cb?token=YWJjZA==&utm_source=&id=7", Mode::TrimOnly, 2, 1,
         "Dropped 2 (1 with a value); kept 1."},
        {"p?a=b=&c=1&d===", Mode::PathForm, 2, 2, "Dropped 2 with a value; kept 1."},
        {"p?a=1#x=&b=2", Mode::PathForm, 1, 1, "Dropped 1 with a value; kept 1."},
        {"p?a=&b=&c=1", Mode::PathForm, 2, 0, "Dropped 2 empty arguments; kept 1."},
        {"p?=&c=1", Mode::TrimOnly, 1, 0, "Dropped 1 empty argument; kept 1."},
        {"p?a=?x=&c=1", Mode::TrimOnly, 1, 0, "Dropped 1 empty argument; kept 1."},
        {"p?a=1&b=2?c&d=e=", Mode::PathForm, 1, 1, "Dropped 1 with a value; kept 2."},
        {"p?a=1", Mode::PathForm, 0, 0, "No empty argument dropped; kept 1."},
    };
    for (const Row& row : rows) {
        const auto input = this->U(row.input);
        const morvane::Report report = morvane::Explain(typename TestFixture::View(input), row.mode).report;
        EXPECT_EQ(report.dropped, row.dropped) << row.input;
        EXPECT_EQ(report.droppedWithValue, row.withValue) << row.input;
        EXPECT_EQ(morvane::Summarize(report), row.summary) << row.input;
    }
}

// Over a query many windows long, as the walk decides whole windows of
// arguments at once, each argument is still counted and looked at: the
// counts are those of the arguments split here one by one.
TYPED_TEST(Explain, CountsHoldOverLongQueries)
{
    // Longer than two windows: the one between its two "=" holds neither "=" nor "&".
    static const std::string kSpanning = "v=" + std::string(140, 'x') + "=";
    static const std::string_view kArguments[] = {
        "k=v",    "k=",       "key=v=", "k=v=w",
        "k%2f=1", "a=%2F%5b", "x=y==",  "long_key_name=some_longer_value_here",
        "==",     kSpanning};
    std::mt19937 random(24);
    for (int round = 0; round < 200; ++round) {
        std::string utf8 = "https://example.com/p?first=1";
        std::size_t kept = 1;
        std::size_t dropped = 0;
        std::size_t withValue = 0;
        std::size_t lost = 0;
        std::size_t lower = 0;
        for (auto count = random() % 300; count > 0; --count) {
            const std::string_view argument = kArguments[random() % std::size(kArguments)];
            utf8 += "&";
            utf8 += argument;
            const auto equals = static_cast<std::size_t>(std::count(argument.begin(), argument.end(), '='));
            if (argument.ends_with('=')) {
                ++dropped;
                withValue += equals >= 2 ? 1 : 0;
            } else {
                ++kept;
                lost += equals >= 2 ? 1 : 0;
                lower += argument.find("%2f") != std::string_view::npos ? 1 : 0;
            }
        }
        SCOPED_TRACE(utf8);
        const auto input = this->U(utf8);
        for (const Mode mode : {Mode::TrimOnly, Mode::PathForm}) {
            const morvane::Report report = morvane::Explain(typename TestFixture::View(input), mode).report;
            EXPECT_EQ(report.kept, kept);
            EXPECT_EQ(report.dropped, dropped);
            EXPECT_EQ(report.droppedWithValue, withValue);
            std::size_t lostNoted = 0;
            std::size_t lowerNoted = 0;
            std::size_t withValueNoted = 0;
            for (const morvane::Note& note : report.notes) {
                lostNoted += note.kind == InputNote::LostAfterEquals ? note.count : 0;
                lowerNoted += note.kind == InputNote::LowerCaseEscape ? note.count : 0;
                withValueNoted += note.kind == InputNote::ValueEndsInEquals ? note.count : 0;
            }
            EXPECT_EQ(withValueNoted, withValue);
            EXPECT_EQ(lostNoted, mode == Mode::PathForm ? lost : 0);
            EXPECT_EQ(lowerNoted, mode == Mode::PathForm ? lower : 0);
        }
    }
}

// Behind the first argument the trimming loop marks what the notes look for,
// a window at a time: a fragment, a line break, or a unit that is only a
// place to look is found at any unit of any window, behind any other, and
// where its argument ends windows later or ends the input.
TYPED_TEST(Explain, NotesHoldInAnyWindow)
{
    // In the argument the text is placed in.
    constexpr std::size_t kPlaced = std::string_view::npos;
    // Each argument but those placed is "a=1", 16 of them to a window.
    constexpr std::size_t kArguments = 60;
    // A text and the argument it stands for.
    using Placed = std::pair<std::size_t, std::string_view>;
    struct Row {
        const char* name;
        std::vector<Placed> placed; // argument kPlaced: each of kSwept in turn
        std::size_t dropped;
        std::vector<ExpectedNote> notes;
        In in = In::Both;
        std::vector<Mode> modes = {Mode::TrimOnly, Mode::PathForm};
    };
    // What only the path form notes.
    const std::vector<Mode> kPath = {Mode::PathForm};
    static const std::string kLong = "b=#" + std::string(150, 'x');
    static const std::string kLongFragment = kLong.substr(2);
    // A first argument of several windows, with and without a line break.
    static const std::string kLongFirst = "a=" + std::string(300, 'x');
    static const std::string kLongFirstBroken = kLongFirst + "\ny";
    // First arguments that, behind the address, hold a mark at the first window's last unit, or at the next
    // window's first.
    static const std::string kBreakAt63 = "a=" + std::string(39, 'x') + "\ny";
    static const std::string kBreakAt64 = "a=" + std::string(40, 'x') + "\ny";
    static const std::string kFragmentAt64 = "a=" + std::string(40, 'x') + "#f";
    static const Row rows[] = {
        // One text, placed in turn in each argument of a window and in the last ones.
        {"fragment", {{kPlaced, "b=2#top"}}, 0, {{InputNote::FragmentCarried, kPlaced, "#top"}}},
        {"fragmentKeepsEmpty", {{kPlaced, "b=#top"}}, 0, {{InputNote::FragmentKeepsEmpty, kPlaced, "#top"}}},
        {"fragmentDropped", {{kPlaced, "b=2#x="}}, 1, {{InputNote::FragmentDropped, kPlaced, "#x="}}},
        {"fragmentLong", {{kPlaced, kLong}}, 0, {{InputNote::FragmentKeepsEmpty, kPlaced, kLongFragment}}},
        {"lineFeed", {{kPlaced, "b=x\ny"}}, 0, {{InputNote::SeveralLines, 0, "\n", 2}}},
        {"crlf", {{kPlaced, "b=x\r\ny"}}, 0, {{InputNote::SeveralLines, 0, "\r\n", 2}}},
        {"lineSeparator",
         {{kPlaced, "b=x\u2028y"}},
         0,
         {{InputNote::SeveralLines, 0, "\u2028", 2}},
         In::Utf16},
        {"separatorBytes", {{kPlaced, "b=x\u2029y"}}, 0, {}, In::Bytes},
        {"placeOnly", {{kPlaced, "b=\u2020\u00ff\u4e00"}}, 0, {}},
        // Several, at fixed arguments: each kind is found first where it first stands.
        {"fragmentBehindLineFeed",
         {{3, "b=x\ny"}, {40, "c=1#f"}},
         0,
         {{InputNote::SeveralLines, 0, "\n", 2}, {InputNote::FragmentCarried, 40, "#f"}}},
        {"lineFeedBehindFragment",
         {{5, "c=1#f"}, {50, "b=x\ny"}},
         0,
         {{InputNote::FragmentCarried, 5, "#f"}, {InputNote::SeveralLines, 0, "\n", 2}}},
        {"secondLineFeed",
         {{3, "b=x\ny"}, {20, "b=x\ny"}, {45, "c=1#f"}},
         0,
         {{InputNote::SeveralLines, 0, "\n", 3}, {InputNote::FragmentCarried, 45, "#f"}}},
        {"secondFragment",
         {{4, "c=1#f"}, {30, "c=1#g"}, {50, "b=x\ny"}},
         0,
         {{InputNote::FragmentCarried, 4, "#f"}, {InputNote::SeveralLines, 0, "\n", 2}}},
        {"separatorBehindPlace",
         {{4, "b=\u2020"}, {30, "b=x\u2029y"}, {50, "c=#f"}},
         0,
         {{InputNote::FragmentKeepsEmpty, 50, "#f"}, {InputNote::SeveralLines, 0, "\u2029", 2}},
         In::Utf16},
        {"fragmentBehindPlaces",
         {{4, "b=\u4e00"}, {5, "b=\u00ff"}, {33, "c=1#f"}},
         0,
         {{InputNote::FragmentCarried, 33, "#f"}}},
        {"inFirstThenLater",
         {{1, "a=x\ny"}, {40, "c=1#f"}},
         0,
         {{InputNote::SeveralLines, 0, "\n", 2}, {InputNote::FragmentCarried, 40, "#f"}}},
        {"longFirstThenLater",
         {{1, kLongFirstBroken}, {40, "c=1#f"}},
         0,
         {{InputNote::SeveralLines, 0, "\n", 2}, {InputNote::FragmentCarried, 40, "#f"}}},
        {"longFirstThenBreak",
         {{1, kLongFirst}, {20, "c=1#f"}, {40, "b=x\ny"}},
         0,
         {{InputNote::FragmentCarried, 20, "#f"}, {InputNote::SeveralLines, 0, "\n", 2}}},
        {"breakEndsFirstWindow",
         {{1, kBreakAt63}, {40, "c=1#f"}},
         0,
         {{InputNote::SeveralLines, 0, "\n", 2}, {InputNote::FragmentCarried, 40, "#f"}}},
        {"breakStartsSecondWindow",
         {{1, kBreakAt64}, {40, "c=1#f"}},
         0,
         {{InputNote::SeveralLines, 0, "\n", 2}, {InputNote::FragmentCarried, 40, "#f"}}},
        {"fragmentStartsSecondWindow",
         {{1, kFragmentAt64}, {40, "b=x\ny"}},
         0,
         {{InputNote::FragmentCarried, 1, "#f"}, {InputNote::SeveralLines, 0, "\n", 2}}},
        {"fragmentInFirst",
         {{1, "a=1#f"}, {40, "b=x\ny"}},
         0,
         {{InputNote::FragmentCarried, 1, "#f"}, {InputNote::SeveralLines, 0, "\n", 2}}},
        {"fragmentTakesTheValue",
         {{6, "t=x#y="}, {30, "u=v="}},
         2,
         {{InputNote::FragmentDropped, 6, "#y="}, {InputNote::ValueEndsInEquals, 30, "u=v="}}},
        {"breakAtEnd", {{kArguments, "b=1\n"}}, 0, {{InputNote::LineBreaksAtEnd, kArguments, "\n"}}},
        {"valueEndsInEquals", {{kPlaced, "u=v="}}, 1, {{InputNote::ValueEndsInEquals, kPlaced, "u=v="}}},
        {"secondValueEndsInEquals",
         {{7, "u=v="}, {8, "w=x="}, {40, "y=z="}},
         3,
         {{InputNote::ValueEndsInEquals, 7, "u=v=", 3}}},
        // What a pair holds that its path form leaves out or keeps as it is.
        {"lowerCaseValue",
         {{kPlaced, "c=%2f"}},
         0,
         {{InputNote::LowerCaseEscape, kPlaced, "%2f"}},
         In::Both,
         kPath},
        {"lowerCaseKey",
         {{kPlaced, "k%5bx=1"}},
         0,
         {{InputNote::LowerCaseEscape, kPlaced, "%5b"}},
         In::Both,
         kPath},
        {"lowerCaseAtEnd",
         {{kPlaced, "c=x%20%2f"}},
         0,
         {{InputNote::LowerCaseEscape, kPlaced, "%2f"}},
         In::Both,
         kPath},
        {"lowerCaseKept", {{kPlaced, "c=%5b%zf"}}, 0, {}, In::Both, kPath},
        {"lostAfterEquals",
         {{kPlaced, "c=x=y"}},
         0,
         {{InputNote::LostAfterEquals, kPlaced, "=y"}},
         In::Both,
         kPath},
        {"secondLowerCase",
         {{9, "c=%2f"}, {10, "d=x%2f"}, {45, "e=%2f%20"}},
         0,
         {{InputNote::LowerCaseEscape, 9, "%2f", 3}},
         In::Both,
         kPath},
    };
    // Each argument of one window, through the argument in front of the "&"
    // at its last unit, and the last ones.
    std::vector<std::size_t> swept;
    for (std::size_t argument = 3; argument <= 20; ++argument) {
        swept.push_back(argument);
    }
    swept.insert(swept.end(), {kArguments - 2, kArguments - 1, kArguments});
    for (const Row& row : rows) {
        if (!Holds<TypeParam>(row.in)) {
            continue;
        }
        const bool sweeps = row.placed.front().first == kPlaced;
        for (const std::size_t into : sweeps ? swept : std::vector<std::size_t>{kPlaced}) {
            // Argument 2 grows by `shift` units, so that every later one
            // starts at each unit of a window in turn.
            for (std::size_t shift = 0; shift < 4; ++shift) {
                std::string utf8 = "https://example.com/p?";
                for (std::size_t argument = 1; argument <= kArguments; ++argument) {
                    const auto placed =
                        std::find_if(row.placed.begin(), row.placed.end(), [&](const Placed& at) {
                            return (at.first == kPlaced ? into : at.first) == argument;
                        });
                    utf8 += argument > 1 ? "&" : "";
                    utf8 += placed != row.placed.end() ? placed->second : "a=1";
                    utf8 += argument == 2 ? std::string(shift, 'x') : "";
                }
                const auto input = this->U(utf8);
                const typename TestFixture::View view(input);
                for (const Mode mode : row.modes) {
                    SCOPED_TRACE(std::string(row.name) + ", in argument " + std::to_string(into) +
                                 ", shifted " + std::to_string(shift) +
                                 (mode == Mode::PathForm ? ", path form" : ", trim-only"));
                    const morvane::Report report = morvane::Explain(view, mode).report;
                    EXPECT_EQ(report.kept, kArguments - row.dropped);
                    EXPECT_EQ(report.dropped, row.dropped);
                    ASSERT_EQ(report.notes.size(), row.notes.size())
                        << ::testing::PrintToString(report.notes);
                    for (std::size_t i = 0; i < row.notes.size(); ++i) {
                        const morvane::Note& note = report.notes[i];
                        const std::size_t argument = row.notes[i].argument;
                        EXPECT_EQ(note.kind, row.notes[i].kind) << "note " << i;
                        EXPECT_EQ(note.where.argument, argument == kPlaced ? into : argument) << "note " << i;
                        EXPECT_EQ(At(view, note.where), this->U(row.notes[i].text)) << "note " << i;
                        EXPECT_EQ(note.count, row.notes[i].count) << "note " << i;
                    }
                }
            }
        }
    }
}

struct SentenceRow {
    const char* name;
    std::string_view input;
    std::string_view sentence;
};

// The sentences as a user reads them: the argument named, its text quoted.
TYPED_TEST(Explain, FailureSentencesNameTheArgument)
{
    static const SentenceRow rows[] = {
        {"flag", "page?a=1&flag", R"(Argument 2 ("flag") has no "=", so it has no path form.)"},
        {"adjacentAmps", "page?a=1&&b=2", R"(Argument 2 is empty (as in "&&"), so it has no path form.)"},
        {"trailingAmp", "page?a=1&", R"(The empty argument after the last "&" has no path form.)"},
        {"emptyFirst", "page?&a=1", R"(The empty argument between "?" and "&" has no path form.)"},
        {"emptyBeforeQuestion", "page?a=1&?b=2",
         R"(Argument 2 is empty before its "?", so it has no path form.)"},
        // Nothing left: told by whether every value was empty, not by what the input holds.
        {"nothingLeft", "page?a=", "Every argument has an empty value, so none is left."},
        {"nothingLeftCut", "page?a=?x=1&b=", "Every argument has an empty value, so none is left."},
        {"nothingLeftFragment", "p?a=1#x=", R"(Every argument ends in "=", so none is left.)"},
        {"nothingLeftPadding", "p?t=YQ==&u=", R"(Every argument ends in "=", so none is left.)"},
        {"emptyFirstBeforeQuestion", "page??x&a=1",
         R"(Argument 1 is empty before its "?", so it has no path form.)"},
        {"emptyLastBeforeQuestion", "page?a=1&?",
         R"(Argument 2 is empty before its "?", so it has no path form.)"},
        // A long argument is cut without splitting a character; breaks show as escapes.
        {"long", "p?a=1&abcdefghijklmnopqrstuvwxyz",
         R"(Argument 2 ("abcdefghijklmnopqrst...") has no "=", so it has no path form.)"},
        {"longAstral", "p?a=1&abcdefghijklmnopqrs😀",
         R"(Argument 2 ("abcdefghijklmnopqrs...") has no "=", so it has no path form.)"},
        {"lineBreak", "p?a=1&x\ny", R"(Argument 2 ("x\ny") has no "=", so it has no path form.)"},
    };
    for (const SentenceRow& row : rows) {
        SCOPED_TRACE(std::string(row.name) + ": " + std::string(row.input));
        const auto input = this->U(row.input);
        const auto explained = morvane::Explain(typename TestFixture::View(input), Mode::PathForm);
        ASSERT_FALSE(explained.result);
        EXPECT_EQ(
            WithoutIsolates(morvane::Describe(explained.result.error(), typename TestFixture::View(input))),
            this->U(row.sentence));
    }
}

// Text from the input cannot change what a sentence says: what could hide or
// reorder the words around it is shown by its number.
TYPED_TEST(Explain, QuotesShowHiddenCharactersAsEscapes)
{
    static const SentenceRow rows[] = {
        {"rightToLeftOverride", "https://e.example/p?a=1&\u202Eflag", R"(\u202Eflag)"},
        {"embeddings", "p?a=1&\u202A\u202B\u202Cx\u202D", R"(\u202A\u202B\u202Cx\u202D)"},
        {"isolates", "p?a=1&\u2066\u2067\u2068x\u2069", R"(\u2066\u2067\u2068x\u2069)"},
        {"marks", "p?a=1&\u200E\u200F\u061C", R"(\u200E\u200F\u061C)"},
        {"c1", "p?a=1&\u0085x\u009B", R"(\u0085x\u009B)"},
        {"separators", "p?a=1&x\u2028y\u2029", R"(x\u2028y\u2029)"},
        {"ascii", "p?a=1&\x1B[31m\x7F\t\r", R"(\x1B[31m\x7F\t\r)"},
        // Letters of any script stay as they are.
        {"letters", "p?a=1&café😀אב", "café😀אב"},
    };
    for (const SentenceRow& row : rows) {
        SCOPED_TRACE(row.name);
        const auto input = this->U(row.input);
        const auto explained = morvane::Explain(typename TestFixture::View(input), Mode::PathForm);
        ASSERT_EQ(explained.result, morvane::NoResult::ArgumentWithoutEquals);
        const std::string sentence =
            "Argument 2 (\"" + std::string(row.sentence) + "\") has no \"=\", so it has no path form.";
        EXPECT_EQ(
            WithoutIsolates(morvane::Describe(explained.result.error(), typename TestFixture::View(input))),
            this->U(sentence));
    }
    // A result stays exact: only what is told changes.
    const auto input = this->U("p?a=\u202E1&b=\u0085");
    EXPECT_EQ(morvane::Explain(typename TestFixture::View(input), Mode::PathForm).result,
              this->U("p//a/\u202E1/b/\u0085"));
}

// Each range of characters shown by number, at both of its ends and just
// outside them, in both code units: a range cut short at either end passes
// a character through raw.
TYPED_TEST(Explain, QuotesEscapeEachRangeToItsEnds)
{
    struct Row {
        std::string_view character; // in UTF-8
        std::string_view shown;
    };
    static const Row rows[] = {
        {std::string_view("\0", 1), R"(\x00)"},
        {"\x08", R"(\x08)"},
        {"\t", R"(\t)"},
        {"\n", R"(\n)"},
        {"\r", R"(\r)"},
        {"\x1F", R"(\x1F)"},
        {" ", " "},
        {"~", "~"},
        {"\x7F", R"(\x7F)"},
        // C1 controls.
        {"\u0080", R"(\u0080)"},
        {"\u009F", R"(\u009F)"},
        {"\u00A0", "\u00A0"},
        // The Arabic letter mark.
        {"\u061B", "\u061B"},
        {"\u061C", R"(\u061C)"},
        {"\u061D", "\u061D"},
        // The left-to-right and right-to-left marks.
        {"\u200D", "\u200D"},
        {"\u200E", R"(\u200E)"},
        {"\u200F", R"(\u200F)"},
        {"\u2010", "\u2010"},
        // The line and paragraph separators, then the embeddings and overrides.
        {"\u2027", "\u2027"},
        {"\u2028", R"(\u2028)"},
        {"\u2029", R"(\u2029)"},
        {"\u202A", R"(\u202A)"},
        {"\u202E", R"(\u202E)"},
        {"\u202F", "\u202F"},
        // The isolates.
        {"\u2065", "\u2065"},
        {"\u2066", R"(\u2066)"},
        {"\u2069", R"(\u2069)"},
        {"\u206A", "\u206A"},
        // Beside the surrogates, and the last character.
        {"\uD7FF", "\uD7FF"},
        {"\uE000", "\uE000"},
        {"\U0010FFFF", "\U0010FFFF"},
    };
    for (const Row& row : rows) {
        const std::string utf8 = "p?a=1&x" + std::string(row.character) + "y";
        SCOPED_TRACE(::testing::PrintToString(utf8));
        const auto input = this->U(utf8);
        const auto explained = morvane::Explain(typename TestFixture::View(input), Mode::PathForm);
        ASSERT_EQ(explained.result, morvane::NoResult::ArgumentWithoutEquals);
        EXPECT_EQ(
            WithoutIsolates(morvane::Describe(explained.result.error(), typename TestFixture::View(input))),
            this->U("Argument 2 (\"x" + std::string(row.shown) +
                    "y\") has no \"=\", so it has no path form."));
    }
}

// In bytes, each byte that is not part of UTF-8 is shown by its number.
TEST(ExplainBytes, QuotesShowBytesThatAreNotUtf8)
{
    static const SentenceRow rows[] = {
        {"invalid", "p?a=1&\xFF\xFEx", R"(\xFF\xFEx)"},
        {"loneContinuation", "p?a=1&\x85", R"(\x85)"},
        {"overlong", "p?a=1&\xC0\xAF", R"(\xC0\xAF)"},
        {"surrogate", "p?a=1&\xED\xA0\x80", R"(\xED\xA0\x80)"},
        {"lastSurrogate", "p?a=1&\xED\xBF\xBF", R"(\xED\xBF\xBF)"},
        {"beforeSurrogates", "p?a=1&\xED\x9F\xBF", "\xED\x9F\xBF"},
        {"overlongThree", "p?a=1&\xE0\x9F\xBF", R"(\xE0\x9F\xBF)"},
        {"leastThree", "p?a=1&\xE0\xA0\x80", "\xE0\xA0\x80"},
        {"overlongFour", "p?a=1&\xF0\x8F\xBF\xBF", R"(\xF0\x8F\xBF\xBF)"},
        {"leastFour", "p?a=1&\xF0\x90\x80\x80", "\xF0\x90\x80\x80"},
        {"lastLead", "p?a=1&\xF5\x80", R"(\xF5\x80)"},
        {"overlongLead", "p?a=1&\xC1\xBF", R"(\xC1\xBF)"},
        {"beyondUnicode", "p?a=1&\xF4\x90\x80\x80", R"(\xF4\x90\x80\x80)"},
        {"cutShort", "p?a=1&x\xE2\x80", R"(x\xE2\x80)"},
        {"c1", "p?a=1&\xC2\x85", R"(\u0085)"},
        {"twoByteLetter", "p?a=1&\xC3\xA9", "\xC3\xA9"},
    };
    for (const SentenceRow& row : rows) {
        SCOPED_TRACE(row.name);
        const auto explained = morvane::Explain(row.input, Mode::PathForm);
        ASSERT_EQ(explained.result, morvane::NoResult::ArgumentWithoutEquals);
        EXPECT_EQ(morvane::Describe(explained.result.error(), row.input),
                  "Argument 2 (\"" + std::string(row.sentence) + "\") has no \"=\", so it has no path form.");
    }
}

// In UTF-16, the text of a window that lays out text of either direction,
// each quote is isolated, so that right-to-left text cannot pull the words
// around it into its own order.
TEST(ExplainUtf16, QuotesAreIsolated)
{
    const std::u16string input = u"p?a=1&\u05E9\u05DC\u05D5\u05DD";
    const auto explained = morvane::Explain(input, Mode::PathForm);
    ASSERT_FALSE(explained.result);
    EXPECT_EQ(morvane::Describe(explained.result.error(), input),
              u"Argument 2 (\"\u2068\u05E9\u05DC\u05D5\u05DD\u2069\") has no \"=\", so it has no path form.");
    // A surrogate on its own, at either end of either half, is shown by its number.
    struct Lone {
        char16_t unit;
        std::u16string_view shown;
    };
    static const Lone lones[] = {
        {u'\xD800', u"\\uD800"}, {u'\xDBFF', u"\\uDBFF"}, {u'\xDC00', u"\\uDC00"}, {u'\xDFFF', u"\\uDFFF"}};
    for (const Lone& each : lones) {
        const std::u16string lone = u"p?a=1&x" + std::u16string(1, each.unit) + u"y";
        EXPECT_EQ(morvane::Describe(morvane::Explain(lone, Mode::PathForm).result.error(), lone),
                  u"Argument 2 (\"\u2068x" + std::u16string(each.shown) +
                      u"y\u2069\") has no \"=\", so it has no path form.");
    }
    const std::u16string cut = u"p?a=1&b=2?\u05D0bcdefghijklmnopqrstuvwxyz";
    EXPECT_EQ(
        morvane::Describe(morvane::Explain(cut, Mode::PathForm).report.notes.at(0), cut),
        u"The \"?\" in argument 2 ends the query, leaving out \"\u2068?\u05D0bcdefghijklmnopqrs\u2069...\".");
}

TYPED_TEST(Explain, NoteSentences)
{
    struct Row {
        const char* name;
        std::string_view input;
        InputNote kind;
        std::string_view sentence;
    };
    static const Row rows[] = {
        {"lines", "p?a=1\nq", InputNote::SeveralLines, "The input has 2 lines; they count as one address."},
        {"lineBreak", "p?a=1\n", InputNote::LineBreaksAtEnd,
         "The line break at the end is part of the last argument."},
        {"lineBreaks", "p?a=1\n\n", InputNote::LineBreaksAtEnd,
         "The 2 line breaks at the end are part of the last argument."},
        {"spaceAtStart", " p?a=1", InputNote::SpacesAtStart,
         "The space at the start is part of the address."},
        {"tabsAtStart", "\t\tp?a=1", InputNote::TabsAtStart,
         "The 2 tabs at the start are part of the address."},
        {"mixedAtStart", " \tp?a=1", InputNote::SpacesAndTabsAtStart,
         "The 2 spaces and tabs at the start are part of the address."},
        {"space", "p?a=1 ", InputNote::SpacesAtEnd, "The space at the end is part of the last argument."},
        {"spaces", "p?a=1  ", InputNote::SpacesAtEnd,
         "The 2 spaces at the end are part of the last argument."},
        {"tab", "p?a=1\t", InputNote::TabsAtEnd, "The tab at the end is part of the last argument."},
        {"mixed", "p?a=1 \t\t", InputNote::SpacesAndTabsAtEnd,
         "The 3 spaces and tabs at the end are part of the last argument."},
        {"queryInFragment", "https://app.example/#/search?q=x&page=", InputNote::QueryInFragment,
         R"(The query is inside a fragment: "#/search" comes before its "?".)"},
        {"cutShort", "login?next=/cart?id=5&ref=", InputNote::FirstCutShort,
         R"(Argument 1 loses "?id=5" behind a second "?".)"},
        {"queryEnds", "p?a=1&b=2?c=3&d=4", InputNote::QueryEndsEarly,
         R"(The "?" in argument 2 ends the query, leaving out "?c=3&d=4".)"},
        {"equals", "p?a=1&c=x=y", InputNote::LostAfterEquals,
         R"(Argument 2 loses "=y" behind a second "=".)"},
        {"equalsTwice", "p?a=x=y&c=1=2", InputNote::LostAfterEquals,
         R"(Argument 1 loses "=y" behind a second "=" (1 more does).)"},
        {"carried", "p?a=1&b=2#sec?x=1", InputNote::FragmentCarried,
         R"(Argument 2 carries the fragment "#sec" along.)"},
        {"keepsEmpty", "p?a=1&b=#top", InputNote::FragmentKeepsEmpty,
         R"(Argument 2 is kept: "#top" hides its empty value.)"},
        {"dropped", "p?a=1&b=2#x=", InputNote::FragmentDropped,
         R"(Argument 2 is dropped: "#x=" ends in "=".)"},
        {"withValue", "https://ex.com/cb?token=YWJjZA==&utm_source=&id=7", InputNote::ValueEndsInEquals,
         R"("token=YWJjZA==" is dropped for its last "=".)"},
        {"withValues", "p?a=1&t=YQ==&u=x==&v=b=", InputNote::ValueEndsInEquals,
         R"("t=YQ==" is dropped for its last "=" (2 more are).)"},
        {"withValueTwice", "p?a=1&t=YQ==&u=x==", InputNote::ValueEndsInEquals,
         R"("t=YQ==" is dropped for its last "=" (1 more is).)"},
        {"lowerCase", "p?a=%2fb&c=%5bx", InputNote::LowerCaseEscape,
         R"(Argument 1 keeps "%2f" as it is: escapes are rewritten only in upper case.)"},
        {"lowerCaseTwice", "p?a=1&k%5d=%2f", InputNote::LowerCaseEscape,
         R"(Argument 2 keeps "%5d" as it is (1 more is): escapes are rewritten only in upper case.)"},
    };
    std::set<InputNote> covered;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + ": " + std::string(row.input));
        const auto input = this->U(row.input);
        const auto report = morvane::Explain(typename TestFixture::View(input), Mode::PathForm).report;
        const auto note = std::find_if(report.notes.begin(), report.notes.end(),
                                       [&](const morvane::Note& each) { return each.kind == row.kind; });
        ASSERT_NE(note, report.notes.end()) << ::testing::PrintToString(report.notes);
        covered.insert(row.kind);
        EXPECT_EQ(WithoutIsolates(morvane::Describe(*note, typename TestFixture::View(input))),
                  this->U(row.sentence));
    }
    EXPECT_EQ(covered.size(), std::size(morvane::kEveryInputNote)) << "a note kind without a sentence row";
}

// A failure's sentence is chosen by its exact case alone: a failure made from
// its reason alone, as the filter makes one for an input it has freed, names
// no argument and is true whatever the input held.
TEST(Describe, FailureSentencesComeFromTheCase)
{
    using morvane::Failure;
    using morvane::FailureKind;
    using morvane::NoResult;
    EXPECT_EQ(morvane::Describe(Failure{NoResult::NothingSurvives, {}}, std::string_view()),
              R"(Every argument ends in "=", so none is left.)");
    EXPECT_EQ(morvane::Describe(Failure{NoResult::NothingSurvives, {}, FailureKind::EveryValueEmpty}, ""),
              "Every argument has an empty value, so none is left.");
    // The same case in any input gives the same words.
    EXPECT_EQ(morvane::Describe(Failure{NoResult::EmptyArgument, {2, 0, 0}, FailureKind::EmptyBeforeQuestion},
                                std::string_view("&&")),
              R"(Argument 2 is empty before its "?", so it has no path form.)");
    EXPECT_EQ(morvane::Describe(Failure{NoResult::EmptyArgument, {2, 9, 0}}, std::string_view("page?a=1&")),
              "An argument is empty, so it has no path form.");
}

TEST(Describe, EveryReasonHasItsOwnSentence)
{
    std::set<std::string_view> seen;
    for (const morvane::NoResult reason : morvane::kEveryNoResult) {
        const std::string_view sentence = morvane::Describe(reason);
        EXPECT_TRUE(sentence.ends_with('.')) << sentence;
        EXPECT_TRUE(seen.insert(sentence).second) << sentence;
    }
}

// The summary names what it counts.
TEST(Describe, Summary)
{
    EXPECT_EQ(morvane::Summarize({2, 1, {}}), "Dropped 1 empty argument; kept 2.");
    EXPECT_EQ(morvane::Summarize({1, 3, {}}), "Dropped 3 empty arguments; kept 1.");
    EXPECT_EQ(morvane::Summarize({4, 0, {}}), "No empty argument dropped; kept 4.");
    EXPECT_EQ(morvane::Summarize({0, 0, {}}), "No empty argument dropped; kept none.");
    EXPECT_EQ(morvane::Summarize({1, 2, 1, {}}), "Dropped 2 (1 with a value); kept 1.");
    EXPECT_EQ(morvane::Summarize({3, 5, 2, {}}), "Dropped 5 (2 with a value); kept 3.");
    EXPECT_EQ(morvane::Summarize({0, 1, 1, {}}), "Dropped 1 with a value; kept none.");
}

} // namespace
