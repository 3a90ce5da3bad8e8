// Every kernel this processor runs against the portable one, block by block.
#include "conversion_with.h"
#include "scan.h"
#include "step_by_step.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using morvane::scan::kBlockUnits;
using morvane::scan::Kernel;

template <typename CharT>
class Kernels : public ::testing::Test {
};
using CodeUnits = ::testing::Types<char, char16_t>;
TYPED_TEST_SUITE(Kernels, CodeUnits);

// The characters looked for, their neighbours, and UTF-16 units whose low
// byte is one of them or that saturate when packed into bytes.
template <typename CharT>
std::vector<CharT> Alphabet()
{
    // NUL too, which pads the last block.
    constexpr std::string_view kAscii("&=?%[]\\^$'>@Z\x7f\x80\xff\0", 17);
    std::vector<CharT> units(kAscii.size());
    std::transform(kAscii.begin(), kAscii.end(), units.begin(),
                   [](char c) { return static_cast<CharT>(static_cast<unsigned char>(c)); });
    if constexpr (sizeof(CharT) == 2) {
        // Lone surrogates too: the kernels never decode.
        units.push_back(static_cast<char16_t>(0xD83D));
        units.push_back(static_cast<char16_t>(0xDE00));
        units.insert(units.end(), {u'\u2626', u'\u0126', u'\u263d', u'\u3f00', u'\u5b5d', u'\u00ff',
                                   u'\u0100', u'\u7fff', u'\u8026', u'\uff3f', u'\uffff'});
    }
    return units;
}

TYPED_TEST(Kernels, AgreeWithPortableOnEveryBlock)
{
    const auto alphabet = Alphabet<TypeParam>();
    std::mt19937 random(64);
    std::vector<TypeParam> block(kBlockUnits);
    for (const Kernel* kernel : morvane::scan::Supported()) {
        SCOPED_TRACE(std::string(kernel->name));
        for (int round = 0; round < 20000; ++round) {
            // Dense blocks and sparse ones, so that every bit position and
            // every neighbour of a hit gets its turn.
            const unsigned density = 1 + round % 8;
            std::generate(block.begin(), block.end(), [&] {
                return random() % density == 0 ? alphabet[random() % alphabet.size()] : TypeParam('a');
            });
            const auto expected = morvane::scan::Classify(morvane::scan::kPortable, block.data());
            const auto got = morvane::scan::Classify(*kernel, block.data());
            // The one mask of all six characters is their union.
            const auto special = morvane::scan::ClassifySpecial(*kernel, block.data());
            if (special != morvane::scan::Specials(expected)) {
                ADD_FAILURE() << "round " << round << ": special " << std::hex << special << " vs "
                              << morvane::scan::Specials(expected);
                break;
            }
            if (!(got == expected)) {
                ADD_FAILURE() << "round " << round << ": & " << std::hex << got.ampersand << " vs "
                              << expected.ampersand << ", = " << got.equals << " vs " << expected.equals
                              << ", ? " << got.question << " vs " << expected.question << ", % "
                              << got.percent << " vs " << expected.percent << ", [] " << got.bracket << " vs "
                              << expected.bracket;
                break;
            }
        }
    }
}

// The portable kernel itself, on one block that holds each character once.
TYPED_TEST(Kernels, PortableMarksEachCharacter)
{
    std::basic_string<TypeParam> block(kBlockUnits, TypeParam('x'));
    const std::string_view placed = "&=?%[]";
    for (std::size_t i = 0; i < placed.size(); ++i) {
        block[10 * i + 3] = TypeParam(placed[i]);
    }
    const auto masks = morvane::scan::Classify(morvane::scan::kPortable, block.data());
    EXPECT_EQ(masks.ampersand, std::uint64_t{1} << 3);
    EXPECT_EQ(masks.equals, std::uint64_t{1} << 13);
    EXPECT_EQ(masks.question, std::uint64_t{1} << 23);
    EXPECT_EQ(masks.percent, std::uint64_t{1} << 33);
    EXPECT_EQ(masks.bracket, (std::uint64_t{1} << 43) | (std::uint64_t{1} << 53));
}

// Visiting covers partial blocks and any starting point, with every kernel.
TYPED_TEST(Kernels, ForEachMarkedVisitsEveryHitInOrder)
{
    for (const Kernel* kernel : morvane::scan::Supported()) {
        SCOPED_TRACE(std::string(kernel->name));
        for (const std::size_t length : {0, 1, 63, 64, 65, 130, 200}) {
            std::basic_string<TypeParam> text(length, TypeParam('a'));
            std::vector<std::size_t> expected;
            for (std::size_t i = 0; i < length; i += 7) {
                text[i] = TypeParam('&');
                if (i >= 5) {
                    expected.push_back(i);
                }
            }
            std::vector<std::size_t> seen;
            morvane::scan::ForEachMarked(*kernel, std::basic_string_view<TypeParam>(text), 5,
                                         &morvane::scan::Ampersands, [&](std::size_t i) {
                                             seen.push_back(i);
                                             return true;
                                         });
            EXPECT_EQ(seen, expected) << "length " << length;
        }
    }
}

// The cursor stops at every special unit in order, across blocks and in the
// padded last one, from any starting point, and at the end when none is left.
TYPED_TEST(Kernels, CursorStopsAtEverySpecialUnit)
{
    for (const Kernel* kernel : morvane::scan::Supported()) {
        SCOPED_TRACE(std::string(kernel->name));
        for (const std::size_t length : {0, 1, 63, 64, 65, 130, 200}) {
            std::basic_string<TypeParam> text(length, TypeParam('a'));
            const std::string_view specials = "&=?%[]";
            for (std::size_t i = 0; i < length; i += 5) {
                text[i] = TypeParam(specials[i % specials.size()]);
            }
            for (const std::size_t start : {std::size_t{0}, std::size_t{3}, std::size_t{64}}) {
                morvane::scan::Cursor<TypeParam> cursor(*kernel, text, start);
                std::vector<std::size_t> seen;
                for (std::size_t at = cursor.Next(start); at < length; at = cursor.Next(at + 1)) {
                    seen.push_back(at);
                }
                std::vector<std::size_t> expected;
                for (std::size_t i = (start + 4) / 5 * 5; i < length; i += 5) {
                    expected.push_back(i);
                }
                EXPECT_EQ(seen, expected) << "length " << length << " from " << start;
                EXPECT_EQ(cursor.Next(length), length);
            }
        }
    }
}

// Whole conversions through every kernel give what the portable one gives,
// and what the rules followed literally give, on texts of many blocks.
TYPED_TEST(Kernels, ConversionsAgreeWhateverTheKernel)
{
    using Text = std::basic_string<TypeParam>;
    using View = std::basic_string_view<TypeParam>;
    const auto alphabet = Alphabet<TypeParam>();
    std::mt19937 random(16);
    for (int round = 0; round < 3000; ++round) {
        Text text{TypeParam('p'), TypeParam('?')};
        const auto length = random() % 400;
        const unsigned density = 1 + round % 6;
        for (unsigned i = 0; i < length; ++i) {
            text.push_back(random() % density == 0 ? alphabet[random() % alphabet.size()] : TypeParam('x'));
        }
        const auto slowTrim = morvane::step_by_step::Trim(View(text));
        const auto slow = slowTrim ? morvane::step_by_step::Rewrite(View(slowTrim.value().trimmed),
                                                                    View(slowTrim.value().addressPart()))
                                   : morvane::Result<Text>(slowTrim.reason());
        for (const Kernel* kernel : morvane::scan::Supported()) {
            Text out(3, TypeParam('o'));
            const auto appended =
                morvane::AppendConvertedWith(*kernel, View(text), morvane::Mode::PathForm, out);
            ASSERT_EQ(appended.has_value(), slow.has_value()) << kernel->name << ", round " << round;
            if (appended) {
                ASSERT_EQ(View(out).substr(3), View(slow.value())) << kernel->name << ", round " << round;
            } else {
                ASSERT_EQ(appended.reason(), slow.reason()) << kernel->name << ", round " << round;
                ASSERT_EQ(out, Text(3, TypeParam('o')));
            }
        }
    }
}

// MORVANE_KERNEL picks the kernel, so that each one can run the whole suite.
TEST(Dispatch, ForcedKernelIsTheActiveOne)
{
    const auto supported = morvane::scan::Supported();
    ASSERT_FALSE(supported.empty());
    EXPECT_EQ(supported.front()->name, "portable");
    // NOLINTNEXTLINE(concurrency-mt-unsafe)
    const char* forced = std::getenv("MORVANE_KERNEL");
    if (forced == nullptr) {
        EXPECT_EQ(&morvane::scan::Active(), supported.back());
        return;
    }
    bool runnable = false;
    for (const Kernel* kernel : supported) {
        runnable = runnable || kernel->name == forced;
    }
    if (!runnable) {
        GTEST_SKIP() << "this processor has no " << forced << " kernel";
    }
    EXPECT_EQ(morvane::scan::Active().name, forced);
}

} // namespace
