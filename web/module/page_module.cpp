// The page's module: the window's conversion of a text box and the filter's
// line mode over a file, exported to the page's script. The line mode is the
// filter's own code (its lines, their conversion and its output); only the
// cutting of the file into blocks of whole lines is written here again, as the
// page hands the file over a piece at a time rather than being read from.
#include "converted.h"
#include "line_reader.h"
#include "options.h"
#include "output.h"
#include "trouble.h"

#include <morvane/conversion.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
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
// The C++ runtime's names for a throw, which the library's templates call.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" void* __cxa_allocate_exception(std::size_t /*size*/)
{
    __builtin_trap();
}
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" void __cxa_throw(void* /*thrown*/, void* /*type*/, void (*)(void*) /*destroy*/)
{
    __builtin_trap();
}

// What the page's script calls, and what the module calls back.
#define MORVANE_EXPORT(name) extern "C" __attribute__((export_name(#name)))
#define MORVANE_IMPORT(name) extern "C" __attribute__((import_module("page"), import_name(#name)))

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
    answer.sentences.push_back(Summarize<char16_t>(explained.report));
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

namespace {

// The file's lines, fed a piece at a time as the page reads it: the whole lines converted in blocks of the
// filter's size, as the filter converts them, and the unended line after them kept for the next piece.
class Lines {
public:
    explicit Lines(const cli::Settings& settings) : settings_(settings), output_(WriteResults, Say) {}

    // Room for `size` more bytes, behind those kept.
    char* Room(std::size_t size)
    {
        if (bytes_.size() - kept_ < size) {
            bytes_.resize(kept_ + size);
        }
        return bytes_.data() + kept_;
    }

    // Converts the lines that end among the kept bytes and `size` more written into Room, and all of them
    // when `last`; false when the line left unended is longer than kLongestText, which is then told.
    bool Feed(std::size_t size, bool last)
    {
        const std::string_view all(bytes_.data(), kept_ + size);
        std::size_t done = 0;
        while (done < all.size()) {
            const std::string_view rest = all.substr(done);
            const std::size_t length = Block(rest, last);
            if (length == 0) {
                break;
            }
            // A block longer than the filter's is one line.
            if (length > cli::kBlockSize &&
                cli::FirstLine(rest.substr(0, length)).text.size() > kLongestText) {
                return Stop();
            }
            Convert(rest.substr(0, length));
            done += length;
        }
        kept_ = all.size() - done;
        if (kept_ > kLongestText) {
            return Stop();
        }
        std::memmove(bytes_.data(), bytes_.data() + done, kept_);
        if (bytes_.size() > 2 * kPiece && kept_ < kPiece) {
            // After a long line the memory goes back.
            std::string(bytes_.data(), kept_).swap(bytes_);
        }
        return true;
    }

    // The filter's exit status: 0 when every line had a result, 1 when some had none, 2 when it stopped.
    [[nodiscard]] int Status() const
    {
        if (stopped_) {
            return cli::kTrouble;
        }
        return output_.SomeWithoutResult() ? cli::kSomeWithoutResult : cli::kAllConverted;
    }

private:
    // The bytes the page reads at once, about: room for them is kept between pieces.
    static constexpr std::size_t kPiece = std::size_t{8} << 20;

    // The length of the next block of whole lines at the start of `rest`: up to the last line end within
    // the filter's block size, or the end of the first line longer than that; 0 when no line ends in it.
    static std::size_t Block(std::string_view rest, bool last)
    {
        const std::size_t window = rest.size() < cli::kBlockSize ? rest.size() : cli::kBlockSize;
        const char* past = cli::PastLastLine(rest.data(), window);
        if (past == nullptr && rest.size() > window) {
            const void* end = std::memchr(rest.data() + window, '\n', rest.size() - window);
            past = end == nullptr ? nullptr : static_cast<const char*>(end) + 1;
        }
        if (past == nullptr) {
            return last ? rest.size() : 0;
        }
        return static_cast<std::size_t>(past - rest.data());
    }

    // Tells of the line after those written, too long to convert; false.
    bool Stop()
    {
        output_.Tell(cli::Label::Line, 1, TooLongLine());
        stopped_ = true;
        return false;
    }

    void Convert(std::string_view lines)
    {
        batch_.Clear(cli::kBlockSize);
        cli::ConvertLines(lines, settings_, batch_);
        (void)output_.Write(batch_, cli::Label::Line);
        linesWritten += static_cast<std::uint32_t>(batch_.inputs);
    }

    static int WriteResults(std::string_view bytes)
    {
        PageResults(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        return 0;
    }

    cli::Settings settings_;
    cli::Output output_;
    cli::Batch batch_;
    std::string bytes_;
    std::size_t kept_ = 0;
    bool stopped_ = false;
};

std::optional<Lines> lines;

} // namespace

/// Starts the filter's line mode on a file, with the filter's options: mv_lines_begin(1, 0, 0) is
/// morvane-cli with no option.
MORVANE_EXPORT(mv_lines_begin) void LinesBegin(std::int32_t pathForm, std::int32_t keep, std::int32_t notes)
{
    linesWritten = 0;
    lines.emplace(cli::Settings{pathForm != 0 ? Mode::PathForm : Mode::TrimOnly, keep != 0, notes != 0});
}

/// Room for the next `size` bytes of the file: a pointer to write them to before mv_lines_feed.
MORVANE_EXPORT(mv_lines_room) char* LinesRoom(std::uint32_t size)
{
    return lines->Room(size);
}

/// Converts the lines the `size` bytes written into the room end, and the rest when `last`; 0 when the file
/// cannot go on, its message told.
MORVANE_EXPORT(mv_lines_feed) std::int32_t LinesFeed(std::uint32_t size, std::int32_t last)
{
    return lines->Feed(size, last != 0) ? 1 : 0;
}

/// The filter's exit status for the file: 0 when every line had a result, 1 when some had none, 2 when it
/// stopped.
MORVANE_EXPORT(mv_lines_status) std::int32_t LinesStatus()
{
    return lines->Status();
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
