#include "options.h"

#include <charconv>
#include <sched.h>

namespace morvane::cli {

const std::string_view kUsage =
    "Usage: morvane-cli [--trim-only] [--whole] [--keep] [--notes] [--jobs N] [ADDRESS...]\n"
    "Drops every query argument with an empty value (such as \"sort=\") from each\n"
    "address and, unless --trim-only is given, rewrites the query into a path:\n"
    "  page?a=1&b=&c=x%20y  ->  page//a/1/c/x+y\n"
    "\n"
    "Each ADDRESS is one input, and its result is written on a line of its own;\n"
    "an ADDRESS of - stands for the lines of standard input, converted in its place.\n"
    "Without ADDRESS, each line of standard input is one input, and its result is\n"
    "written with the line's own ending (LF or CRLF). Files are read from standard\n"
    "input: morvane-cli < FILE.\n"
    "\n"
    "  --trim-only   only drop the empty arguments: page?a=1&b= -> page?a=1\n"
    "  --whole       take all of standard input as one input, line breaks included,\n"
    "                and write its result as it is\n"
    "  -k, --keep    write an input without a result as it is, with no message,\n"
    "                and count it as converted\n"
    "  --notes       also tell on standard error what an input loses beside its\n"
    "                empty arguments: text behind a second \"?\" (or, in path form,\n"
    "                a second \"=\"), a fragment carried along, a space at the end\n"
    "  -j, --jobs N  convert lines on N threads; the output is the same for every N\n"
    "                (default: the processors this process may run on)\n"
    "  -h, --help    show this help and exit\n"
    "  --version     show the version and exit\n"
    "\n"
    "An input without a result gives an empty line and a message on standard error\n"
    "(with --keep, the input itself and no message).\n"
    "Exit status: 0 when every input had a result, 1 when some had none,\n"
    "2 for a usage error, a read or write error, or memory that ran out.\n";

namespace {

Leave UsageError(std::string_view message)
{
    std::string text = "morvane-cli: ";
    text.append(message).append("\nTry 'morvane-cli --help'.\n");
    return {std::move(text), true, kTrouble};
}

// The N of --jobs N: 1 to kMostJobs, else nothing.
bool ReadJobs(std::string_view text, unsigned& jobs)
{
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < 1 || value > kMostJobs) {
        return false;
    }
    jobs = value;
    return true;
}

} // namespace

std::variant<Options, Leave> ParseOptions(std::span<char* const> arguments, unsigned defaultJobs)
{
    Options options;
    options.jobs = defaultJobs;
    bool optionsEnd = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (optionsEnd || argument.size() < 2 || argument.front() != '-') {
            options.addresses.push_back(argument);
        } else if (argument == "--") {
            optionsEnd = true;
        } else if (argument == "--trim-only") {
            options.mode = Mode::TrimOnly;
        } else if (argument == "--whole") {
            options.whole = true;
        } else if (argument == "--keep" || argument == "-k") {
            options.keep = true;
        } else if (argument == "--notes") {
            options.notes = true;
        } else if (argument == "--jobs" || argument == "-j" || argument.starts_with("--jobs=") ||
                   (argument.starts_with("-j") && !argument.starts_with("--"))) {
            std::string_view count;
            if (argument.starts_with("--jobs=")) {
                count = argument.substr(7);
            } else if (argument.size() > 2 && argument[1] == 'j') {
                count = argument.substr(2);
            } else if (i + 1 < arguments.size()) {
                count = arguments[++i];
            }
            if (!ReadJobs(count, options.jobs)) {
                return UsageError("--jobs takes a number from 1 to " + std::to_string(kMostJobs) + ", not '" +
                                  std::string(count) + "'");
            }
        } else if (argument == "--help" || argument == "-h") {
            return Leave{std::string(kUsage)};
        } else if (argument == "--version") {
            return Leave{"morvane-cli " MORVANE_VERSION "\n"};
        } else {
            return UsageError("unknown option '" + std::string(argument) + "'");
        }
    }
    if (options.whole && !options.addresses.empty()) {
        if (options.addresses.size() != 1 || options.addresses.front() != "-") {
            return UsageError("--whole reads standard input and takes no ADDRESS");
        }
        options.addresses.clear();
    }
    return options;
}

unsigned UsableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) {
        return 1;
    }
    const int count = CPU_COUNT(&set);
    return count < 1 ? 1 : static_cast<unsigned>(count);
}

} // namespace morvane::cli
