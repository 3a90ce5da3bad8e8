#include "filter.h"

#include "converted.h"
#include "output.h"
#include "pool.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace morvane::cli {
namespace {

class Filter {
public:
    Filter(const Options& options, const Streams& streams)
        : options_(options),
          streams_(streams),
          settings_{options.mode, options.keep, options.notes},
          output_(streams.results, streams.messages)
    {
    }

    int Run()
    {
        Trouble trouble;
        if (!options_.addresses.empty()) {
            trouble = ConvertArguments();
        } else if (options_.whole) {
            trouble = ConvertWhole();
        } else {
            trouble = ConvertStandardInput();
        }
        if (trouble.error != 0) {
            // A reader that went away ends the filter quietly; SIGPIPE
            // normally does so before write() can tell.
            if (trouble.error != EPIPE) {
                output_.Tell(std::string(trouble.what) + ": " + std::strerror(trouble.error));
            }
            return kTrouble;
        }
        return output_.SomeWithoutResult() ? kSomeWithoutResult : kAllConverted;
    }

private:
    const Options& options_;
    const Streams& streams_;
    Settings settings_;
    Output output_;

    Trouble Write(const Converted& batch, Inputs inputs)
    {
        if (const int error = output_.Write(batch, inputs); error != 0) {
            return {"write error", error};
        }
        return {};
    }

    Trouble ConvertStandardInput()
    {
        BlockReader reader(streams_.read, streams_.blockSize);
        return ConvertLinesOf(reader, settings_, options_.jobs, output_, streams_.stopReading);
    }

    Trouble ConvertArguments()
    {
        Converted batch;
        for (std::size_t i = 0; i < options_.addresses.size(); ++i) {
            const std::string_view address = options_.addresses[i];
            if (address == "-") {
                if (const Trouble trouble = Write(batch, Inputs::Arguments); trouble.error != 0) {
                    return trouble;
                }
                batch.Clear(streams_.blockSize);
                if (const Trouble trouble = ConvertStandardInput(); trouble.error != 0) {
                    return trouble;
                }
                // The next result starts a line of its own, as each result does here.
                if (output_.LastLineUnended() && i + 1 < options_.addresses.size()) {
                    batch.results.push_back('\n');
                }
                continue;
            }
            const bool earlierWithoutResult = batch.someWithoutResult;
            batch.someWithoutResult = false;
            ConvertInput(address, i + 1, settings_, batch);
            if (batch.someWithoutResult) {
                HintAtFile(address, i + 1, batch);
            }
            batch.someWithoutResult = batch.someWithoutResult || earlierWithoutResult;
            batch.results.push_back('\n');
        }
        return Write(batch, Inputs::Arguments);
    }

    // An ADDRESS without a result that names a file is told how files are read.
    static void HintAtFile(std::string_view address, std::size_t number, Converted& batch)
    {
        struct stat info {};
        const std::string path(address);
        if (stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
            batch.Say(number, path + " is a file; files are read from standard input: morvane-cli < " + path);
        }
    }

    Trouble ConvertWhole()
    {
        std::string input;
        input.reserve(streams_.wholeSize);
        std::string chunk(std::size_t{1} << 16, '\0');
        for (;;) {
            const Got got = streams_.read(chunk.data(), chunk.size());
            if (got.error != 0) {
                return {"read error", got.error};
            }
            if (got.size == 0) {
                break;
            }
            input.append(chunk, 0, got.size);
        }
        Converted batch;
        if (options_.keep || options_.notes) {
            // The input is needed after its conversion.
            ConvertInput(input, 0, settings_, batch);
        } else if (auto result = ConvertConsuming(std::move(input), options_.mode)) {
            // The input is freed once trimmed: a huge one needs about twice its size.
            batch.results = std::move(result).value();
        } else {
            // The input is gone by now, so the sentence names no argument.
            batch.Say(0, "no result: " + Describe(Failure{result.reason(), {}}, std::string_view()));
            batch.someWithoutResult = true;
        }
        return Write(batch, Inputs::StandardInput);
    }
};

} // namespace

int RunFilter(const Options& options, const Streams& streams)
{
    return Filter(options, streams).Run();
}

} // namespace morvane::cli
