// Every kernel this processor runs against the portable one, block by block.
#include "scan.h"

#include <gtest/gtest.h>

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
    std::vector<CharT> units;
    for (const char c : std::string_view("&=?%[]\\^$'>@Z\x7f\x80\xff")) {
        units.push_back(static_cast<CharT>(static_cast<unsigned char>(c)));
    }
    units.push_back(CharT(0));
    if constexpr (sizeof(CharT) == 2) {
        // Lone surrogates too: the kernels never decode.
        units.push_back(static_cast<char16_t>(0xD83D));
        units.push_back(static_cast<char16_t>(0xDE00));
        for (const char16_t unit : {u'\u2626', u'\u0126', u'\u263d', u'\u3f00', u'\u5b5d', u'\u00ff',
                                    u'\u0100', u'\u7fff', u'\u8026', u'\uff3f', u'\uffff'}) {
            units.push_back(unit);
        }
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
            for (auto& unit : block) {
                unit = random() % density == 0 ? alphabet[random() % alphabet.size()] : TypeParam('a');
            }
            const auto expected = morvane::scan::Classify(morvane::scan::kPortable, block.data());
            const auto got = morvane::scan::Classify(*kernel, block.data());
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
