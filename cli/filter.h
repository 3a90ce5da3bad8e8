// The filter as a whole: the inputs the options name, converted and written.
#pragma once

#include "io.h"
#include "line_reader.h"
#include "options.h"

#include <cstddef>
#include <functional>

namespace morvane::cli {

/// Where the filter reads and writes; tests pass their own.
struct Streams {
    ReadFunction read;                 // standard input
    std::function<void()> stopReading; // wakes a read of standard input that waits
    WriteFunction results;             // standard output
    WriteFunction messages;            // standard error
    std::size_t blockSize = kBlockSize;
    std::size_t wholeSize = 0; // the size of standard input when known, for --whole
};

/// Converts what `options` name and returns the exit status: {"p?a=1", "nope"} writes "p//a/1\n\n", a
/// message, and returns kSomeWithoutResult.
[[nodiscard]] int RunFilter(const Options& options, const Streams& streams);

/// Writes the text of `leave` where it goes and returns its status: --help -> the usage on standard output
/// and 0; onto a full disk -> "morvane-cli: write error: No space left on device" and kTrouble.
[[nodiscard]] int Show(const Leave& leave, const Streams& streams);

} // namespace morvane::cli
