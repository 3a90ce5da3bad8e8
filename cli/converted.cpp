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
void Batch::Say(std::size_t number, std::string_view lead, std::string_view text)
{
    texts.append(lead);
    Say(number, text);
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
        out.Say(number, "no result: ", Describe(failure, input));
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
            out.Say(number, "note: ", Describe(note, input));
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
    // Copied, so that the loop holds them in registers: the results it writes could alias anything.
    const Settings own = settings;
    std::size_t number = out.inputs; // of the line being converted
    try {
        LineFeeds feeds(padded);
        // A bound grows with the length, so the room for the longest short line serves every short one:
        // one call for it, not one a line. The result and the ending go into one room, which the ending,
        // of at most two bytes, follows; a bound that saturates stays so.
        const auto roomFor = [&](std::size_t units) {
            const std::size_t bound = ConvertedBound(units, own.mode);
            return bound > SIZE_MAX - 2 ? SIZE_MAX : bound + 2;
        };
        constexpr std::size_t kShortLine = 256;
        const std::size_t shortRoom = roomFor(kShortLine);
        // A blank line stays one, only its ending written, as other filters of lines pass it through.
        for (std::size_t at = 0; at < lines.size();) {
            const Line line = LineAt(lines, at, feeds.Next());
            // What follows the line in memory pads it: every line but the last few is read in place.
            const PaddedView<char> text(std::string_view(memory.data() + at, memory.size() - at),
                                        line.text.size());
            at += line.text.size() + line.ending.size();
            ++number;
            if (own.notes) {
                if (!line.text.empty()) {
                    ConvertInput(line.text, number, own, out);
                }
                out.results.Append(line.ending);
                continue;
            }
            char* const room =
                out.results.Room(line.text.size() <= kShortLine ? shortRoom : roomFor(line.text.size()));
            std::size_t size = 0;
            if (!line.text.empty()) {
                const auto written = ConvertInto(text, own.mode, room);
                if (!written) {
                    SayNoResult(line.text, number, written.error(), own, out);
                    out.results.Append(line.ending);
                    continue;
                }
                size = *written;
            }
            // Both bytes of "\r\n" stored, of which the ending keeps its own: no loop over it.
            room[size] = line.ending.size() == 2 ? '\r' : '\n';
            room[size + 1] = '\n';
            out.results.Commit(size + line.ending.size());
        }
        out.inputs = number;
        if (!lines.empty()) {
            out.lastLineUnended = lines.back() != '\n';
        }
    } catch (const std::bad_alloc&) {
        // Nothing half converted may follow the lines before the one that memory ran out on, so those are
        // converted again on their own: rarely needed, and it costs the lines that convert nothing. They
        // may run out again, on an earlier line.
        const std::size_t before = number > start.inputs ? number - start.inputs - 1 : 0;
        out.BackTo(start);
        ConvertLines(PaddedView<char>(memory, FirstLines(lines, before).size()), settings, out);
        out.outOfMemory = true;
    }
}

} // namespace morvane::cli
