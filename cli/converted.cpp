#include "converted.h"

#include "line_reader.h"

namespace morvane::cli {

void Converted::Say(std::size_t number, std::string_view text)
{
    texts.append(text);
    messages.push_back({number, texts.size()});
}

void Converted::Clear(std::size_t blockSize)
{
    results.clear();
    if (results.capacity() > 4 * blockSize) {
        std::string().swap(results);
    }
    texts.clear();
    messages.clear();
    inputs = 0;
    someWithoutResult = false;
    lastLineUnended = false;
}

namespace {

void SayNoResult(std::string_view input, std::size_t number, const Failure& failure, const Settings& settings,
                 Converted& out)
{
    if (settings.keep) {
        out.results.append(input);
    } else {
        out.Say(number, "no result: " + Describe(failure, input));
        out.someWithoutResult = true;
    }
}

} // namespace

void ConvertInput(std::string_view input, std::size_t number, const Settings& settings, Converted& out)
{
    if (settings.notes) {
        const Explained<char> explained = Explain(input, settings.mode);
        if (!explained.result) {
            SayNoResult(input, number, explained.result.error(), settings, out);
            return;
        }
        out.results.append(*explained.result);
        for (const Note& note : explained.report.notes) {
            out.Say(number, "note: " + Describe(note, input));
        }
        return;
    }
    // Without notes, the result is written straight into the output.
    if (const auto result = AppendConverted(input, settings.mode, out.results); !result) {
        SayNoResult(input, number, result.error(), settings, out);
    }
}

void ConvertLines(std::string_view lines, const Settings& settings, Converted& out)
{
    ForEachLine(lines, [&](std::string_view line) {
        std::string_view ending;
        if (line.ends_with("\r\n")) {
            ending = "\r\n";
        } else if (line.ends_with('\n')) {
            ending = "\n";
        }
        line.remove_suffix(ending.size());
        ++out.inputs;
        // A blank line stays one, as other filters of lines pass it through.
        if (!line.empty()) {
            ConvertInput(line, out.inputs, settings, out);
        }
        out.results.append(ending);
        out.lastLineUnended = ending.empty();
    });
}

} // namespace morvane::cli
