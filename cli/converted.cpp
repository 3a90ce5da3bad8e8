#include "converted.h"

#include "line_reader.h"

#include <cstdint>
#include <new>

namespace morvane::cli {
namespace {

// The first `count` lines of `lines`, endings included.
std::string_view FirstLines(std::string_view lines, std::size_t count)
{
    std::size_t length = 0;
    for (; count != 0; --count) {
        const Line line = FirstLine(lines.substr(length));
        length += line.text.size() + line.ending.size();
    }
    return lines.substr(0, length);
}

} // namespace

void Batch::Say(std::size_t number, std::string_view text)
{
    texts.append(text);
    messages.push_back({number, texts.size()});
}

void Batch::Clear(std::size_t blockSize)
{
    results.Clear(4 * blockSize);
    texts.clear();
    messages.clear();
    inputs = 0;
    someWithoutResult = false;
    lastLineUnended = false;
    outOfMemory = false;
}

Batch::Mark Batch::Here() const
{
    return {results.Size(), texts.size(), messages.size(), inputs, someWithoutResult, lastLineUnended};
}

void Batch::BackTo(const Mark& mark)
{
    results.CutTo(mark.results);
    texts.resize(mark.texts);
    messages.resize(mark.messages);
    inputs = mark.inputs;
    someWithoutResult = mark.someWithoutResult;
    lastLineUnended = mark.lastLineUnended;
}

namespace {

void SayNoResult(std::string_view input, std::size_t number, const Failure& failure, const Settings& settings,
                 Batch& out)
{
    if (settings.keep) {
        out.results.Append(input);
    } else {
        out.Say(number, "no result: " + Describe(failure, input));
        out.someWithoutResult = true;
    }
}

} // namespace

void ConvertInput(std::string_view input, std::size_t number, const Settings& settings, Batch& out)
{
    if (settings.notes) {
        const Explained<char> explained = Explain(input, settings.mode);
        if (explained.result) {
            out.results.Append(*explained.result);
        } else {
            SayNoResult(input, number, explained.result.error(), settings, out);
        }
        // Without a result, the notes tell why every argument was dropped.
        for (const Note& note : explained.report.notes) {
            out.Say(number, "note: " + Describe(note, input));
        }
        return;
    }
    // Without notes, the result is written straight into the output, in room as long as it can be.
    char* const room = out.results.Room(ConvertedBound(input.size(), settings.mode));
    if (const auto written = ConvertInto(input, settings.mode, room)) {
        out.results.Commit(*written);
    } else {
        SayNoResult(input, number, written.error(), settings, out);
    }
}

void ConvertLines(std::string_view lines, const Settings& settings, Batch& out)
{
    ConvertLines(PaddedView<char>(lines, lines.size()), settings, out);
}

void ConvertLines(PaddedView<char> padded, const Settings& settings, Batch& out)
{
    const std::string_view lines = padded.text();
    const std::string_view memory = padded.memory();
    const Batch::Mark start = out.Here();
    try {
        bool unended = false;
        LineFeeds feeds(padded);
        // A blank line stays one, only its ending written, as other filters of lines pass it through.
        for (std::size_t at = 0; at < lines.size();) {
            const Line line = LineAt(lines, at, feeds.Next());
            // What follows the line in memory pads it: every line but the last few is read in place.
            const PaddedView<char> text(std::string_view(memory.data() + at, memory.size() - at),
                                        line.text.size());
            at += line.text.size() + line.ending.size();
            ++out.inputs;
            unended = line.ending.empty();
            if (settings.notes) {
                if (!line.text.empty()) {
                    ConvertInput(line.text, out.inputs, settings, out);
                }
                out.results.Append(line.ending);
                continue;
            }
            // The result and the ending go into one room, which the ending, of at most two bytes, follows; a
            // bound that saturates stays so.
            const std::size_t bound = ConvertedBound(line.text.size(), settings.mode);
            char* const room = out.results.Room(bound > SIZE_MAX - 2 ? SIZE_MAX : bound + 2);
            std::size_t size = 0;
            if (!line.text.empty()) {
                const auto written = ConvertInto(text, settings.mode, room);
                if (!written) {
                    SayNoResult(line.text, out.inputs, written.error(), settings, out);
                    out.results.Append(line.ending);
                    continue;
                }
                size = *written;
            }
            for (std::size_t i = 0; i < line.ending.size(); ++i) {
                room[size + i] = line.ending[i];
            }
            out.results.Commit(size + line.ending.size());
        }
        if (!lines.empty()) {
            out.lastLineUnended = unended;
        }
    } catch (const std::bad_alloc&) {
        // Nothing half converted may follow the lines before the one that memory ran out on, so those are
        // converted again on their own: rarely needed, and it costs the lines that convert nothing. They
        // may run out again, on an earlier line.
        const std::size_t before = out.inputs > start.inputs ? out.inputs - start.inputs - 1 : 0;
        out.BackTo(start);
        ConvertLines(PaddedView<char>(memory, FirstLines(lines, before).size()), settings, out);
        out.outOfMemory = true;
    }
}

} // namespace morvane::cli
