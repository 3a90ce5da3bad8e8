#include "filter.h"

#include "converted.h"
#include "output.h"
#include "pool.h"
#include "trouble.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <sys/stat.h>

namespace morvane::cli {
namespace {

// Tells why the filter stops, and returns its status.
int Ended(const Trouble& trouble, Output& output)
{
    if (trouble.what == kOutOfMemory) {
        output.Tell(trouble.label, trouble.number, kOutOfMemory);
    } else if (trouble.error != EPIPE) {
        // A reader that went away ends the filter quietly; SIGPIPE
        // normally does so before write() can tell.
        output.Tell(std::string(trouble.what) + ": " + std::strerror(trouble.error));
    }
    return kTrouble;
}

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
            return Ended(trouble, output_);
        }
        return output_.SomeWithoutResult() ? kSomeWithoutResult : kAllConverted;
    }

private:
    const Options& options_;
    const Streams& streams_;
    Settings settings_;
    Output output_;

    Trouble Write(const Batch& batch, Label label)
    {
        if (const int error = output_.Write(batch, label); error != 0) {
            return {kWriteError, error};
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
        Batch batch;
        for (std::size_t i = 0; i < options_.addresses.size(); ++i) {
            const std::string_view address = options_.addresses[i];
            if (address == "-") {
                if (const Trouble trouble = Write(batch, Label::Address); trouble.error != 0) {
                    return trouble;
                }
                batch.Clear(streams_.blockSize);
                if (const Trouble trouble = ConvertStandardInput(); trouble.error != 0) {
                    return trouble;
                }
                // The next result starts a line of its own, as each result does here.
                if (output_.LastLineUnended() && i + 1 < options_.addresses.size()) {
                    batch.results.Push('\n');
                }
                continue;
            }
            const Batch::Mark before = batch.Here();
            try {
                batch.someWithoutResult = false;
                ConvertInput(address, i + 1, settings_, batch);
                if (batch.someWithoutResult) {
                    HintAtFile(address, i + 1, batch);
                }
                batch.someWithoutResult = batch.someWithoutResult || before.someWithoutResult;
                batch.results.Push('\n');
            } catch (const std::bad_alloc&) {
                // The results before it go out whole, and nothing of its own.
                batch.BackTo(before);
                if (const Trouble trouble = Write(batch, Label::Address); trouble.error != 0) {
                    return trouble;
                }
                return {kOutOfMemory, ENOMEM, Label::Address, i + 1};
            }
        }
        return Write(batch, Label::Address);
    }

    // An ADDRESS without a result that names a file is told how files are read.
    static void HintAtFile(std::string_view address, std::size_t number, Batch& batch)
    {
        struct stat info {};
        const std::string path(address);
        if (stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
            batch.Say(number, path + " is a file; files are read from standard input: morvane-cli < " + path);
        }
    }

    Trouble ConvertWhole()
    {
        try {
            return ConvertWholeInMemory();
        } catch (const std::bad_alloc&) {
            return {kOutOfMemory, ENOMEM, Label::StandardInput, 0};
        }
    }

    Trouble ConvertWholeInMemory()
    {
        constexpr std::size_t kReadUnit = std::size_t{1} << 16;
        // Read straight into the input's memory, sized once when the size is known: one byte more, for
        // the read that finds the end.
        Buffer input;
        (void)input.Room(std::max(streams_.wholeSize + 1, kReadUnit));
        for (;;) {
            const std::size_t room = std::max(input.Capacity() - input.Size(), kReadUnit);
            const Got got = streams_.read(input.Room(room), room);
            if (got.error != 0) {
                return {kReadError, got.error};
            }
            if (got.size == 0) {
                break;
            }
            input.Commit(got.size);
        }
        Batch batch;
        if (options_.keep || options_.notes) {
            // The input is needed after its conversion.
            ConvertInput(input.View(), 0, settings_, batch);
            return Write(batch, Label::StandardInput);
        }
        // The result is written straight into the batch, and the input freed before it is written: a huge
        // one needs about twice its size.
        char* const room = batch.results.Room(ConvertedBound(input.Size(), options_.mode));
        const auto written = ConvertInto(input.View(), options_.mode, room);
        input.Clear(0);
        if (written) {
            batch.results.Commit(*written);
        } else {
            // The input is gone by now, so the sentence names no argument.
            batch.Say(0, "no result: " + Describe(Failure{written.reason(), {}}, std::string_view()));
            batch.someWithoutResult = true;
        }
        return Write(batch, Label::StandardInput);
    }
};

} // namespace

int RunFilter(const Options& options, const Streams& streams)
{
    try {
        return Filter(options, streams).Run();
    } catch (const std::bad_alloc&) {
        // Out of memory even for a message: a text that needs none.
        (void)streams.messages("morvane-cli: out of memory\n");
        return kTrouble;
    }
}

int Show(const Leave& leave, const Streams& streams)
{
    if (leave.toStandardError) {
        // A failure there has nowhere to be told.
        (void)streams.messages(leave.text);
        return leave.status;
    }
    if (const int error = streams.results(leave.text); error != 0) {
        Output output(streams.results, streams.messages);
        return Ended({kWriteError, error}, output);
    }
    return leave.status;
}

} // namespace morvane::cli
