// The command line: what the filter is asked to do.
#pragma once

#include <morvane/conversion.h>

#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace morvane::cli {

/// The exit statuses.
enum Status { kAllConverted = 0, kSomeWithoutResult = 1, kTrouble = 2 };

/// What the filter is asked to do.
struct Options {
    Mode mode = Mode::PathForm;
    bool whole = false;
    bool keep = false;
    bool notes = false;
    unsigned jobs = 1;
    std::vector<std::string_view> addresses; // "-" stands for the lines of standard input
};

/// Instead of filtering: a text for standard output or standard error, and the status to exit with.
struct Leave {
    std::string text;
    bool toStandardError = false;
    int status = kAllConverted;
};

/// The usage text that --help shows.
extern const std::string_view kUsage;

/// The largest --jobs taken.
inline constexpr unsigned kMostJobs = 1024;

/// Reads the arguments after the program's name; `defaultJobs` unless --jobs says otherwise:
/// {"--trim-only", "p?a="} -> Options{TrimOnly, addresses {"p?a="}}; {"--bogus"} -> Leave{..., 2}.
[[nodiscard]] std::variant<Options, Leave> ParseOptions(std::span<char* const> arguments,
                                                        unsigned defaultJobs);

/// How many processors this process may run on (its affinity mask), at least 1.
[[nodiscard]] unsigned UsableProcessors();

} // namespace morvane::cli
