// Every kernel this processor runs against the portable one, window by window.
#include "alphabet.h"
#include "printers.h"
#include "simd/scan.h"
#include "simd/trim_runs.h"
#include "step_by_step.h"
#include "walk/internal.h"
#include "write/key_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using morvane::scan::Kernel;
using morvane::scan::kWindowUnits;

template <typename CharT>
class Kernels : public ::testing::Test {
};
using CodeUnits = ::testing::Types<char, char16_t>;
TYPED_TEST_SUITE(Kernels, CodeUnits);

TYPED_TEST(Kernels, AgreeWithPortableOnEveryWindow)
{
    const auto alphabet = morvane::test::KernelAlphabet<TypeParam>();
    std::mt19937 random(64);
    std::vector<TypeParam> window(kWindowUnits);
    for (const Kernel* kernel : morvane::scan::Supported()) {
        SCOPED_TRACE(std::string(kernel->name));
        for (int round = 0; round < 20000; ++round) {
            // Dense windows and sparse ones, so that every bit position and
            // every neighbour of a hit gets its turn.
            const unsigned density = 1 + round % 8;
            std::generate(window.begin(), window.end(), [&] {
                return random() % density == 0 ? alphabet[random() % alphabet.size()] : TypeParam('a');
            });
            const auto expected = morvane::scan::Classify(morvane::scan::kPortable, window.data());
            const auto got = morvane::scan::Classify(*kernel, window.data());
            if (!(got == expected)) {
                ADD_FAILURE() << "round " << round << std::hex << ": special " << got.special << " vs "
                              << expected.special << ", & " << got.ampersand << " vs " << expected.ampersand
                              << ", ? " << got.question << " vs " << expected.question << ", = " << got.equals
                              << " vs " << expected.equals;
                break;
            }
        }
    }
}

// The portable kernel itself, on one window that holds each character once.
TYPED_TEST(Kernels, PortableMarksEachCharacter)
{
    std::basic_string<TypeParam> window(kWindowUnits, TypeParam('x'));
    // Stated here on its own, not read from the table the kernels derive it from.
    const std::string_view placed = "&=?%[]";
    for (std::size_t i = 0; i < placed.size(); ++i) {
        window[10 * i + 3] = TypeParam(placed[i]);
    }
    const auto classes = morvane::scan::Classify(morvane::scan::kPortable, window.data());
    const auto bit = [](std::size_t k) { return std::uint64_t{1} << k; };
    EXPECT_EQ(classes.ampersand, bit(3));
    EXPECT_EQ(classes.equals, bit(13));
    EXPECT_EQ(classes.question, bit(23));
    EXPECT_EQ(classes.special, bit(3) | bit(13) | bit(23) | bit(33) | bit(43) | bit(53));
}

// The scanner finds every marked unit in order, in the text and in its
// padded last window, from any starting point and up to any limit, with
// every kernel; what it reads near the end is the text itself.
TYPED_TEST(Kernels, ScannerStopsAtEveryMarkedUnit)
{
    using morvane::scan::Classes;
    for (const Kernel* kernel : morvane::scan::Supported()) {
        SCOPED_TRACE(std::string(kernel->name));
        for (const std::size_t length : {0, 1, 63, 64, 65, 127, 128, 130, 200}) {
            std::basic_string<TypeParam> text(length, TypeParam('a'));
            const std::string_view specials = "&=?%[]";
            for (std::size_t i = 0; i < length; i += 5) {
                text[i] = TypeParam(specials[i % specials.size()]);
            }
            const std::basic_string_view<TypeParam> view(text);
            morvane::scan::Scanner<TypeParam> scanner(*kernel, view);
            for (std::size_t at = 0; at < length; ++at) {
                ASSERT_EQ(std::basic_string_view<TypeParam>(scanner.Source(at), length - at), view.substr(at))
                    << "length " << length << " at " << at;
            }
            for (const std::size_t start : {std::size_t{0}, std::size_t{3}, std::size_t{64}}) {
                for (const std::size_t limit : {length, length / 2}) {
                    std::vector<std::size_t> seen;
                    std::vector<std::size_t> ampersands;
                    for (std::size_t at = scanner.Next(start, &Classes::special, limit); at < limit;
                         at = scanner.Next(at + 1, &Classes::special, limit)) {
                        seen.push_back(at);
                    }
                    for (std::size_t at = scanner.Next(start, &Classes::ampersand, limit); at < limit;
                         at = scanner.Next(at + 1, &Classes::ampersand, limit)) {
                        ampersands.push_back(at);
                    }
                    std::vector<std::size_t> expected;
                    std::vector<std::size_t> expectedAmpersands;
                    for (std::size_t i = (start + 4) / 5 * 5; i < limit; i += 5) {
                        expected.push_back(i);
                        if (text[i] == TypeParam('&')) {
                            expectedAmpersands.push_back(i);
                        }
                    }
                    EXPECT_EQ(seen, expected) << "length " << length << " from " << start << " to " << limit;
                    EXPECT_EQ(ampersands, expectedAmpersands) << "length " << length << " from " << start;
                    EXPECT_EQ(scanner.Next(limit, &Classes::special, limit), limit);
                }
            }
        }
    }
}

// A scanner loaded with the marks gives those of the units from where it loads, as far as the text goes:
// in the text, in a short text's copy, and in place in padded memory, whatever the padding holds.
TYPED_TEST(Kernels, ScannerLoadsTheMarksOfTheTextOnly)
{
    using View = std::basic_string_view<TypeParam>;
    constexpr std::size_t kPast = morvane::scan::kPaddedReadUnits;
    for (const Kernel* kernel : morvane::scan::Supported()) {
        SCOPED_TRACE(std::string(kernel->name));
        for (const std::size_t length : {1, 40, 63, 64, 65, 130}) {
            // Marks behind the text, which no load may give.
            std::basic_string<TypeParam> memory(length + kPast, TypeParam('#'));
            for (std::size_t i = 0; i < length; ++i) {
                memory[i] = i % 7 == 3 ? TypeParam('#') : i % 11 == 5 ? TypeParam('\n') : TypeParam('a');
            }
            for (const std::size_t readablePast : {std::size_t{0}, kPast}) {
                morvane::scan::Scanner<TypeParam> scanner(*kernel, View(memory.data(), length), readablePast);
                for (const std::size_t at : {std::size_t{0}, length / 2, length - 1}) {
                    std::uint64_t expected = 0;
                    for (std::size_t k = 0; k < kWindowUnits && at + k < length; ++k) {
                        if ((at + k) % 7 == 3 || (at + k) % 11 == 5) {
                            expected |= std::uint64_t{1} << k;
                        }
                    }
                    EXPECT_EQ(scanner.LoadMarked(at), expected)
                        << "length " << length << ", " << readablePast << " readable past, at " << at;
                }
            }
        }
    }
}

// A told trimming shows or counts the same windows under every kernel as
// under the portable one: the masks of each, the units it marks, and the
// counts of the windows it did not show; and it writes the same trimming.
TYPED_TEST(Kernels, ToldTrimmingsAgreeWithPortable)
{
    using Text = std::basic_string<TypeParam>;
    using morvane::scan::ToldWindow;
    using morvane::scan::WindowsTold;
    auto alphabet = morvane::test::KernelAlphabet<TypeParam>();
    // What it marks, and units beside them.
    alphabet.insert(alphabet.end(), {TypeParam(0x22), TypeParam(0x23), TypeParam(0x24), TypeParam(0x09),
                                     TypeParam(0x0A), TypeParam(0x0B)});
    if constexpr (sizeof(TypeParam) == 2) {
        alphabet.insert(alphabet.end(),
                        {TypeParam(0x2028), TypeParam(0x2029), TypeParam(0x2027), TypeParam(0x00FE),
                         TypeParam(0x0100), TypeParam(0x7FFF), TypeParam(0x8000), TypeParam(0x0A23)});
    }
    struct Seen {
        std::vector<ToldWindow> windows;
        std::vector<WindowsTold::Counts> counts;
    };
    const auto record = [](void* context, WindowsTold& told, const ToldWindow& window) {
        auto* seen = static_cast<Seen*>(context);
        seen->windows.push_back(window);
        seen->counts.push_back(told.counted);
    };
    const auto same = [](const ToldWindow& a, const ToldWindow& b) {
        return a.base == b.base && a.ampersand == b.ampersand && a.equals == b.equals && a.drops == b.drops &&
               a.withValues == b.withValues && a.marked == b.marked;
    };
    const auto sameCounts = [](const WindowsTold::Counts& a, const WindowsTold::Counts& b) {
        return a.arguments == b.arguments && a.dropped == b.dropped && a.withValue == b.withValue &&
               a.lastAmpersand == b.lastAmpersand;
    };
    std::mt19937 random(25);
    for (int round = 0; round < 3000; ++round) {
        Text text{TypeParam('p'), TypeParam('?'), TypeParam('a'), TypeParam('&')};
        const std::size_t from = text.size() - 1;
        const auto length = 1 + random() % 400;
        const unsigned density = 1 + round % 6;
        for (unsigned i = 0; i < length; ++i) {
            text.push_back(random() % density == 0 ? alphabet[random() % alphabet.size()] : TypeParam('x'));
        }
        // Every window shown, or none: the counts are then all the loop's own.
        for (const bool showAll : {true, false}) {
            Seen expected;
            Text expectedOut;
            for (const Kernel* kernel : morvane::scan::Supported()) {
                Seen seen;
                WindowsTold told;
                told.context = &seen;
                told.window = record;
                if (!showAll) {
                    told.marks = 0;
                    told.values = 0;
                    told.callAt = std::string::npos;
                }
                Text out(text.size() + morvane::scan::kTrimSlackBytes, TypeParam('o'));
                bool anySurvivor = true;
                const TypeParam* end = morvane::scan::TrimLaterTold(*kernel, text.data(), from, text.size(),
                                                                    out.data(), anySurvivor, told);
                out.resize(static_cast<std::size_t>(end - out.data()));
                seen.counts.push_back(told.counted);
                const auto where = std::string(kernel->name) + ", round " + std::to_string(round) +
                                   (showAll ? ", every window shown" : ", none shown");
                if (kernel == &morvane::scan::kPortable) {
                    expected = seen;
                    expectedOut = out;
                    continue;
                }
                ASSERT_EQ(out, expectedOut) << where;
                ASSERT_EQ(seen.windows.size(), expected.windows.size()) << where;
                for (std::size_t i = 0; i < seen.windows.size(); ++i) {
                    ASSERT_TRUE(same(seen.windows[i], expected.windows[i])) << where << ", window " << i;
                }
                ASSERT_EQ(seen.counts.size(), expected.counts.size()) << where;
                for (std::size_t i = 0; i < seen.counts.size(); ++i) {
                    ASSERT_TRUE(sameCounts(seen.counts[i], expected.counts[i])) << where << ", counts " << i;
                }
            }
        }
    }
}

// What a report looks up through the kernel: the letters of escapes spelled in
// lower case in a window, and the first unit marked from any point of a text,
// the windows behind the last whole one among them.
TYPED_TEST(Kernels, ReportLookupsAgreeWithPortable)
{
    using Text = std::basic_string<TypeParam>;
    auto alphabet = morvane::test::KernelAlphabet<TypeParam>();
    alphabet.insert(alphabet.end(),
                    {TypeParam('b'), TypeParam('d'), TypeParam('f'), TypeParam('B'), TypeParam('c'),
                     TypeParam('e'), TypeParam('g'), TypeParam('#'), TypeParam('\n')});
    if constexpr (sizeof(TypeParam) == 2) {
        alphabet.insert(alphabet.end(),
                        {TypeParam(0x2028), TypeParam(0x0162), TypeParam(0x6200), TypeParam(0x8062)});
    }
    std::mt19937 random(31);
    for (int round = 0; round < 2000; ++round) {
        const std::size_t length = kWindowUnits + random() % 200;
        const unsigned density = 2 + round % 40;
        Text text(length, TypeParam('x'));
        std::generate(text.begin(), text.end(), [&] {
            return random() % density == 0 ? alphabet[random() % alphabet.size()] : TypeParam('x');
        });
        for (const Kernel* kernel : morvane::scan::Supported()) {
            const auto where = std::string(kernel->name) + ", round " + std::to_string(round);
            for (std::size_t at = 0; at + kWindowUnits <= length; at += 7) {
                ASSERT_EQ(morvane::scan::Lowered(*kernel, text.data() + at),
                          morvane::scan::Lowered(morvane::scan::kPortable, text.data() + at))
                    << where << ", window at " << at;
                // The classification that marks gives the masks of the one that does not.
                morvane::scan::Classes masks;
                std::uint64_t marked = 0;
                morvane::scan::ClassifyMarkedInto(*kernel, text.data() + at, masks, marked);
                morvane::scan::Classes portableMasks;
                std::uint64_t portableMarked = 0;
                morvane::scan::ClassifyMarkedInto(morvane::scan::kPortable, text.data() + at, portableMasks,
                                                  portableMarked);
                ASSERT_EQ(marked, portableMarked) << where << ", window at " << at;
                ASSERT_TRUE(masks == morvane::scan::Classify(morvane::scan::kPortable, text.data() + at))
                    << where << ", window at " << at;
            }
            for (std::size_t from = 0; from <= length; from += 1 + random() % 9) {
                for (const std::size_t size : {length, std::max(kWindowUnits, from)}) {
                    ASSERT_EQ(morvane::scan::FirstMarked(*kernel, text.data(), from, size),
                              morvane::scan::FirstMarked(morvane::scan::kPortable, text.data(), from, size))
                        << where << ", from " << from << " in " << size;
                }
            }
        }
    }
}

// The portable kernel's own lookups, on texts where each is placed by hand.
TYPED_TEST(Kernels, PortableLooksUpLetteredEscapesAndMarks)
{
    using Text = std::basic_string<TypeParam>;
    Text window(kWindowUnits, TypeParam('x'));
    // Stated here on their own: the letters of "%2F", "%5B" and "%5D" in lower case, and their neighbours.
    const std::string_view placed = "bdfBDFaceg";
    for (std::size_t i = 0; i < placed.size(); ++i) {
        window[5 * i + 2] = TypeParam(placed[i]);
    }
    EXPECT_EQ(morvane::scan::Lowered(morvane::scan::kPortable, window.data()),
              std::uint64_t{1} << 2 | std::uint64_t{1} << 7 | std::uint64_t{1} << 12);

    Text text(100, TypeParam('x'));
    text[70] = TypeParam('#');
    text[90] = TypeParam('\n');
    EXPECT_EQ(morvane::scan::FirstMarked(morvane::scan::kPortable, text.data(), 0, 100), 70U);
    EXPECT_EQ(morvane::scan::FirstMarked(morvane::scan::kPortable, text.data(), 71, 100), 90U);
    EXPECT_EQ(morvane::scan::FirstMarked(morvane::scan::kPortable, text.data(), 91, 100), 100U);
    EXPECT_EQ(morvane::scan::FirstMarked(morvane::scan::kPortable, text.data(), 0, 64), 64U);
}

// Whole conversions through every kernel give what the portable one gives,
// and what the rules followed literally give, on texts of many blocks.
TYPED_TEST(Kernels, ConversionsAgreeWhateverTheKernel)
{
    using Text = std::basic_string<TypeParam>;
    using View = std::basic_string_view<TypeParam>;
    const auto alphabet = morvane::test::KernelAlphabet<TypeParam>();
    std::mt19937 random(16);
    for (int round = 0; round < 3000; ++round) {
        Text text{TypeParam('p'), TypeParam('?')};
        const auto length = random() % 400;
        const unsigned density = 1 + round % 6;
        for (unsigned i = 0; i < length; ++i) {
            text.push_back(random() % density == 0 ? alphabet[random() % alphabet.size()] : TypeParam('x'));
        }
        const auto slowPath = morvane::step_by_step::Convert(View(text), morvane::Mode::PathForm);
        const auto slowTrimmed = morvane::step_by_step::Convert(View(text), morvane::Mode::TrimOnly);
        for (const Kernel* kernel : morvane::scan::Supported()) {
            for (const morvane::Mode mode : {morvane::Mode::TrimOnly, morvane::Mode::PathForm}) {
                const auto& slow = mode == morvane::Mode::PathForm ? slowPath : slowTrimmed;
                Text out(3, TypeParam('o'));
                const auto appended = morvane::internal::AppendConvertedWith(*kernel, View(text), mode, out);
                const auto where = std::string(kernel->name) + ", mode " +
                                   std::to_string(static_cast<int>(mode)) + ", round " +
                                   std::to_string(round);
                ASSERT_TRUE(SameResult(Appended(appended, out, 3), slow)) << where;
                if (!appended) {
                    ASSERT_EQ(out, Text(3, TypeParam('o'))) << where;
                }
                // Into memory the bound sizes, with a fence behind it that
                // must stay as it is.
                constexpr std::size_t kFence = 64;
                const std::size_t bound = morvane::ConvertedBound(text.size(), mode);
                std::vector<TypeParam> into(bound + kFence, TypeParam('#'));
                const auto written =
                    morvane::internal::ConvertIntoWith(*kernel, View(text), mode, into.data());
                ASSERT_TRUE(SameResult(Appended(written, Text(into.data(), into.size()), 0), slow))
                    << where << ", into memory";
                ASSERT_EQ(View(into.data() + bound, kFence), Text(kFence, TypeParam('#'))) << where;
                // Read in place from memory whose padding holds every character the rules act on: none
                // of it may be read as text.
                Text memory = text;
                for (std::size_t i = 0; i < morvane::kPaddingUnits; ++i) {
                    memory.push_back(TypeParam("=&?%[]#5D"[i % 9]));
                }
                const morvane::PaddedView<TypeParam> padded(memory, text.size());
                const auto paddedInto =
                    morvane::internal::ConvertIntoWith(*kernel, padded, mode, into.data());
                ASSERT_TRUE(SameResult(Appended(paddedInto, Text(into.data(), into.size()), 0), slow))
                    << where << ", padded, into memory";
                Text paddedOut(3, TypeParam('o'));
                const auto paddedAppended =
                    morvane::internal::AppendConvertedWith(*kernel, padded, mode, paddedOut);
                ASSERT_TRUE(SameResult(Appended(paddedAppended, paddedOut, 3), slow)) << where << ", padded";
            }
        }
    }
}

// The one condition under which a key is written pass after pass: array
// keys with escaped brackets stay on the one-pass path, and every key where
// a removal can join units into a later row's match leaves it.
TYPED_TEST(Kernels, KeysNeedLiteralPassesOnlyWhereAJoinCanHappen)
{
    struct Row {
        const char* key;
        bool literal;
    };
    static const Row rows[] = {
        // Nothing a removal could join.
        {"f%5Bsize%5D", false},
        {"f%5Bc%5D%5B%5D", false},
        {"b[]", false},
        {"%5Dx", false},
        {"]%", false},
        {"%2F]", false},
        {"k%20", false},
        // A "%5D" behind "%5" completes only what its own pass has passed.
        {"a%5%5DD", false},
        // A removal between the start and the rest of a later match.
        {"%2%5DF", true},
        {"%%5D26", true},
        {"%5]D", true},
        {"%2]F", true},
        {"%]26", true},
        {"%2]]F", true},
        {"%2%5]DF", true},
    };
    for (const Row& row : rows) {
        const auto key = morvane::step_by_step::Utf8To<TypeParam>(row.key);
        const std::basic_string_view<TypeParam> view(key);
        for (const Kernel* kernel : morvane::scan::Supported()) {
            morvane::scan::Scanner<TypeParam> scanner(*kernel, view);
            morvane::path_rules::ScannerStops<TypeParam> stops(scanner);
            EXPECT_EQ(morvane::path_rules::NeedsLiteralPasses(scanner, stops, 0, view.size()), row.literal)
                << row.key << " with " << kernel->name;
        }
    }
}

// A special unit in a window is written with one store of what its row
// writes there, and the text behind it read as a word: only a whole match
// inside the piece, spelled as the row spells it, is replaced; anything else
// stays for the next run to copy. What memory holds past the piece (padding
// may hold anything) never completes a match.
TYPED_TEST(Kernels, SpecialUnitReplacedOnlyByItsWholeMatch)
{
    using morvane::rules::Piece;
    struct Row {
        const char* piece; // from the special unit to the piece's end
        const char* after; // what memory holds behind it
        Piece in;
        const char* written;
        std::size_t taken;
    };
    static const Row rows[] = {
        // Each row where it changes the piece.
        {"[x", "", Piece::Key, "-", 1},
        {"%5Bx", "", Piece::Key, "-", 3},
        {"]x", "", Piece::Key, "", 1},
        {"%5D", "", Piece::Key, "", 3},
        {"%20", "", Piece::Value, "+", 3},
        {"%2Fb", "", Piece::Key, "-percent-2F", 3},
        {"%26b", "", Piece::Value, "-percent-26", 3},
        {"%20", "%20", Piece::Value, "+", 3},
        // Kept as they stand in the other piece.
        {"[x", "", Piece::Value, "", 0},
        {"%5D", "", Piece::Value, "", 0},
        {"%20", "", Piece::Key, "", 0},
        // Not a whole match: in lower case, or cut short by the piece's end, whatever follows in memory.
        {"%2fb", "", Piece::Value, "", 0},
        {"%5b", "", Piece::Key, "", 0},
        {"%2", "", Piece::Value, "", 0},
        {"%2", "F", Piece::Key, "", 0},
        {"%", "20", Piece::Value, "", 0},
        {"%5", "D", Piece::Key, "", 0},
        {"%%20", "", Piece::Value, "", 0},
        // Ended by a unit a kernel marks, which no match holds behind its first: read with no cut.
        {"%2F", "&x", Piece::Key, "-percent-2F", 3},
        {"]", "=x", Piece::Key, "", 1},
        {"[", "=", Piece::Key, "-", 1},
        {"%20", "&", Piece::Value, "+", 3},
        {"%2", "&F", Piece::Value, "", 0},
        {"%", "=20", Piece::Value, "", 0},
        {"%5", "?D", Piece::Key, "", 0},
        {"%2", "%20", Piece::Value, "", 0},
    };
    for (const Row& row : rows) {
        const auto piece = morvane::step_by_step::Utf8To<TypeParam>(row.piece);
        auto text = piece + morvane::step_by_step::Utf8To<TypeParam>(row.after);
        text.resize(text.size() + 8, TypeParam(0)); // readable a word beyond
        std::basic_string<TypeParam> out(64, TypeParam('.'));
        TypeParam* at = out.data();
        const std::size_t taken =
            row.in == Piece::Key
                ? morvane::path_rules::ReplaceAt<Piece::Key>(at, text.data(), piece.size())
                : morvane::path_rules::ReplaceAt<Piece::Value>(at, text.data(), piece.size());
        EXPECT_EQ(taken, row.taken) << row.piece << "|" << row.after;
        EXPECT_EQ(out.substr(0, static_cast<std::size_t>(at - out.data())),
                  morvane::step_by_step::Utf8To<TypeParam>(row.written))
            << row.piece << "|" << row.after;
        if (*row.after == '\0' || !morvane::rules::IsLookedFor(*row.after)) {
            continue;
        }
        std::basic_string<TypeParam> inside(64, TypeParam('.'));
        at = inside.data();
        morvane::path_rules::detail::Unseen none;
        const std::size_t insideTaken =
            row.in == Piece::Key ? morvane::path_rules::ReplaceInsideAt<Piece::Key>(at, text.data(), none)
                                 : morvane::path_rules::ReplaceInsideAt<Piece::Value>(at, text.data(), none);
        EXPECT_EQ(insideTaken, row.taken) << "inside: " << row.piece << "|" << row.after;
        EXPECT_EQ(inside.substr(0, static_cast<std::size_t>(at - inside.data())),
                  morvane::step_by_step::Utf8To<TypeParam>(row.written))
            << "inside: " << row.piece << "|" << row.after;
    }
}

// MORVANE_KERNEL picks the kernel, so that each one can run the whole suite.
// The LFs of windows read one after another: by hand for the portable kernel, then every kernel against it
// on random bytes, with the units next to an LF that a loose compare would take for one.
TEST(LineFeeds, EveryKernelMarksEachLineFeed)
{
    std::string windows(3 * kWindowUnits, 'x');
    for (const std::size_t k : {0, 1, 31, 32, 63, 64, 100, 191}) {
        windows[k] = '\n';
    }
    windows[2] = '\r';
    windows[65] = '\x8a';
    windows[66] = '\0';
    std::uint64_t masks[3] = {};
    morvane::scan::kPortable.lineFeeds(windows.data(), 3, masks);
    EXPECT_EQ(masks[0], 0x8000000180000003U);
    EXPECT_EQ(masks[1], 0x0000001000000001U);
    EXPECT_EQ(masks[2], 0x8000000000000000U);

    const std::string_view alphabet("\n\r\x8a\0\x0b\tx", 7);
    std::mt19937 random(10);
    std::string bytes(8 * kWindowUnits, 'x');
    for (int round = 0; round < 2000; ++round) {
        const unsigned density = 1 + round % 8;
        std::generate(bytes.begin(), bytes.end(),
                      [&] { return random() % density == 0 ? alphabet[random() % alphabet.size()] : 'x'; });
        std::uint64_t expected[8] = {};
        morvane::scan::kPortable.lineFeeds(bytes.data(), 8, expected);
        for (const Kernel* kernel : morvane::scan::Supported()) {
            std::uint64_t got[8] = {};
            kernel->lineFeeds(bytes.data(), 8, got);
            ASSERT_TRUE(std::equal(got, got + 8, expected)) << kernel->name << ", round " << round;
        }
    }
}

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
