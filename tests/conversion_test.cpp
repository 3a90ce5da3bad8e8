#include "alphabet.h"
#include "code_units.h"
#include "printers.h"
#include "step_by_step.h"
#include "walk/internal.h"
#include <morvane/conversion.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

using morvane::NoResult;

// Every table is written in UTF-8 and run over both code units.
template <typename CharT>
class Conversion : public CodeUnitTest<CharT> {
};
TYPED_TEST_SUITE(Conversion, CodeUnits);

struct TrimRow {
    const char* name;
    std::string_view input;
    std::string_view trimmed;
    std::string_view addressPart = "page";
};

const TrimRow kTrimRows[] = {
    // Only the last character of an argument decides.
    {"1-dropsEmptyValue", "page?a=1&b=&c=3", "page?a=1&c=3"},
    {"1-firstDropped-noStrayAmp", "page?a=&b=2", "page?b=2"},
    {"1-secondEquals-dropped", "page?a=b=&c", "page?c"},
    {"1-encodedEquals-kept", "page?a%3D&b=1", "page?a%3D&b=1"},
    {"1-lineBreakAfterEquals-kept", "page?a=1&b=\n", "page?a=1&b=\n"},
    {"1-nothingEmpty", "page?a=1", "page?a=1"},
    // Empty arguments have no last character and survive.
    {"1-adjacentAmps", "page?a=1&&b=2", "page?a=1&&b=2"},
    {"1-onlyQuestion", "page?", "page?"},
    {"1-emptyFirst", "page?&a=1", "page?&a=1"},
    {"1-trailingAmp", "page?a=1&", "page?a=1&"},
    // A "?" counts only in the first segment; a second one cuts it short.
    {"1-secondQuestion-lost", "page?x?y&a=1", "page?x&a=1"},
    {"1-questionInLaterArg", "page?a=1&b=2?c=", "page?a=1"},
    {"1-twoLines-oneInput", "p?a=1\nq?b=2", "p?a=1\nq", "p"},
    // Non-ASCII and astral characters are ordinary text.
    {"1-nonAscii", "café?ü=1&ß=&😀=x", "café?ü=1&😀=x", "café"},
};

TYPED_TEST(Conversion, TrimEmptyArguments)
{
    for (const TrimRow& row : kTrimRows) {
        SCOPED_TRACE(std::string(row.name) + ": " + std::string(row.input));
        const auto result = morvane::TrimEmptyArguments(this->U(row.input));
        if (!result) {
            ADD_FAILURE() << "no result: " << morvane::Describe(result.reason());
            continue;
        }
        EXPECT_EQ(result.value().address(), this->U(row.trimmed));
        EXPECT_EQ(result.value().addressPart(), this->U(row.addressPart));
    }
}

struct NoResultRow {
    const char* name;
    std::string_view input;
    NoResult reason;
};

TYPED_TEST(Conversion, TrimEmptyArgumentsWithoutResult)
{
    static const NoResultRow rows[] = {
        {"1-empty", "", NoResult::EmptyInput},
        {"1-onlyEmptyValue", "page?a=", NoResult::NothingSurvives},
        {"1-allEmptyValues", "page?a=&b=&c=d=", NoResult::NothingSurvives},
        {"1-ampBeforeQuestion", "page&a=1?b=2", NoResult::NoQuestionMark},
        {"1-emptyFirstSegment", "&a=1", NoResult::NoQuestionMark},
        {"1-noQuery", "page", NoResult::NoQuestionMark},
    };
    for (const NoResultRow& row : rows) {
        SCOPED_TRACE(std::string(row.name) + ": " + std::string(row.input));
        const auto result = morvane::TrimEmptyArguments(this->U(row.input));
        if (result) {
            ADD_FAILURE() << "gave " << ::testing::PrintToString(result.value().address());
            continue;
        }
        EXPECT_EQ(result.reason(), row.reason);
    }
}

struct RewriteRow {
    const char* name;
    std::string_view trimmed;
    std::string_view path;
    std::string_view addressPart = "page";
};

TYPED_TEST(Conversion, RewriteToPathForm)
{
    static const RewriteRow rows[] = {
        {"2-typical", "page?a=1&c=x%20y", "page//a/1/c/x+y"},
        {"2-noPairs", "page?", "page//"},
        {"2-emptyKey", "page?=x", "page///x"},
        {"2-emptyValue", "page?a=", "page//a/"},
        {"2-secondEquals-lost", "page?a=b=c", "page//a/b"},
        {"2-secondQuestion-lost", "page?a=1&b=2?c", "page//a/1/b/2"},
        // Brackets leave keys, literal or escaped; matching is case-sensitive.
        {"2-literalBrackets", "page?f[x]=1", "page//f-x/1"},
        {"2-escapedBrackets", "page?f%5Bx%5D=1", "page//f-x/1"},
        {"2-lowerCaseEscapes-kept", "page?f%5bx%5d=1&g=%2f", "page//f%5bx%5d/1/g/%2f"},
        {"2-bracketsInValue-kept", "page?a=[x]", "page//a/[x]"},
        {"2-spaces", "page?v=%20%20", "page//v/++"},
        {"2-spelledOut", "page?q=a%2Fb&r=c%26d", "page//q/a-percent-2Fb/r/c-percent-26d"},
        {"2-spelledOutInKey", "page?a%2F=1", "page//a-percent-2F/1"},
        // Each replacement runs over the previous one's output, once.
        {"2-closeRemovalMakesEscape", "page?%5]D=1", "page///1"},
        {"2-closeRemovalMakesSlash", "page?%2]F=1", "page//-percent-2F/1"},
        {"2-closeEscapeRemovalMakesSlash", "page?%2%5DF=1", "page//-percent-2F/1"},
        {"2-closeEscapeRemovalsMakeSlash", "page?%2%5D%5DF=1", "page//-percent-2F/1"},
        {"2-closeEscapeRemovalMakesAmpersand", "page?%%5D26=1", "page//-percent-26/1"},
        {"2-closeEscapeRemoval-noRescan", "page?%5%5DD=1", "page//%5D/1"},
        {"2-arrayKeys-onePass", "page?f%5Bsize%5D=42&f%5Bc%5D%5B%5D=red", "page//f-size/42/f-c-/red"},
        {"2-spaceFirst", "page?v=%202F", "page//v/+2F"},
        {"2-noRescan", "page?v=%2F2F", "page//v/-percent-2F2F"},
        // Spelling out makes the path longer than the query; the room grows.
        {"2-manyEscapes-value", "page?v=%2F%2F%2F%2F%26%26%26%26",
         "page//v/-percent-2F-percent-2F-percent-2F-percent-2F"
         "-percent-26-percent-26-percent-26-percent-26"},
        {"2-manyEscapes-key", "page?%2F%26[%2F]%26=1",
         "page//-percent-2F-percent-26--percent-2F-percent-26/1"},
        {"2-addressPartUntouched", "a%2F[b]?x=%26", "a%2F[b]//x/-percent-26", "a%2F[b]"},
        {"2-nonAscii", "café?ü[x]=😀%20é", "café//ü-x/😀+é", "café"},
    };
    for (const RewriteRow& row : rows) {
        SCOPED_TRACE(std::string(row.name) + ": " + std::string(row.trimmed));
        const auto result = morvane::RewriteToPathForm(this->U(row.trimmed), this->U(row.addressPart));
        if (!result) {
            ADD_FAILURE() << "no result: " << morvane::Describe(result.reason());
            continue;
        }
        EXPECT_EQ(result.value(), this->U(row.path));
    }
}

TYPED_TEST(Conversion, RewriteToPathFormWithoutResult)
{
    static const NoResultRow rows[] = {
        {"2-flag", "page?a=1&flag", NoResult::ArgumentWithoutEquals},
        {"2-adjacentAmps", "page?a=1&&b=2", NoResult::EmptyArgument},
        {"2-emptyFirst", "page?&a=1", NoResult::EmptyArgument},
        {"2-trailingAmp", "page?a=1&", NoResult::EmptyArgument},
        // Not a trimmed address: refused instead of read past its end.
        {"2-empty", "", NoResult::EmptyInput},
        {"2-noQuestion", "page", NoResult::NoQuestionMark},
    };
    for (const NoResultRow& row : rows) {
        SCOPED_TRACE(std::string(row.name) + ": " + std::string(row.input));
        const auto result = morvane::RewriteToPathForm(this->U(row.input), this->U("page"));
        if (result) {
            ADD_FAILURE() << "gave " << ::testing::PrintToString(result.value());
            continue;
        }
        EXPECT_EQ(result.reason(), row.reason);
    }
}

TYPED_TEST(Conversion, HelpersSplitAndReplace)
{
    using Pieces = std::vector<typename TestFixture::Text>;
    const auto u = [](std::string_view s) { return TestFixture::U(s); };
    using View = typename TestFixture::View;
    using morvane::step_by_step::ReplaceAll;
    using morvane::step_by_step::SplitText;
    EXPECT_EQ(SplitText(View(u("")), TypeParam('&')), Pieces{});
    EXPECT_EQ(SplitText(View(u("abc")), TypeParam('&')), Pieces{u("abc")});
    EXPECT_EQ(SplitText(View(u("&a&&")), TypeParam('&')), (Pieces{u(""), u("a"), u(""), u("")}));
    EXPECT_EQ(ReplaceAll(View(u("aaa")), View(u("aa")), View(u("b"))), u("ba"));
    EXPECT_EQ(ReplaceAll(View(u("%2F")), View(u("%2F")), View(u("%2F%2F"))), u("%2F%2F"));
    EXPECT_EQ(ReplaceAll(View(u("")), View(u("a")), View(u("b"))), u(""));
    EXPECT_EQ(ReplaceAll(View(u("ab")), View(u("")), View(u("x"))), u("ab"));
}

TYPED_TEST(Conversion, EncodeBrackets)
{
    EXPECT_EQ(morvane::EncodeBrackets(this->U("")), this->U(""));
    EXPECT_EQ(morvane::EncodeBrackets(this->U("f[x]=[]é😀")), this->U("f%5Bx%5D=%5B%5Dé😀"));
    // Lengths past a 16-bit counter.
    const typename TestFixture::Text brackets(70000, TypeParam('['));
    const auto encoded = morvane::EncodeBrackets(brackets);
    ASSERT_EQ(encoded.size(), 3 * brackets.size());
    EXPECT_EQ(encoded.substr(encoded.size() - 3), this->U("%5B"));
}

// Far more arguments than a 16-bit index could count, in both stages.
TYPED_TEST(Conversion, InputsOfAnySize)
{
    constexpr int kPairs = 100000;
    typename TestFixture::Text input = this->U("page?");
    typename TestFixture::Text path = this->U("page//");
    for (int i = 0; i < kPairs; ++i) {
        input += this->U("k[") + this->U(std::to_string(i)) + this->U("]=v%20&e=&");
        path += this->U("k-") + this->U(std::to_string(i)) + this->U("/v+/");
    }
    input += this->U("last=1");
    path += this->U("last/1");
    const auto trimmed = morvane::TrimEmptyArguments(input);
    ASSERT_TRUE(trimmed.has_value());
    const auto result = morvane::RewriteToPathForm(trimmed.value().address(), trimmed.value().addressPart());
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result.value(), path);
}

// The core against the rules followed literally, on random texts over the
// characters that matter; the seed is fixed, so a failure repeats.
TYPED_TEST(Conversion, AgreesWithStepByStep)
{
    using View = typename TestFixture::View;
    const std::string kAlphabet = morvane::test::RuleAlphabet();
    std::mt19937 random(20261218);
    for (int round = 0; round < 20000; ++round) {
        std::string utf8;
        const auto length = random() % 24;
        for (unsigned i = 0; i < length; ++i) {
            utf8 += kAlphabet[random() % kAlphabet.size()];
        }
        SCOPED_TRACE(utf8);
        const auto text = this->U(utf8);
        const auto fast = morvane::TrimEmptyArguments(text);
        const auto slow = morvane::step_by_step::Trim(View(text));
        ASSERT_TRUE(SameResult(fast, slow));
        if (!fast) {
            continue;
        }
        const auto fromTrimmed = morvane::RewriteToPathForm(fast.value());
        const auto slowFromTrimmed =
            morvane::step_by_step::Rewrite(View(fast.value().address()), View(fast.value().addressPart()));
        ASSERT_TRUE(SameResult(fromTrimmed, slowFromTrimmed));
        // Stage 2 also over untrimmed text, which reaches more of its cases.
        for (const auto& trimmed : {fast.value().address(), text}) {
            const auto fastPath = morvane::RewriteToPathForm(trimmed, fast.value().addressPart());
            const auto slowPath =
                morvane::step_by_step::Rewrite(View(trimmed), View(fast.value().addressPart()));
            ASSERT_TRUE(SameResult(fastPath, slowPath));
        }
    }
}

// The bound counts in any size type, and where the count does not fit, as
// for a gigabyte where size_t has 32 bits, it is the type's most rather
// than a count that wrapped round.
TEST(ConvertedBound, SaturatesInAnySizeType)
{
    using morvane::Mode;
    using morvane::internal::BoundOf;
    constexpr std::uint32_t kMost = 0xFFFFFFFF;
    EXPECT_EQ(BoundOf<std::uint32_t>(8, Mode::TrimOnly), 72U);
    EXPECT_EQ(BoundOf<std::uint32_t>(8, Mode::PathForm), 98U);
    EXPECT_EQ(BoundOf<std::uint32_t>(1073741824, Mode::PathForm), kMost);
    EXPECT_EQ(BoundOf<std::uint32_t>(1073741807, Mode::PathForm), 4294967294U);
    EXPECT_EQ(BoundOf<std::uint32_t>(1073741808, Mode::PathForm), kMost);
    EXPECT_EQ(BoundOf<std::uint32_t>(kMost - 64, Mode::TrimOnly), kMost);
    EXPECT_EQ(BoundOf<std::uint32_t>(kMost - 63, Mode::TrimOnly), kMost);
    EXPECT_EQ(BoundOf<std::uint32_t>(kMost - 65, Mode::TrimOnly), kMost - 1);
    EXPECT_EQ(morvane::ConvertedBound(SIZE_MAX / 2, Mode::PathForm), SIZE_MAX);
    EXPECT_EQ(morvane::ConvertedBound(8, Mode::PathForm), 98U);
    EXPECT_EQ(morvane::ConvertedBound(8, Mode::TrimOnly), 8 + morvane::kScratchUnits);
}

// Inputs held in memory of exactly their size, so that the sanitizer sees a
// read past their end, and results written into memory of exactly their
// bound: every length around those where run copies switch to the padded
// tail, with an argument ending at each of the last units in turn.
TYPED_TEST(Conversion, ReadsAndWritesOnlyItsOwnMemory)
{
    using View = typename TestFixture::View;
    using CharT = typename View::value_type;
    const std::string kArguments = "ab=1&c[]=%20&d=&e%5B=%2Fx&f=gh&";
    for (std::size_t length = 40; length < 220; ++length) {
        for (std::size_t shift = 0; shift < kArguments.size(); ++shift) {
            std::string utf8 = "p?";
            while (utf8.size() < length) {
                utf8 += kArguments.substr(shift) + kArguments.substr(0, shift);
            }
            utf8.resize(length);
            SCOPED_TRACE(utf8);
            const auto text = this->U(utf8);
            const auto exact = std::make_unique<CharT[]>(text.size());
            std::copy(text.begin(), text.end(), exact.get());
            const View input(exact.get(), text.size());
            // The same text read in place, from memory that ends where its padding does, which holds what
            // the rules act on.
            const auto padded = std::make_unique<CharT[]>(text.size() + morvane::kPaddingUnits);
            std::copy(text.begin(), text.end(), padded.get());
            for (std::size_t i = 0; i < morvane::kPaddingUnits; ++i) {
                padded[text.size() + i] = CharT("=&?%[]5D"[i % 8]);
            }
            const morvane::PaddedView<CharT> inPlace(View(padded.get(), text.size() + morvane::kPaddingUnits),
                                                     text.size());
            for (const morvane::Mode mode : {morvane::Mode::TrimOnly, morvane::Mode::PathForm}) {
                const auto bound = morvane::ConvertedBound(input.size(), mode);
                const auto out = std::make_unique<CharT[]>(bound);
                const auto written = morvane::ConvertInto(input, mode, out.get());
                using Converted = morvane::Result<typename TestFixture::Text>;
                const Converted got = written ? Converted(typename TestFixture::Text(out.get(), *written))
                                              : Converted(written.error());
                ASSERT_TRUE(SameResult(got, morvane::step_by_step::Convert(input, mode)))
                    << "mode " << static_cast<int>(mode);
                const auto writtenInPlace = morvane::ConvertInto(inPlace, mode, out.get());
                const Converted gotInPlace =
                    writtenInPlace ? Converted(typename TestFixture::Text(out.get(), *writtenInPlace))
                                   : Converted(writtenInPlace.error());
                ASSERT_TRUE(SameResult(gotInPlace, morvane::step_by_step::Convert(input, mode)))
                    << "mode " << static_cast<int>(mode) << ", padded";
            }
        }
    }
}

// What a padded view holds and whether it is read in place: padded only with a whole kPaddingUnits behind
// its text, and never longer than its memory.
TEST(PaddedView, TextAndPadding)
{
    const std::string memory = "p?a=1&" + std::string(morvane::kPaddingUnits, '&');
    struct Row {
        std::size_t memory;
        std::size_t units;
        std::string_view text;
        bool padded;
    };
    const Row rows[] = {
        {memory.size(), 6, "p?a=1&", true},
        {memory.size(), 5, "p?a=1", true},
        {memory.size() - 1, 6, "p?a=1&", false},
        {6, 6, "p?a=1&", false},
        {3, 6, "p?a", false},
        {0, 0, "", false},
    };
    for (const Row& row : rows) {
        const morvane::PaddedView<char> view(std::string_view(memory).substr(0, row.memory), row.units);
        EXPECT_EQ(view.text(), row.text) << row.memory << ", " << row.units;
        EXPECT_EQ(view.memory().size(), row.memory) << row.memory << ", " << row.units;
        EXPECT_EQ(view.padded(), row.padded) << row.memory << ", " << row.units;
    }
}

struct ConvertRow {
    const char* name;
    std::string_view input;
    morvane::Mode mode;
    std::string_view output; // empty when there is none
    NoResult reason = NoResult::EmptyInput;
};

// Both stages as one call, each way a conversion ends; the freeing form must
// give the same.
TYPED_TEST(Conversion, Convert)
{
    using morvane::Mode;
    static const ConvertRow rows[] = {
        {"both-typical", "page?a=1&b=&c=x%20y", Mode::PathForm, "page//a/1/c/x+y"},
        {"trimOnly-typical", "page?a=1&b=&c=x%20y", Mode::TrimOnly, "page?a=1&c=x%20y"},
        {"trimOnly-flagKept", "page?a=1&flag", Mode::TrimOnly, "page?a=1&flag"},
        {"both-secondQuestion", "page?a=1&b=2?c&d=", Mode::PathForm, "page//a/1/b/2"},
        // Stage 1 fails before New Mode matters; stage 2 fails only in New Mode.
        {"1-empty", "", Mode::PathForm, "", NoResult::EmptyInput},
        {"1-noQuestion", "page&a=1", Mode::TrimOnly, "", NoResult::NoQuestionMark},
        {"1-nothingSurvives", "page?a=&b=", Mode::PathForm, "", NoResult::NothingSurvives},
        {"2-flag", "page?a=1&flag", Mode::PathForm, "", NoResult::ArgumentWithoutEquals},
        {"2-adjacentAmps", "page?a=1&&b=2", Mode::PathForm, "", NoResult::EmptyArgument},
    };
    for (const ConvertRow& row : rows) {
        SCOPED_TRACE(std::string(row.name) + ": " + std::string(row.input));
        const auto input = this->U(row.input);
        const auto viewed = morvane::Convert(typename TestFixture::View(input), row.mode);
        const auto consumed = morvane::ConvertConsuming(typename TestFixture::Text(input), row.mode);
        for (const auto* each : {&viewed, &consumed}) {
            const auto& result = *each;
            if (row.output.empty()) {
                if (result) {
                    ADD_FAILURE() << "gave " << ::testing::PrintToString(result.value());
                } else {
                    EXPECT_EQ(result.reason(), row.reason);
                }
            } else if (result) {
                EXPECT_EQ(result.value(), this->U(row.output));
            } else {
                ADD_FAILURE() << "no result: " << morvane::Describe(result.reason());
            }
        }
    }
}

// The arguments behind the first, decided window by window from the masks:
// survivors whose only special unit is their "=" are written together, and
// that group ends at a dropped argument, at any other survivor, at one the
// masks cannot decide alone, at a window's end and at the text's. Explain
// walks the same loop and counts what it kept and dropped.
TYPED_TEST(Conversion, LaterArgumentsDecidedByWindows)
{
    struct Row {
        const char* name;
        std::string input;
        std::string output; // empty when there is none
        std::size_t kept = 0;
        std::size_t dropped = 0;
        NoResult reason = NoResult::EmptyInput;
    };
    std::string manyPlain = "p?q=x";
    std::string manyPlainOut = "p//q/x";
    for (int i = 0; i < 40; ++i) {
        manyPlain += i % 7 == 3 ? "&d=" : "&k" + std::to_string(i) + "=v";
        manyPlainOut += i % 7 == 3 ? "" : "/k" + std::to_string(i) + "/v";
    }
    const Row rows[] = {
        {"plainOnes", "p?q=x&a=1&bb=22&c=3", "p//q/x/a/1/bb/22/c/3", 4},
        {"dropBetween", "p?q=x&a=1&b=&c=2", "p//q/x/a/1/c/2", 3, 1},
        {"dropsBetween", "p?q=x&a=1&b=&bb=&c=2&d=", "p//q/x/a/1/c/2", 3, 3},
        {"escapeBetween", "p?q=x&a=1&s=%20&c=2", "p//q/x/a/1/s/+/c/2", 4},
        {"bracketsKeptInValue", "p?q=x&a=[1]&c=2", "p//q/x/a/[1]/c/2", 3},
        {"secondEquals", "p?q=x&a=1=2&c=3", "p//q/x/a/1/c/3", 3},
        {"lastDropped", "p?q=x&a=1&b=", "p//q/x/a/1", 2, 1},
        {"laterOnesDropped", "p?q=x&a=&b=", "p//q/x", 1, 2},
        {"questionEnds", "p?q=x&a=1&b=2?c&d=3", "p//q/x/a/1/b/2", 3},
        {"acrossWindows", manyPlain, manyPlainOut, 35, 6},
        {"flagBehind", "p?q=x&a=1&flag", "", 0, 0, NoResult::ArgumentWithoutEquals},
        {"emptyBehind", "p?q=x&a=1&&b=2", "", 0, 0, NoResult::EmptyArgument},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + ": " + row.input);
        const auto input = this->U(row.input);
        const auto converted = morvane::Convert(typename TestFixture::View(input), morvane::Mode::PathForm);
        const auto explained = morvane::Explain(typename TestFixture::View(input), morvane::Mode::PathForm);
        if (row.output.empty()) {
            ASSERT_FALSE(converted.has_value());
            EXPECT_EQ(converted.reason(), row.reason);
            ASSERT_FALSE(explained.result.has_value());
            EXPECT_EQ(explained.result.reason(), row.reason);
            continue;
        }
        ASSERT_TRUE(converted.has_value()) << morvane::Describe(converted.reason());
        EXPECT_EQ(converted.value(), this->U(row.output));
        ASSERT_TRUE(explained.result.has_value());
        EXPECT_EQ(explained.result.value(), this->U(row.output));
        EXPECT_EQ(explained.report.kept, row.kept);
        EXPECT_EQ(explained.report.dropped, row.dropped);
    }
}

// Padding read in place that would complete the escape a text ends in
// leaves it as it stands: a match is looked for inside its piece only.
TYPED_TEST(Conversion, PaddingNeverCompletesAnEscape)
{
    struct Row {
        const char* text;
        const char* padding; // repeated to fill the padding
        const char* output;
    };
    static const Row rows[] = {
        {"p?q=x&k=a%2", "F", "p//q/x/k/a%2"},
        {"p?q=x&k=a%", "20", "p//q/x/k/a%"},
        {"p?k=%2", "6", "p//k/%2"},
        {"p?q=x&k=%", "2F", "p//q/x/k/%"},
    };
    using CharT = TypeParam;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const auto text = this->U(row.text);
        auto memory = text;
        while (memory.size() < text.size() + morvane::kPaddingUnits) {
            memory += this->U(row.padding);
        }
        const morvane::PaddedView<CharT> padded(memory, text.size());
        ASSERT_TRUE(padded.padded());
        std::vector<CharT> out(morvane::ConvertedBound(text.size(), morvane::Mode::PathForm));
        const auto written = morvane::ConvertInto(padded, morvane::Mode::PathForm, out.data());
        ASSERT_TRUE(written.has_value());
        EXPECT_EQ(typename TestFixture::Text(out.data(), *written), this->U(row.output));
        typename TestFixture::Text appended;
        ASSERT_TRUE(morvane::AppendConverted(padded, morvane::Mode::PathForm, appended).has_value());
        EXPECT_EQ(appended, this->U(row.output));
    }
}

// A value made by hand from any text takes its address part from the text's
// first "?", so that it cannot say otherwise.
TYPED_TEST(Conversion, RewriteTrimmedValueOfAnyShape)
{
    using Trimmed = morvane::Trimmed<TypeParam>;
    EXPECT_EQ(morvane::RewriteToPathForm(Trimmed(this->U("page?a=1"))), this->U("page//a/1"));
    EXPECT_EQ(Trimmed(this->U("pa?a=1?b")).addressPart(), this->U("pa"));
    EXPECT_EQ(morvane::RewriteToPathForm(Trimmed(this->U("pa?a=1?b"))), this->U("pa//a/1"));
    EXPECT_EQ(morvane::RewriteToPathForm(Trimmed(this->U("page"))), NoResult::NoQuestionMark);
    EXPECT_EQ(Trimmed(this->U("page")).addressPart(), this->U("page"));
    EXPECT_EQ(morvane::RewriteToPathForm(Trimmed(this->U(""))), NoResult::EmptyInput);
}

// The appending form: the result goes behind what the caller's string
// already holds, and an input without a result leaves the string alone.
TYPED_TEST(Conversion, AppendConvertedKeepsWhatWasThere)
{
    using morvane::Mode;
    static const ConvertRow rows[] = {
        {"both-typical", "page?a=1&b=", Mode::PathForm, "page//a/1"},
        {"trimOnly-typical", "page?a=1&b=", Mode::TrimOnly, "page?a=1"},
        {"both-onlyEmptyArgument", "page?&b=", Mode::PathForm, "page//"},
        {"both-spelledOut", "p?k[%2F]=%26", Mode::PathForm, "p//k--percent-2F/-percent-26"},
        {"1-nothingSurvives", "page?a=&b=", Mode::PathForm, "", NoResult::NothingSurvives},
        {"1-nothingSurvives-trimOnly", "page?a=", Mode::TrimOnly, "", NoResult::NothingSurvives},
        {"1-noQuestion", "page&a=1", Mode::PathForm, "", NoResult::NoQuestionMark},
        {"2-flag-afterWrites", "page?a=%2F&b=[x]&flag", Mode::PathForm, "", NoResult::ArgumentWithoutEquals},
        {"2-emptyFirstThenMore", "page?&a=1", Mode::PathForm, "", NoResult::EmptyArgument},
    };
    const auto before = this->U("kept é ");
    for (const ConvertRow& row : rows) {
        SCOPED_TRACE(std::string(row.name) + ": " + std::string(row.input));
        auto out = before;
        const auto appended = morvane::AppendConverted(this->U(row.input), row.mode, out);
        if (row.output.empty()) {
            ASSERT_FALSE(appended.has_value()) << ::testing::PrintToString(out);
            EXPECT_EQ(appended.reason(), row.reason);
            EXPECT_EQ(out, before);
        } else {
            ASSERT_TRUE(appended.has_value()) << morvane::Describe(appended.reason());
            EXPECT_EQ(out, before + this->U(row.output));
            EXPECT_EQ(appended.value(), this->U(row.output).size());
        }
    }
}

// The one-pass conversion against the two stages followed literally, on
// random texts long enough to span several blocks, appended to a string
// that is reused from one input to the next.
TYPED_TEST(Conversion, AppendConvertedAgreesWithStepByStep)
{
    using View = typename TestFixture::View;
    const std::string kAlphabet = morvane::test::RuleAlphabet();
    std::mt19937 random(8);
    typename TestFixture::Text out;
    for (int round = 0; round < 20000; ++round) {
        std::string utf8 = round % 3 == 0 ? "p?" : "";
        const auto length = random() % (round % 4 == 0 ? 300 : 40);
        for (unsigned i = 0; i < length; ++i) {
            // Mostly plain text with a delimiter now and then, or dense.
            const bool plain = round % 2 == 0 && random() % 4 != 0;
            utf8 += plain ? 'x' : kAlphabet[random() % kAlphabet.size()];
        }
        SCOPED_TRACE(utf8);
        const auto text = this->U(utf8);
        if (out.size() > 500) {
            out.assign(this->U("é"));
        }
        for (const morvane::Mode mode : {morvane::Mode::TrimOnly, morvane::Mode::PathForm}) {
            const auto slow = morvane::step_by_step::Convert(View(text), mode);
            const auto before = out;
            const auto appended = morvane::AppendConverted(text, mode, out);
            ASSERT_EQ(View(out).substr(0, before.size()), View(before));
            using Converted = morvane::Result<typename TestFixture::Text>;
            const Converted got =
                appended ? Converted(out.substr(before.size())) : Converted(appended.error());
            ASSERT_TRUE(SameResult(got, slow)) << "mode " << static_cast<int>(mode);
            ASSERT_EQ(appended.value_or(0), got ? got->size() : 0);
            if (!appended) {
                ASSERT_EQ(out, before); // left as it was
            }
        }
        // Stage 2 on its own over the same long texts, whose pairs span windows.
        const auto fastPath = morvane::RewriteToPathForm(View(text), View(text).substr(0, 1));
        const auto slowPath = morvane::step_by_step::Rewrite(View(text), View(text).substr(0, 1));
        ASSERT_TRUE(SameResult(fastPath, slowPath));
    }
}

// The query found and its first argument decided across windows: an
// address part and a first argument of every length around a window's,
// each read from its own memory and read in place with padding behind it
// that would be read as a query.
TYPED_TEST(Conversion, QueryFoundAcrossWindows)
{
    using morvane::Mode;
    using CharT = TypeParam;
    struct Row {
        const char* name;
        std::string_view input;   // "X" stands for the address part, "Y" for a filler
        std::string_view trimmed; // empty when there is none
        NoResult reason = NoResult::EmptyInput;
    };
    static const Row kRows[] = {
        {"laterDropped", "X?a=1Y&b=&c=1", "X?a=1Y&c=1"},
        {"secondQuestionCuts", "X?aY?z&b=1", "X?aY&b=1"},
        {"secondQuestionLater", "X?a=1Y&b=?&c=", "X?a=1Y&b=?"},
        {"firstDropped", "X?Y=&b=2", "X?b=2"},
        {"onlyFirst", "X?aY", "X?aY"},
        {"ampersandFirst", "X&Y?a=1", "", NoResult::NoQuestionMark},
        {"nothingSurvives", "X?aY=", "", NoResult::NothingSurvives},
        {"noQuestion", "XaY", "", NoResult::NoQuestionMark},
    };
    for (std::size_t part = 0; part < 140; part += part < 50 || (part > 70 && part < 115) ? 9 : 1) {
        for (const std::size_t filler : {0, 1, 40, 62, 63, 64, 65, 130}) {
            const auto expand = [&](std::string_view pattern) {
                std::string text;
                for (const char unit : pattern) {
                    if (unit == 'X') {
                        text.append(part, 'x');
                    } else if (unit == 'Y') {
                        text.append(filler, 'y');
                    } else {
                        text.push_back(unit);
                    }
                }
                return text;
            };
            for (const Row& row : kRows) {
                const std::string input = expand(row.input);
                SCOPED_TRACE(std::string(row.name) + ": " + input);
                const auto text = this->U(input);
                auto memory = text + typename TestFixture::Text(morvane::kPaddingUnits, CharT('?'));
                std::vector<CharT> out(morvane::ConvertedBound(text.size(), Mode::TrimOnly));
                for (const bool padded : {false, true}) {
                    const auto written =
                        padded ? morvane::ConvertInto(morvane::PaddedView<CharT>(memory, text.size()),
                                                      Mode::TrimOnly, out.data())
                               : morvane::ConvertInto(text, Mode::TrimOnly, out.data());
                    if (row.trimmed.empty()) {
                        ASSERT_FALSE(written.has_value());
                        EXPECT_EQ(written.reason(), row.reason);
                    } else {
                        ASSERT_TRUE(written.has_value()) << morvane::Describe(written.reason());
                        EXPECT_TRUE(typename TestFixture::Text(out.data(), *written) ==
                                    this->U(expand(row.trimmed)));
                    }
                }
            }
        }
    }
}

// Long texts trimmed into memory, appended and read in place: each argument is kept or
// dropped as in a short text, across windows, inside long arguments, among
// drops in a row, and where nothing survives for many windows. The
// arguments are drawn at random, the seed fixed, and the result expected is
// the survivors joined by "&".
TYPED_TEST(Conversion, LongTextsTrimmed)
{
    using morvane::Mode;
    using CharT = TypeParam;
    std::mt19937 random(25);
    const auto filler = [&](std::size_t units) { return std::string(units, 'x'); };
    for (int round = 0; round < 60; ++round) {
        std::string input = "p?";
        std::string kept;
        bool anyKept = false;
        // Some rounds drop everything for many windows in front of their first survivor.
        const std::size_t length = 20000 + random() % 50000;
        const bool dropsFirst = round % 3 == 0;
        for (std::size_t number = 0; input.size() < length; ++number) {
            std::string argument;
            bool survives = true;
            switch (dropsFirst && input.size() < 40000 ? 0 : random() % 6) {
            case 0:
                argument = "d=";
                survives = false;
                break;
            case 1:
                argument = filler(random() % 300) + "=";
                survives = false;
                break;
            case 2:
                argument = "k" + std::to_string(number) + "=" + filler(1 + random() % 300);
                break;
            case 3:
                argument = "s=%20";
                break;
            case 4:
                argument = "";
                break;
            default:
                argument = "a=1";
                break;
            }
            input += (number == 0 ? "" : "&") + argument;
            if (survives) {
                kept += (anyKept ? "&" : "") + argument;
                anyKept = true;
            }
        }
        input += "&z=1";
        kept += anyKept ? "&z=1" : "z=1";
        SCOPED_TRACE("round " + std::to_string(round));
        const auto text = this->U(input);
        const auto expected = this->U("p?" + kept);
        auto appended = this->U("kept é ");
        const auto before = appended;
        const auto written = morvane::AppendConverted(text, Mode::TrimOnly, appended);
        ASSERT_TRUE(written.has_value()) << morvane::Describe(written.reason());
        EXPECT_EQ(*written, expected.size());
        EXPECT_TRUE(appended == before + expected);
        std::vector<CharT> memoryOut(morvane::ConvertedBound(text.size(), Mode::TrimOnly));
        const auto into = morvane::ConvertInto(text, Mode::TrimOnly, memoryOut.data());
        ASSERT_TRUE(into.has_value());
        EXPECT_TRUE(typename TestFixture::Text(memoryOut.data(), *into) == expected);
        auto memory = text + typename TestFixture::Text(morvane::kPaddingUnits, CharT('='));
        typename TestFixture::Text padded;
        ASSERT_TRUE(morvane::AppendConverted(morvane::PaddedView<CharT>(memory, text.size()), Mode::TrimOnly,
                                             padded));
        EXPECT_TRUE(padded == expected);
    }
}

// The text a Where points at, for comparing it in either code unit.
template <typename CharT>
std::basic_string<CharT> At(std::basic_string_view<CharT> text, const morvane::Where& where)
{
    return std::basic_string<CharT>(text.substr(where.offset, where.length));
}

struct PlaceRow {
    const char* name;
    std::string_view input;
    morvane::Mode mode;
    NoResult reason;
    std::size_t argument; // 0 when the reason names none
    std::string_view text;
};

// A conversion without a result names the argument it stopped at, counted
// in the input as the user wrote it.
TYPED_TEST(Conversion, FailureSaysWhere)
{
    using morvane::Mode;
    static const PlaceRow rows[] = {
        {"flag-second", "page?a=1&flag", Mode::PathForm, NoResult::ArgumentWithoutEquals, 2, "flag"},
        {"flag-afterDropped", "page?a=&b=&flag&c", Mode::PathForm, NoResult::ArgumentWithoutEquals, 3,
         "flag"},
        {"flag-first", "page?x?y&a=1", Mode::PathForm, NoResult::ArgumentWithoutEquals, 1, "x"},
        // A "?" in a later argument ends the query; the pair before it is what has no "=".
        {"flag-cutByQuestion", "page?a=1&b?c=2", Mode::PathForm, NoResult::ArgumentWithoutEquals, 2, "b"},
        {"empty-adjacentAmps", "page?a=1&&b=2", Mode::PathForm, NoResult::EmptyArgument, 2, ""},
        {"empty-first", "page?&a=1", Mode::PathForm, NoResult::EmptyArgument, 1, ""},
        {"empty-trailingAmp", "page?a=1&", Mode::PathForm, NoResult::EmptyArgument, 2, ""},
        {"empty-afterDropped", "page?a=1&b=&&c=3", Mode::PathForm, NoResult::EmptyArgument, 3, ""},
        // Reasons about the whole input name no argument.
        {"none-empty", "", Mode::PathForm, NoResult::EmptyInput, 0, ""},
        {"none-noQuestion", "page&a=1?b=2", Mode::TrimOnly, NoResult::NoQuestionMark, 0, ""},
        {"none-nothingLeft", "page?a=&b=", Mode::PathForm, NoResult::NothingSurvives, 0, ""},
    };
    for (const PlaceRow& row : rows) {
        SCOPED_TRACE(std::string(row.name) + ": " + std::string(row.input));
        const auto input = this->U(row.input);
        const typename TestFixture::View view(input);
        typename TestFixture::Text out;
        const auto converted = morvane::Convert(view, row.mode);
        const auto appended = morvane::AppendConverted(view, row.mode, out);
        for (const morvane::Failure* failure : {&converted.error(), &appended.error()}) {
            EXPECT_EQ(failure->reason, row.reason);
            EXPECT_EQ(failure->where.argument, row.argument);
            EXPECT_EQ(At(view, failure->where), this->U(row.text));
        }
    }
}

// On its own, the second stage counts the pairs of the text it is given.
TYPED_TEST(Conversion, PathFormSaysWhereInItsOwnText)
{
    const auto text = this->U("page?a=1&flag&b=2");
    const auto path = morvane::RewriteToPathForm(text, this->U("page"));
    ASSERT_EQ(path, NoResult::ArgumentWithoutEquals);
    EXPECT_EQ(path.error().where.argument, 2U);
    EXPECT_EQ(At(typename TestFixture::View(text), path.error().where), this->U("flag"));
    const auto trimmed = morvane::TrimEmptyArguments(this->U("page?a=1&b=&&c=2"));
    ASSERT_TRUE(trimmed);
    const auto fromTrimmed = morvane::RewriteToPathForm(*trimmed);
    ASSERT_EQ(fromTrimmed, NoResult::EmptyArgument);
    EXPECT_EQ(fromTrimmed.error().where.argument, 2U); // the second pair of "page?a=1&&c=2"
}

// The result behaves as a caller of std::expected would expect.
TEST(Result, ShapedLikeExpected)
{
    using Result = morvane::Result<std::string>;
    const Result value(std::string("page//a/1"));
    const Result none(morvane::Failure{NoResult::ArgumentWithoutEquals, {2, 6, 4}});
    EXPECT_EQ(*value, "page//a/1");
    EXPECT_EQ(value->size(), 9U);
    EXPECT_EQ(value.value_or("fallback"), "page//a/1");
    EXPECT_EQ(none.value_or("fallback"), "fallback");
    EXPECT_EQ(none.error().where, (morvane::Where{2, 6, 4}));
    EXPECT_EQ(none.reason(), NoResult::ArgumentWithoutEquals);
    EXPECT_EQ(value, std::string("page//a/1"));
    EXPECT_NE(value, std::string("page//a/2"));
    EXPECT_EQ(none, NoResult::ArgumentWithoutEquals);
    EXPECT_NE(value, NoResult::ArgumentWithoutEquals);
    EXPECT_NE(none, Result(NoResult::ArgumentWithoutEquals)); // the same reason, but not where
    EXPECT_EQ(none, Result(morvane::Failure{NoResult::ArgumentWithoutEquals, {2, 6, 4}}));
    EXPECT_EQ(::testing::PrintToString(none), "no result (An argument has no \"=\", so it has no path form.) "
                                              "{argument 2, at 6, 4 units}");
    Result moved(std::string("x"));
    EXPECT_EQ(std::move(moved).value_or("y"), "x");
}

// Reading what a result does not hold is a bug that a debug build stops at
// (the sanitizer build is one); nothing throws either way.
TEST(ResultDeathTest, MisuseStopsADebugBuild)
{
    const morvane::Result<std::string> none(NoResult::EmptyInput);
    const morvane::Result<std::string> value(std::string("p//"));
#ifdef NDEBUG
    GTEST_SKIP() << "only a debug build checks";
#endif
    EXPECT_DEATH((void)none.value(), "value of a Result without one");
    EXPECT_DEATH((void)value.error(), "error\\(\\) of a Result that holds a value");
}

// Bytes that are not UTF-8 pass through; the ASCII delimiters still work.
TEST(Bytes, InvalidUtf8PassesThrough)
{
    const std::string input = "p\xff\xfe?k\x80=\xc3&e=&v=\xed\xa0\x80";
    const auto trimmed = morvane::TrimEmptyArguments(input);
    ASSERT_TRUE(trimmed.has_value());
    EXPECT_EQ(trimmed.value().address(), "p\xff\xfe?k\x80=\xc3&v=\xed\xa0\x80");
    const auto path = morvane::RewriteToPathForm(trimmed.value().address(), trimmed.value().addressPart());
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(path.value(), "p\xff\xfe//k\x80/\xc3/v/\xed\xa0\x80");
}

} // namespace
