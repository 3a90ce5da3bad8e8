// The page's module: the window's conversion of a text box and the filter's
// line mode over a file, exported to the page's script. The line mode is the
// filter's own code (its line reader, conversion of lines and output); only
// the loop that runs it on one thread, which the filter keeps beside its
// threads, is written here again.
#include "converted.h"
#include "line_reader.h"
#include "options.h"
#include "output.h"
#include "trouble.h"

#include <morvane/conversion.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <vector>

// A module has nowhere to report a failure but a trap: the page then builds a
// new instance. Memory that runs out would otherwise give a null pointer
// (there are no exceptions here) and writes at address 0, which is memory
// too; a throw from a library template cannot be caught either.
void* operator new(std::size_t size)
{
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    __builtin_trap();
}
void operator delete(void* memory) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::size_t /*size*/) noexcept
{
    std::free(memory);
}
extern "C" void* __cxa_allocate_exception(std::size_t /*size*/)
{
    __builtin_trap();
}
extern "C" void __cxa_throw(void* /*thrown*/, void* /*type*/, void (*)(void*) /*destroy*/)
{
    __builtin_trap();
}

// What the page's script calls, and what the module calls back.
#define MORVANE_EXPORT(name) extern "C" __attribute__((export_name(#name)))
#define MORVANE_IMPORT(name) extern "C" __attribute__((import_module("page"), import_name(#name)))

/// Reads up to `room` bytes of the file into `into`: the count, 0 at its end, or -1 when it cannot be read.
MORVANE_IMPORT(read) std::int32_t PageRead(char* into, std::uint32_t room);
/// Takes `size` bytes of results, to be written into the download as they are.
MORVANE_IMPORT(results) void PageResults(const char* bytes, std::uint32_t size);
/// Takes `size` bytes of messages: whole lines, each ending in "\n".
MORVANE_IMPORT(messages) void PageMessages(const char* bytes, std::uint32_t size);

namespace {

using namespace morvane;

/// The longest line or box text converted, in code units. It keeps every
/// allocation well inside the 4 GiB a 32-bit module addresses, and far below
/// where a length times the growth of path form would wrap.
constexpr std::size_t kLongestText = std::size_t{16} << 20;

/// The box's answer, kept until the page has read it.
struct Answer {
    std::u16string input;
    std::u16string result;
    std::vector<std::u16string> sentences;
    bool hasResult = false;
};
Answer answer;

/// The lines of the file written so far: the page reads it from memory after a trap.
std::uint32_t linesWritten = 0;

// The page's messages, as a callback of the filter's output.
int Say(std::string_view bytes)
{
    PageMessages(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return 0;
}

std::u16string Widened(std::string_view ascii)
{
    return {ascii.begin(), ascii.end()};
}

// A read that refuses a line longer than kLongestText, so that the block
// holding it stays bounded.
class BoundedRead {
public:
    cli::Got operator()(char* into, std::size_t room)
    {
        const std::int32_t got =
            PageRead(into, static_cast<std::uint32_t>(room > kReadUnit ? kReadUnit : room));
        if (got < 0) {
            return {0, EIO};
        }
        const auto size = static_cast<std::size_t>(got);
        const char* const past = cli::PastLastLine(into, size);
        unended_ = past == nullptr ? unended_ + size : static_cast<std::size_t>(into + size - past);
        if (unended_ > kLongestText) {
            tooLong_ = true;
            return {0, EFBIG};
        }
        return {size, 0};
    }
    [[nodiscard]] bool TooLong() const { return tooLong_; }

private:
    // One read at a time into the page's memory.
    static constexpr std::size_t kReadUnit = std::size_t{1} << 20;
    std::size_t unended_ = 0;
    bool tooLong_ = false;
};

// What a line longer than kLongestText is told, after the lines before it.
std::string TooLongLine()
{
    return "longer than the " + std::to_string(kLongestText >> 20) + " MiB a line may have here";
}

} // namespace

/// Room for the box's text of `units` UTF-16 units, or null when it is too long: mv_box_room(5) -> a pointer.
MORVANE_EXPORT(mv_box_room) char16_t* BoxRoom(std::uint32_t units)
{
    if (units > kLongestText) {
        return nullptr;
    }
    answer = Answer{};
    answer.input.resize(units);
    return answer.input.data();
}

/// Converts the box's text as the window's button does; 1 when there is a result: "p?a=1&b=" -> 1.
MORVANE_EXPORT(mv_box_convert) std::int32_t BoxConvert(std::int32_t pathForm)
{
    const std::u16string_view input = answer.input;
    auto explained = Explain(input, pathForm != 0 ? Mode::PathForm : Mode::TrimOnly);
    answer.sentences.clear();
    answer.hasResult = explained.result.has_value();
    if (!answer.hasResult) {
        answer.result.clear();
        answer.sentences.push_back(Describe(explained.result.error(), input));
        return 0;
    }
    answer.result = std::move(*explained.result);
    answer.sentences.push_back(Widened(Summarize(explained.report)));
    for (const Note& note : explained.report.notes) {
        answer.sentences.push_back(Describe(note, input));
    }
    return 1;
}

/// The box's result: its first unit, and mv_box_result_units() of them.
MORVANE_EXPORT(mv_box_result) const char16_t* BoxResult()
{
    return answer.result.data();
}
MORVANE_EXPORT(mv_box_result_units) std::uint32_t BoxResultUnits()
{
    return static_cast<std::uint32_t>(answer.result.size());
}
/// The sentences for the status line: the summary and the notes, or why there is no result.
MORVANE_EXPORT(mv_box_sentences) std::uint32_t BoxSentences()
{
    return static_cast<std::uint32_t>(answer.sentences.size());
}
MORVANE_EXPORT(mv_box_sentence) const char16_t* BoxSentence(std::uint32_t index)
{
    return answer.sentences.at(index).data();
}
MORVANE_EXPORT(mv_box_sentence_units) std::uint32_t BoxSentenceUnits(std::uint32_t index)
{
    return static_cast<std::uint32_t>(answer.sentences.at(index).size());
}
/// Why the box's text was not converted, when it is too long or memory ran out.
MORVANE_EXPORT(mv_box_too_long) const char* BoxTooLong()
{
    return "Not enough memory to convert this address; both boxes are as they were.";
}

/// The filter's line mode over the file the page reads, one block at a time; returns the filter's exit
/// status: 0 when every line had a result, 1 when some had none, 2 when it stopped.
MORVANE_EXPORT(mv_convert_lines)
std::int32_t ConvertLines(std::int32_t pathForm, std::int32_t keep, std::int32_t notes)
{
    const cli::Settings settings{pathForm != 0 ? Mode::PathForm : Mode::TrimOnly, keep != 0, notes != 0};
    const auto write = [](std::string_view bytes) {
        PageResults(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        return 0;
    };
    cli::Output output(write, Say);
    linesWritten = 0;
    BoundedRead read;
    cli::BlockReader reader([&read](char* into, std::size_t room) { return read(into, room); });
    cli::Block block;
    cli::Batch batch;
    for (;;) {
        if (reader.Next(block) != 0) {
            output.Tell(cli::Label::Line, 1, read.TooLong() ? TooLongLine() : std::string(cli::kReadError));
            return cli::kTrouble;
        }
        if (block.size == 0) {
            return output.SomeWithoutResult() ? cli::kSomeWithoutResult : cli::kAllConverted;
        }
        batch.Clear(reader.BlockSize());
        cli::ConvertLines(block.Lines(), settings, batch);
        (void)output.Write(batch, cli::Label::Line);
        linesWritten += static_cast<std::uint32_t>(batch.inputs);
    }
}

/// Where the count of lines written lies in memory, to be read after a trap: mv_lines_written() -> a pointer.
MORVANE_EXPORT(mv_lines_written) const std::uint32_t* LinesWritten()
{
    return &linesWritten;
}

/// Tells, in the filter's words, of memory that ran out on the line after `written` lines:
/// mv_out_of_memory(6) -> "morvane-cli: line 7: out of memory\n".
MORVANE_EXPORT(mv_out_of_memory) void OutOfMemory(std::uint32_t written)
{
    cli::Output output(Say, Say);
    output.Tell(cli::Label::Line, std::size_t{written} + 1, cli::kOutOfMemory);
}
