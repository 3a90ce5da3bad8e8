// The filter's parts in process: the line reader at block edges, the
// options, and the whole filter on several threads against one.
#include "buffer.h"
#include "converted.h"
#include "filter.h"
#include "io.h"
#include "line_reader.h"
#include "options.h"
#include "pool.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <standard_descriptors.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace {

// Allocations larger than this fail, as the largest do first when memory runs short.
std::atomic<std::size_t> largestAllocation{SIZE_MAX};
// What new has handed out and delete not yet taken back, as malloc counts it.
std::atomic<std::size_t> liveBytes{0};

} // namespace

// Every form of new and delete that a program may replace but the aligned ones, so that each pair is this
// file's own.
void* operator new(std::size_t size)
{
    if (size > largestAllocation.load(std::memory_order_relaxed)) {
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        liveBytes += malloc_usable_size(memory);
        return memory;
    }
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t& /*unused*/) noexcept
{
    try {
        return operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new(size, tag);
}

// The memory comes from malloc() above, which GCC cannot see where it inlines a delete.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* memory) noexcept
{
    if (memory != nullptr) {
        liveBytes -= malloc_usable_size(memory);
    }
    std::free(memory);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

void operator delete[](void* memory) noexcept
{
    operator delete(memory);
}

void operator delete(void* memory, std::size_t /*size*/) noexcept
{
    operator delete(memory);
}

void operator delete[](void* memory, std::size_t /*size*/) noexcept
{
    operator delete(memory);
}

void operator delete(void* memory, const std::nothrow_t& /*unused*/) noexcept
{
    operator delete(memory);
}

void operator delete[](void* memory, const std::nothrow_t& /*unused*/) noexcept
{
    operator delete(memory);
}

namespace {

using morvane::cli::Got;
using morvane::cli::ReadFunction;

// A source whose reads bring the pieces in turn, each cut to the room a
// read offers, then the end, or `error` once the pieces are used up.
struct Pieces {
    std::vector<std::string> pieces;
    int error = 0;
    std::size_t next = 0;
    std::size_t offset = 0;
    std::size_t reads = 0;

    Got Read(char* into, std::size_t room)
    {
        ++reads;
        if (next == pieces.size()) {
            return {0, error};
        }
        const std::string& piece = pieces[next];
        const std::size_t size = std::min(room, piece.size() - offset);
        std::copy_n(piece.data() + offset, size, into);
        offset += size;
        if (offset == piece.size()) {
            ++next;
            offset = 0;
        }
        return {size, 0};
    }
    ReadFunction Function()
    {
        return [this](char* into, std::size_t room) { return Read(into, room); };
    }
};

TEST(LineReader, LineEndsAtLfWithTheCrBeforeIt)
{
    struct Row {
        std::string_view lines, text, ending;
    };
    const Row rows[] = {
        {"a\nb", "a", "\n"},
        {"a\r\nb", "a", "\r\n"},
        {"\r\n", "", "\r\n"},
        {"\n", "", "\n"},
        // A CR anywhere but before the LF is text.
        {"a\rb\n", "a\rb", "\n"},
        {"a\r\r\n", "a\r", "\r\n"},
        {"\ra\n", "\ra", "\n"},
        // The last line may have no ending.
        {"a\r", "a\r", ""},
        {"b", "b", ""},
        {"", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(std::string(row.lines)));
        const morvane::cli::Line line = morvane::cli::FirstLine(row.lines);
        EXPECT_EQ(line.text, row.text);
        EXPECT_EQ(line.ending, row.ending);
        // Lines are cut just past the LF, so a cut never splits a CR LF.
        const char* const past = morvane::cli::PastLastLine(row.lines.data(), row.lines.size());
        const std::size_t wantPast = row.lines.rfind('\n') + 1;
        EXPECT_EQ(past == nullptr ? 0 : past - row.lines.data(), static_cast<std::ptrdiff_t>(wantPast));
    }
}

// The LFs of some lines found a window at a time: at every offset around the edges of a window and of the
// windows read at once, from memory that ends with the lines, or goes on with LFs of its own for less than a
// window, for a whole padding, or for more than the windows read at once.
TEST(LineReader, LineFeedsAtEveryOffset)
{
    for (const std::size_t size : {0, 1, 2, 63, 64, 65, 127, 128, 129, 200, 511, 512, 513, 900, 1023, 1500}) {
        for (const std::size_t every : {1, 2, 7, 63, 64, 65, 300, 513}) {
            std::string lines(size, 'x');
            std::vector<std::size_t> expected;
            for (std::size_t i = every - 1; i < size; i += every) {
                lines[i] = '\n';
                expected.push_back(i);
            }
            expected.push_back(size);
            for (const std::size_t behind :
                 {std::size_t{0}, std::size_t{3}, morvane::kPaddingUnits, std::size_t{600}}) {
                SCOPED_TRACE("size " + std::to_string(size) + ", LF every " + std::to_string(every) + ", " +
                             std::to_string(behind) + " behind");
                const std::size_t length = size + behind;
                const auto memory = std::make_unique<char[]>(std::max<std::size_t>(length, 1));
                std::copy(lines.begin(), lines.end(), memory.get());
                std::fill_n(memory.get() + size, behind, '\n');
                morvane::cli::LineFeeds feeds(morvane::PaddedView<char>({memory.get(), length}, size));
                std::vector<std::size_t> found;
                do {
                    found.push_back(feeds.Next());
                } while (found.back() != size && found.size() <= size);
                EXPECT_EQ(found, expected);
                EXPECT_EQ(feeds.Next(), size); // and so on, once they are all found
            }
        }
    }
}

struct ReaderRow {
    const char* name;
    std::size_t blockSize;
    std::vector<std::string> reads;
    std::vector<std::string> lines; // as the callback gets them
    int error = 0;                  // of the read after the last piece
};

TEST(LineReader, CutsLinesAcrossReadsAndBlocks)
{
    const std::string longLine = std::string(50, 'x') + "\n";
    const ReaderRow rows[] = {
        // One read of a file: a line ending one byte before, at and after the edge of an 8-byte block.
        {"edge-1", 8, {"p?a=12\nq?b=1\n"}, {"p?a=12\n", "q?b=1\n"}},
        {"edge", 8, {"p?a=123\nq?b=1\n"}, {"p?a=123\n", "q?b=1\n"}},
        {"edge+1", 8, {"p?a=1234\nq?b=1\n"}, {"p?a=1234\n", "q?b=1\n"}},
        {"edge-crlf", 8, {"p?a=12\r\nq\r\n"}, {"p?a=12\r\n", "q\r\n"}},
        // CRLF split across two reads is one ending, not a CR in the next line.
        {"crlf-split", 64, {"p?a=1\r", "\nq?b=2\r\n"}, {"p?a=1\r\n", "q?b=2\r\n"}},
        {"crlf-split-at-edge", 6, {"p?a=1\r", "\nq\n"}, {"p?a=1\r\n", "q\n"}},
        {"cr-alone", 64, {"a\rb\n"}, {"a\rb\n"}},
        // A line longer than a block, in one read and in many.
        {"long-line", 8, {longLine + "z\n"}, {longLine, "z\n"}},
        {"long-line-pieces",
         8,
         {longLine.substr(0, 7), longLine.substr(7, 30), longLine.substr(37) + "z"},
         {longLine, "z"}},
        {"long-last-unended", 8, {std::string(20, 'y')}, {std::string(20, 'y')}},
        // The ends of input.
        {"empty", 8, {}, {}},
        {"last-unended", 64, {"a\nb"}, {"a\n", "b"}},
        {"empty-lines", 64, {"\n\n", "\r\n"}, {"\n", "\n", "\r\n"}},
        {"line-split-3-reads", 64, {"ab", "cd", "e\n"}, {"abcde\n"}},
        // A failed read loses only the unfinished line.
        {"read-error", 64, {"a\nb"}, {"a\n"}, EIO},
    };
    for (const ReaderRow& row : rows) {
        SCOPED_TRACE(row.name);
        Pieces source{row.reads, row.error};
        std::vector<std::string> lines;
        const int error =
            morvane::cli::ReadLines(source.Function(), row.blockSize, [&](const morvane::cli::Line& line) {
                lines.push_back(std::string(line.text) + std::string(line.ending));
            });
        EXPECT_EQ(error, row.error);
        EXPECT_EQ(lines, row.lines);
        // However the reads fell, no read fills the padding that each block keeps behind its lines.
        Pieces again{row.reads, row.error};
        morvane::cli::BlockReader reader(again.Function(), row.blockSize);
        morvane::cli::Block block;
        while (reader.Next(block) == 0 && block.size != 0) {
            EXPECT_TRUE(block.Padded().padded()) << block.size << " of " << block.bytes.size();
        }
    }
}

TEST(LineReader, BlockGoesOutWhenAReadBringsALineEnd)
{
    // As at a terminal: the second read would wait for the user, so the
    // first line must go out before it.
    Pieces source{{"p?a=1\nq?b", "=2\n"}};
    morvane::cli::BlockReader reader(source.Function(), 1024);
    morvane::cli::Block block;
    ASSERT_EQ(reader.Next(block), 0);
    EXPECT_EQ(block.Lines(), "p?a=1\n");
    EXPECT_EQ(source.reads, 1U);
    ASSERT_EQ(reader.Next(block), 0);
    EXPECT_EQ(block.Lines(), "q?b=2\n");
    ASSERT_EQ(reader.Next(block), 0);
    EXPECT_EQ(block.size, 0U);
}

TEST(LineReader, MemoryGoesBackAfterALongLine)
{
    Pieces source{{std::string(1000, 'x') + "\n", "short\n"}};
    morvane::cli::BlockReader reader(source.Function(), 16);
    morvane::cli::Block block;
    ASSERT_EQ(reader.Next(block), 0);
    EXPECT_EQ(block.size, 1001U);
    ASSERT_EQ(reader.Next(block), 0);
    EXPECT_EQ(block.Lines(), "short\n");
    EXPECT_LE(block.bytes.size(), 16U + morvane::kPaddingUnits);
}

// A conversion writes into Room, beyond its result too; only what Commit keeps is the buffer's, and the next
// write goes on right behind it, across growth.
TEST(Buffer, KeepsOnlyWhatIsCommitted)
{
    morvane::cli::Buffer buffer;
    buffer.Append("ab");
    char* room = buffer.Room(100);
    std::fill_n(room, 100, 'x'); // scratch past the result, as the kernels write
    buffer.Commit(3);
    buffer.Push('\n');
    EXPECT_EQ(buffer.View(), "abxxx\n");
    room = buffer.Room(10000); // grows: what was kept moves along
    std::copy_n("yz", 2, room);
    buffer.Commit(2);
    EXPECT_EQ(buffer.View(), "abxxx\nyz");
    buffer.CutTo(2);
    buffer.Append("c");
    EXPECT_EQ(buffer.View(), "abc");
}

// The filter's out-of-memory handling goes back to what was written before the input that ran out: room
// that cannot be had leaves the buffer as it was.
TEST(Buffer, FailedGrowthLeavesItAsItWas)
{
    morvane::cli::Buffer buffer;
    buffer.Append("abc");
    const std::size_t capacity = buffer.Capacity();
    largestAllocation = 4096;
    EXPECT_THROW((void)buffer.Room(8192), std::bad_alloc);
    // Room that no size_t counts, as a saturated bound asks, fails as memory that runs out does.
    EXPECT_THROW((void)buffer.Room(SIZE_MAX), std::bad_alloc);
    largestAllocation = SIZE_MAX;
    EXPECT_EQ(buffer.View(), "abc");
    EXPECT_EQ(buffer.Capacity(), capacity);
}

// Emptied for the next block, it keeps memory up to `keep`, so that blocks reuse it, and gives back more.
TEST(Buffer, ClearKeepsUpToItsLimit)
{
    morvane::cli::Buffer buffer;
    (void)buffer.Room(1000);
    const std::size_t capacity = buffer.Capacity();
    buffer.Commit(10);
    buffer.Clear(capacity);
    EXPECT_TRUE(buffer.Empty());
    EXPECT_EQ(buffer.Capacity(), capacity);
    buffer.Clear(capacity - 1);
    EXPECT_EQ(buffer.Capacity(), 0U);
}

// The filter run in process on `input` read in `pieces`-sized reads, with no
// allocation larger than `largest` while it runs.
struct Ran {
    std::string out;
    std::string err;
    int status = -1;
};

Ran RunFilter(const std::vector<std::string>& arguments, const std::string& input, std::size_t piece,
              std::size_t blockSize, unsigned jobs, std::size_t largest = SIZE_MAX)
{
    std::vector<std::string> owned = arguments;
    std::vector<char*> argv(owned.size());
    std::transform(owned.begin(), owned.end(), argv.begin(),
                   [](std::string& argument) { return argument.data(); });
    auto parsed = morvane::cli::ParseOptions(argv, jobs);
    Ran run;
    if (const auto* leave = std::get_if<morvane::cli::Leave>(&parsed)) {
        (leave->toStandardError ? run.err : run.out) = leave->text;
        run.status = leave->status;
        return run;
    }
    Pieces source;
    for (std::size_t at = 0; at < input.size(); at += piece) {
        source.pieces.push_back(input.substr(at, piece));
    }
    const morvane::cli::Streams streams{source.Function(),
                                        {},
                                        [&run](std::string_view bytes) {
                                            run.out.append(bytes);
                                            return 0;
                                        },
                                        [&run](std::string_view bytes) {
                                            run.err.append(bytes);
                                            return 0;
                                        },
                                        blockSize};
    largestAllocation = largest;
    run.status = morvane::cli::RunFilter(std::get<morvane::cli::Options>(parsed), streams);
    largestAllocation = SIZE_MAX;
    return run;
}

struct FilterRow {
    const char* name;
    std::vector<std::string> arguments;
    std::string input;
    std::string out;
    std::string err;
    int status;
};

TEST(Filter, KeepNotesAndMessages)
{
    const FilterRow rows[] = {
        // --keep writes an input without a result as it is, quietly, with status 0.
        {"keep-lines",
         {"-k"},
         "https://example.com/\np?a=1&b=\np?a=\r\n",
         "https://example.com/\np//a/1\np?a=\r\n",
         "",
         0},
        {"keep-no-path-form", {"--keep"}, "p?a=1&flag\np?a=1&\np?&a=1", "p?a=1&flag\np?a=1&\np?&a=1", "", 0},
        {"keep-trim-only", {"--keep", "--trim-only"}, "p?a=1&flag\nnope\n", "p?a=1&flag\nnope\n", "", 0},
        {"keep-arguments", {"-k", "nope", "p?a=1"}, "", "nope\np//a/1\n", "", 0},
        {"keep-whole", {"-k", "--whole"}, "p?a=", "p?a=", "", 0},
        {"no-keep",
         {},
         "nope\n",
         "\n",
         "morvane-cli: line 1: no result: No arguments: there is no \"?\" before the "
         "first \"&\" or the end.\n",
         1},
        // A trailing "&" in path form is told as what it is.
        {"trailing-amp",
         {},
         "p?a=1&\n",
         "\n",
         "morvane-cli: line 1: no result: The empty argument after the last \"&\" has no path form.\n",
         1},
        {"named-argument",
         {"p?a=1&flag"},
         "",
         "\n",
         "morvane-cli: address 1: no result: Argument 2 (\"flag\") has no \"=\", so it has no path form.\n",
         1},
        // A blank line stays blank, quietly; an ADDRESS or a whole input that is empty has no result.
        {"blank-lines", {}, "\np?a=1&b=\n\r\n\n", "\np//a/1\n\r\n\n", "", 0},
        {"blank-lines-notes", {"--notes", "--trim-only"}, "\n\np?a=1\n", "\n\np?a=1\n", "", 0},
        {"blank-address",
         {""},
         "",
         "\n",
         "morvane-cli: address 1: no result: There is no address to convert.\n",
         1},
        {"blank-whole",
         {"--whole"},
         "",
         "",
         "morvane-cli: standard input: no result: There is no address to convert.\n",
         1},
        // What a sentence quotes cannot hide or reorder the words around it.
        {"escapes",
         {"p?a=1&\xE2\x80\xAE"
          "flag",
          "p?a=1&\xC2\x85\xFF"},
         "",
         "\n\n",
         "morvane-cli: address 1: no result: Argument 2 (\"\\u202Eflag\") has no \"=\", so it has no path "
         "form.\n"
         "morvane-cli: address 2: no result: Argument 2 (\"\\u0085\\xFF\") has no \"=\", so it has no path "
         "form.\n",
         1},
        {"escapes-result-exact", {"p?a=\xE2\x80\xAE\xFF"}, "", "p//a/\xE2\x80\xAE\xFF\n", "", 0},
        // A lone CR is part of its line: one line, not several.
        {"lone-cr",
         {"--notes", "--trim-only"},
         "p?a=1\rq?b=2\n",
         "p?a=1\rq\n",
         "morvane-cli: line 1: note: Argument 1 loses \"?b=2\" behind a second \"?\".\n",
         0},
        // --notes tells what is lost beside empty arguments, and only that.
        {"notes-question",
         {"--notes"},
         "login?next=/cart?id=5&ref=\n",
         "login//next//cart\n",
         "morvane-cli: line 1: note: Argument 1 loses \"?id=5\" behind a second \"?\".\n",
         0},
        {"notes-equals",
         {"--notes"},
         "p?a=1\np?a=x=y&b=\n",
         "p//a/1\np//a/x\n",
         "morvane-cli: line 2: note: Argument 1 loses \"=y\" behind a second \"=\".\n",
         0},
        {"notes-equals-trim-only", {"--notes", "--trim-only"}, "p?a=x=y\n", "p?a=x=y\n", "", 0},
        {"notes-fragment",
         {"--notes"},
         "p?a=1#top\n",
         "p//a/1#top\n",
         "morvane-cli: line 1: note: Argument 1 carries the fragment \"#top\" along.\n",
         0},
        {"notes-space",
         {"--notes", "--trim-only"},
         "p?a=1 \r\np?a=1\t\n",
         "p?a=1 \r\np?a=1\t\n",
         "morvane-cli: line 1: note: The space at the end is part of the last argument.\n"
         "morvane-cli: line 2: note: The tab at the end is part of the last argument.\n",
         0},
        {"notes-only-empty-lost", {"--notes"}, "p?a=1&b=&c=\n", "p//a/1\n", "", 0},
        // A value dropped for its last "=" is told; so is why every argument was dropped.
        {"notes-value",
         {"--notes"},
         "https://ex.com/cb?token=YWJjZA==&utm_source=&id=7\n",
         "https://ex.com/cb//id/7\n",
         "morvane-cli: line 1: note: \"token=YWJjZA==\" is dropped for its last \"=\".\n",
         0},
        {"notes-nothing-left",
         {"--notes"},
         "p?a=1#x=\n",
         "\n",
         "morvane-cli: line 1: no result: Every argument ends in \"=\", so none is left.\n"
         "morvane-cli: line 1: note: Argument 1 is dropped: \"#x=\" ends in \"=\".\n",
         1},
        {"notes-lower-case",
         {"--notes"},
         "p?a=%2fb&c=%5bx\n",
         "p//a/%2fb/c/%5bx\n",
         "morvane-cli: line 1: note: Argument 1 keeps \"%2f\" as it is: escapes are rewritten only in upper "
         "case.\n",
         0},
        {"notes-off", {}, "login?next=/cart?id=5&ref=\np?a=x=y\n", "login//next//cart\np//a/x\n", "", 0},
        {"notes-arguments",
         {"--notes", "p?a=x=y"},
         "",
         "p//a/x\n",
         "morvane-cli: address 1: note: Argument 1 loses \"=y\" behind a second \"=\".\n",
         0},
        {"notes-whole",
         {"--notes", "--whole"},
         "p?a=1\n",
         "p//a/1\n",
         "morvane-cli: standard input: note: The line break at the end is part of the last "
         "argument.\n",
         0},
        // Usage errors.
        {"jobs-zero",
         {"--jobs", "0"},
         "",
         "",
         "morvane-cli: --jobs takes a number from 1 to 1024, not '0'\n"
         "Try 'morvane-cli --help' for more information.\n",
         2},
        {"jobs-missing",
         {"-j"},
         "",
         "",
         "morvane-cli: option '-j' needs a number from 1 to 1024\n"
         "Try 'morvane-cli --help' for more information.\n",
         2},
        {"jobs-missing-long",
         {"--jobs"},
         "",
         "",
         "morvane-cli: option '--jobs' needs a number from 1 to 1024\n"
         "Try 'morvane-cli --help' for more information.\n",
         2},
        {"jobs-letter",
         {"-jk"},
         "",
         "",
         "morvane-cli: -j takes a number from 1 to 1024, not 'k'\n"
         "Try 'morvane-cli --help' for more information.\n",
         2},
        // Unknown and ambiguous options as getopt_long words them, quoted as typed.
        {"letters-unknown",
         {"-kx"},
         "",
         "",
         "morvane-cli: invalid option -- 'x'\n"
         "Try 'morvane-cli --help' for more information.\n",
         2},
        {"long-takes-no-value",
         {"--notes=yes"},
         "",
         "",
         "morvane-cli: option '--notes' doesn't allow an argument\n"
         "Try 'morvane-cli --help' for more information.\n",
         2},
        {"long-ambiguous",
         {"--=1"},
         "",
         "",
         "morvane-cli: option '--=1' is ambiguous; possibilities: '--trim-only' '--whole' '--keep' '--notes' "
         "'--jobs' '--help' '--version'\n"
         "Try 'morvane-cli --help' for more information.\n",
         2},
        {"long-unknown",
         {"--notes-all"},
         "",
         "",
         "morvane-cli: unrecognized option '--notes-all'\n"
         "Try 'morvane-cli --help' for more information.\n",
         2},
        {"long-unknown-value",
         {"--bogus=1"},
         "",
         "",
         "morvane-cli: unrecognized option '--bogus=1'\n"
         "Try 'morvane-cli --help' for more information.\n",
         2},
        // Short options combine, and a long one may be shortened as far as it is the only one so begun.
        {"letters-combined", {"-kj2", "nope"}, "", "nope\n", "", 0},
        {"letters-combined-next", {"-kj", "2", "nope"}, "", "nope\n", "", 0},
        {"long-prefixes",
         {"--not", "--tr", "--k", "--jo=2", "--jo", "3", "p?a=1&b=2?x"},
         "",
         "p?a=1&b=2?x\n",
         "",
         0},
        {"long-prefix-notes",
         {"--no", "p?a=1?x"},
         "",
         "p//a/1\n",
         "morvane-cli: address 1: note: Argument 1 loses \"?x\" behind a second \"?\".\n",
         0},
        {"jobs-word",
         {"--jobs=x"},
         "",
         "",
         "morvane-cli: --jobs takes a number from 1 to 1024, not 'x'\n"
         "Try 'morvane-cli --help' for more information.\n",
         2},
        {"jobs-forms", {"-j3", "--jobs=2", "-j", "5", "--jobs", "7", "p?a=1"}, "", "p//a/1\n", "", 0},
    };
    for (const FilterRow& row : rows) {
        SCOPED_TRACE(std::string(row.name) + ": " + row.input);
        for (const unsigned jobs : {1U, 3U}) {
            SCOPED_TRACE("jobs " + std::to_string(jobs));
            const Ran run = RunFilter(row.arguments, row.input, 3, 8, jobs);
            EXPECT_EQ(run.out, row.out);
            EXPECT_EQ(run.err, row.err);
            EXPECT_EQ(run.status, row.status);
        }
    }
}

// Lines of every kind the filter treats apart, some longer than a block.
std::string MixedLines(std::size_t count)
{
    static const char* const kinds[] = {
        "https://shop.example.com/item?id=7&sort=&q=red%20shoes&f%5Bsize%5D=42&ref=\n",
        "https://example.com/\n",
        "p?a=1&flag\r\n",
        "login?next=/cart?id=5&ref=\n",
        "p?a=x=y&b=#top\n",
        "\n",
        "p?a=1&\r\n",
        "p?a=1 \n",
    };
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        if (i % 97 == 50) {
            text.append("p?v=").append(3000 + i, 'x').append("&e=\n");
        } else {
            text.append(kinds[(i * 7) % std::size(kinds)]);
        }
    }
    text.append("p?last=1&e="); // no ending
    return text;
}

// Lines read in place give what the same lines in memory of exactly their size give, whatever their padding
// holds: the last line, with no ending, would change if any of it were read as its text.
TEST(Filter, PaddingIsNeverReadAsALine)
{
    const std::string input = MixedLines(300);
    const auto exact = std::make_unique<char[]>(input.size());
    std::copy(input.begin(), input.end(), exact.get());
    for (const std::string_view padding : {"1&x", "=", "\n&=\n"}) {
        std::string memory = input;
        while (memory.size() < input.size() + morvane::kPaddingUnits) {
            memory.append(padding);
        }
        for (const morvane::Mode mode : {morvane::Mode::PathForm, morvane::Mode::TrimOnly}) {
            SCOPED_TRACE(testing::PrintToString(std::string(padding)) + " mode " +
                         std::to_string(static_cast<int>(mode)));
            const morvane::cli::Settings settings{mode, false, false};
            morvane::cli::Batch alone;
            morvane::cli::ConvertLines(std::string_view(exact.get(), input.size()), settings, alone);
            morvane::cli::Batch padded;
            morvane::cli::ConvertLines(morvane::PaddedView<char>(memory, input.size()), settings, padded);
            EXPECT_EQ(padded.results.View(), alone.results.View());
            EXPECT_EQ(padded.texts, alone.texts);
            EXPECT_EQ(padded.inputs, alone.inputs);
            EXPECT_EQ(padded.lastLineUnended, alone.lastLineUnended);
        }
    }
}

TEST(Filter, SameOutputOnEveryNumberOfJobs)
{
    const std::string input = MixedLines(3000);
    const std::vector<std::vector<std::string>> settings = {
        {}, {"--trim-only"}, {"--keep"}, {"--notes"}, {"--notes", "--trim-only", "-k"}};
    for (const auto& arguments : settings) {
        for (const std::size_t blockSize : {std::size_t{64}, std::size_t{4096}}) {
            const Ran one = RunFilter(arguments, input, 1000, blockSize, 1);
            ASSERT_FALSE(one.out.empty());
            for (const unsigned jobs : {2U, 3U, 8U}) {
                SCOPED_TRACE(testing::PrintToString(arguments) + " block " + std::to_string(blockSize) +
                             " jobs " + std::to_string(jobs));
                const Ran many = RunFilter(arguments, input, 777, blockSize, jobs);
                EXPECT_EQ(many.out, one.out);
                EXPECT_EQ(many.err, one.err);
                EXPECT_EQ(many.status, one.status);
            }
        }
    }
}

TEST(Filter, MemoryGoesBackAfterALongLineOnEveryNumberOfJobs)
{
    // The blocks of a filter given 4 KiB blocks shrink back to that size once
    // the lines after a line of 300 KiB are converted, on one thread and on
    // several: a block size of its own would keep the line's results, there
    // until the thread that converted it ends. Looked at once three quarters of
    // the output are written, long before the input ends.
    constexpr std::size_t kBlock = 4096;
    constexpr std::size_t kShortLines = 20000;
    std::string input = "p?a=" + std::string(std::size_t{300} << 10, 'x') + "&b=\n";
    for (std::size_t i = 0; i < kShortLines; ++i) {
        input += "p?a=1&b=\n";
    }
    // Each line's "?" becomes "//" and its "&b=" goes.
    const std::size_t outputSize = input.size() - 2 * (kShortLines + 1);
    for (const unsigned jobs : {1U, 3U}) {
        SCOPED_TRACE("jobs " + std::to_string(jobs));
        Pieces source;
        for (std::size_t at = 0; at < input.size(); at += kBlock) {
            source.pieces.push_back(input.substr(at, kBlock));
        }
        std::size_t written = 0;
        std::size_t liveLate = 0; // once three quarters are written
        const morvane::cli::Streams streams{source.Function(),
                                            {},
                                            [&](std::string_view bytes) {
                                                written += bytes.size();
                                                if (liveLate == 0 && written >= outputSize / 4 * 3) {
                                                    liveLate = liveBytes.load();
                                                }
                                                return 0;
                                            },
                                            [](std::string_view /*bytes*/) { return 0; },
                                            kBlock};
        morvane::cli::Options options;
        options.jobs = jobs;
        const std::size_t before = liveBytes.load();
        ASSERT_EQ(morvane::cli::RunFilter(options, streams), morvane::cli::kAllConverted);
        ASSERT_EQ(written, outputSize);
        EXPECT_LT(liveLate - before, std::size_t{256} << 10);
    }
}

namespace {

// Input that never ends: the same line, as much of it as there is room for.
Got EndlessLines(char* into, std::size_t room)
{
    const std::string_view line = "p?a=1&b=\n";
    const std::size_t size = std::min(room, line.size());
    std::copy_n(line.data(), size, into);
    return Got{size, 0};
}

} // namespace

// A write that fails stops every thread, whether it gives an error or memory runs out while a block is
// written (here thrown by the writing itself). The input is endless: the filter ends only if the failure
// stops the reader.
TEST(Filter, FailedWriteStopsEveryThread)
{
    struct Row {
        const char* name;
        int (*fail)(); // what each write after the third does
        std::string_view message;
    };
    const Row rows[] = {
        {"no-space", [] { return ENOSPC; }, "morvane-cli: write error: No space left on device\n"},
        {"out-of-memory", []() -> int { throw std::bad_alloc(); }, "morvane-cli: out of memory\n"},
    };
    for (const Row& row : rows) {
        for (const unsigned jobs : {1U, 4U}) {
            SCOPED_TRACE(std::string(row.name) + ", jobs " + std::to_string(jobs));
            std::string err;
            int writes = 0;
            const morvane::cli::Streams streams{
                EndlessLines,
                {},
                [&writes, &row](std::string_view) { return ++writes > 3 ? row.fail() : 0; },
                [&err](std::string_view bytes) {
                    err.append(bytes);
                    return 0;
                },
                256};
            morvane::cli::Options options;
            options.jobs = jobs;
            EXPECT_EQ(morvane::cli::RunFilter(options, streams), morvane::cli::kTrouble);
            EXPECT_EQ(writes, 4);
            EXPECT_EQ(err, row.message);
        }
    }
}

TEST(Filter, ReaderGoneIsQuiet)
{
    std::string err;
    Pieces source{{MixedLines(500)}};
    const morvane::cli::Streams streams{source.Function(),
                                        {},
                                        [](std::string_view) { return EPIPE; },
                                        [&err](std::string_view bytes) {
                                            err.append(bytes);
                                            return 0;
                                        },
                                        128};
    morvane::cli::Options options;
    options.jobs = 3;
    EXPECT_EQ(morvane::cli::RunFilter(options, streams), morvane::cli::kTrouble);
    EXPECT_EQ(err, "");
}

// Memory that runs out is told once, with the input it ran out on; the
// results before that input are written whole, and nothing of its own.
TEST(Filter, OutOfMemoryNamesTheInput)
{
    const std::string noResult =
        "no result: No arguments: there is no \"?\" before the first \"&\" or the end.\n";
    const std::string lines = "p?a=1&b=\nnope\n";
    // Read into a block that grows past the limit; its result, 3.7 times as long, grows past it too.
    const std::string longLine = "p?x=" + std::string(100000, 'x') + "\n";
    std::string escapes = "p?x=";
    for (int i = 0; i < 30000; ++i) {
        escapes.append("%2F");
    }
    struct Row {
        const char* name;
        std::vector<std::string> arguments;
        std::string input;
        std::size_t largest;   // allocation allowed
        std::size_t blockSize; // the input comes in one read
        std::string out;
        std::string err;
    };
    const Row rows[] = {
        {"line-read",
         {},
         lines + longLine + "q?z=1\n",
         64 << 10,
         4096,
         "p//a/1\n\n",
         "morvane-cli: line 2: " + noResult + "morvane-cli: line 3: out of memory\n"},
        // In one block with the lines before it.
        {"line-converted",
         {},
         lines + escapes + "\nq?z=1\n",
         200 << 10,
         128 << 10,
         "p//a/1\n\n",
         "morvane-cli: line 2: " + noResult + "morvane-cli: line 3: out of memory\n"},
        {"line-notes",
         {"--notes"},
         lines + escapes + "=y\n",
         200 << 10,
         128 << 10,
         "p//a/1\n\n",
         "morvane-cli: line 2: " + noResult + "morvane-cli: line 3: out of memory\n"},
        {"dash",
         {"x?y=1", "-", "z?w=2"},
         lines + longLine,
         64 << 10,
         4096,
         "x//y/1\np//a/1\n\n",
         "morvane-cli: line 2: " + noResult + "morvane-cli: line 3: out of memory\n"},
        {"argument",
         {"nope", escapes, "q?b=2"},
         "",
         200 << 10,
         4096,
         "\n",
         "morvane-cli: address 1: " + noResult + "morvane-cli: address 2: out of memory\n"},
        {"whole", {"--whole"}, escapes, 200 << 10, 4096, "", "morvane-cli: standard input: out of memory\n"},
        {"whole-read",
         {"--whole", "--trim-only"},
         longLine,
         64 << 10,
         4096,
         "",
         "morvane-cli: standard input: out of memory\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const unsigned jobs : {1U, 3U}) {
            SCOPED_TRACE("jobs " + std::to_string(jobs));
            const Ran run =
                RunFilter(row.arguments, row.input, row.input.size() + 1, row.blockSize, jobs, row.largest);
            EXPECT_EQ(run.out, row.out);
            EXPECT_EQ(run.err, row.err);
            EXPECT_EQ(run.status, morvane::cli::kTrouble);
        }
    }
}

TEST(Options, BlocksInFlightAreBounded)
{
    EXPECT_EQ(morvane::cli::BlocksInFlight(4), 10U);
    EXPECT_EQ(morvane::cli::BlocksInFlight(1024), 64U);
    EXPECT_GE(morvane::cli::UsableProcessors(), 1U);
}

// A closed standard input is held, in a child of the test: reading it still fails as a closed one does, a
// descriptor opened later takes another number, and a program started from it finds it closed again.
TEST(StandardDescriptors, ClosedOneIsHeldAndClosedAgainInAProgramStarted)
{
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        close(STDIN_FILENO);
        if (morvane::posix::HoldStandardDescriptors() != 0) {
            _exit(10);
        }
        char byte = 0;
        if (read(STDIN_FILENO, &byte, 1) != -1 || errno != EBADF) {
            _exit(11);
        }
        if (open("/dev/null", O_RDONLY) == STDIN_FILENO) {
            _exit(12);
        }
        execl("/bin/sh", "sh", "-c", "[ ! -e /proc/self/fd/0 ]", static_cast<char*>(nullptr));
        _exit(13);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // 1: the program found standard input open; 10 to 13: the step that failed above.
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The output pipe grows to the filter's size, and is never made smaller.
TEST(StandardDescriptors, OutputPipeGrowsAndNeverShrinks)
{
    int ends[2] = {-1, -1};
    ASSERT_EQ(pipe(ends), 0);
    morvane::cli::WidenPipe(ends[1], morvane::cli::kPipeSize);
    EXPECT_EQ(fcntl(ends[1], F_GETPIPE_SZ), 1 << 20);
    morvane::cli::WidenPipe(ends[1], std::size_t{256} << 10);
    EXPECT_EQ(fcntl(ends[1], F_GETPIPE_SZ), 1 << 20);
    close(ends[0]);
    close(ends[1]);
}

} // namespace
