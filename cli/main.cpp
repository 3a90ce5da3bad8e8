// morvane-cli: converts addresses from the command line or standard input.
#include <morvane/conversion.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::string_view kUsage =
    "Usage: morvane-cli [--trim-only] [--whole] [ADDRESS...]\n"
    "Drops every query argument with an empty value (such as \"sort=\") from each\n"
    "address and, unless --trim-only is given, rewrites the query into a path:\n"
    "  page?a=1&b=&c=x%20y  ->  page//a/1/c/x+y\n"
    "\n"
    "Each ADDRESS is one input, and its result is written on a line of its own.\n"
    "Without ADDRESS, each line of standard input is one input, and its result is\n"
    "written with the line's own ending (LF or CRLF).\n"
    "\n"
    "  --trim-only  only drop the empty arguments: page?a=1&b= -> page?a=1\n"
    "  --whole      take all of standard input as one input, line breaks included,\n"
    "               and write its result as it is\n"
    "  --help       show this help and exit\n"
    "  --version    show the version and exit\n"
    "\n"
    "An input without a result gives an empty line and a message on standard error.\n"
    "Exit status: 0 when every input had a result, 1 when some had none,\n"
    "2 for a usage error or a read or write error.\n";

enum Status { kAllConverted = 0, kSomeWithoutResult = 1, kTrouble = 2 };

struct Options {
    bool newMode = true;
    bool whole = false;
    std::vector<std::string_view> addresses;
};

[[noreturn]] void Fail(const char* what, int error)
{
    std::fprintf(stderr, "morvane-cli: %s: %s\n", what, std::strerror(error));
    std::exit(kTrouble);
}

[[noreturn]] void UsageError(const std::string& message)
{
    std::fprintf(stderr, "morvane-cli: %s\nTry 'morvane-cli --help'.\n", message.c_str());
    std::exit(kTrouble);
}

void Write(std::string_view bytes)
{
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) {
        Fail("write error", errno);
    }
}

// A full disk may only show when the buffer is flushed or the stream closed.
void FinishOutput()
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        Fail("write error", errno);
    }
    if (std::fclose(stdout) != 0) {
        Fail("write error", errno);
    }
}

// Names the input as `where` and its `number` (none when 0).
void ReportNoResult(morvane::NoResult reason, const char* where, std::size_t number)
{
    const std::string_view why = morvane::Describe(reason);
    std::fprintf(stderr, "morvane-cli: %s", where);
    if (number != 0) {
        std::fprintf(stderr, " %zu", number);
    }
    std::fprintf(stderr, ": no result: %.*s\n", static_cast<int>(why.size()), why.data());
}

// Writes the result, or reports why there is none; true when there was one.
bool ConvertAndWrite(std::string_view input, bool newMode, const char* where, std::size_t number)
{
    const auto result = morvane::Convert(input, newMode ? morvane::Mode::PathForm : morvane::Mode::TrimOnly);
    if (!result) {
        ReportNoResult(result.reason(), where, number);
        return false;
    }
    Write(result.value());
    return true;
}

Options ParseArguments(int argc, char** argv)
{
    Options options;
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (optionsEnd || argument.empty() || argument.front() != '-') {
            options.addresses.push_back(argument);
        } else if (argument == "--") {
            optionsEnd = true;
        } else if (argument == "--trim-only") {
            options.newMode = false;
        } else if (argument == "--whole") {
            options.whole = true;
        } else if (argument == "--help") {
            Write(kUsage);
            FinishOutput();
            std::exit(kAllConverted);
        } else if (argument == "--version") {
            Write("morvane-cli " MORVANE_VERSION "\n");
            FinishOutput();
            std::exit(kAllConverted);
        } else {
            UsageError("unknown option '" + std::string(argument) + "'");
        }
    }
    if (options.whole && !options.addresses.empty()) {
        UsageError("--whole reads standard input and takes no ADDRESS");
    }
    return options;
}

int ConvertArguments(const Options& options)
{
    int status = kAllConverted;
    for (std::size_t i = 0; i < options.addresses.size(); ++i) {
        if (!ConvertAndWrite(options.addresses[i], options.newMode, "argument", i + 1)) {
            status = kSomeWithoutResult;
        }
        Write("\n");
    }
    return status;
}

// A line ends at LF, and a CR right before it belongs to the ending, which is
// written back after the result so that CRLF files stay CRLF. Only the
// longest line is ever held in memory.
int ConvertLines(bool newMode)
{
    int status = kAllConverted;
    char* buffer = nullptr;
    std::size_t capacity = 0;
    std::size_t number = 0;
    for (;;) {
        const ssize_t length = getline(&buffer, &capacity, stdin);
        if (length < 0) {
            break;
        }
        ++number;
        std::string_view line(buffer, static_cast<std::size_t>(length));
        std::string_view ending;
        if (line.ends_with("\r\n")) {
            ending = "\r\n";
        } else if (line.ends_with('\n')) {
            ending = "\n";
        }
        line.remove_suffix(ending.size());
        if (!ConvertAndWrite(line, newMode, "line", number)) {
            status = kSomeWithoutResult;
        }
        Write(ending);
    }
    const int error = errno;
    std::free(buffer);
    if (std::ferror(stdin) != 0) {
        Fail("read error", error);
    }
    return status;
}

int ConvertWhole(bool newMode)
{
    std::string input;
    struct stat info {};
    if (fstat(STDIN_FILENO, &info) == 0 && S_ISREG(info.st_mode)) {
        input.reserve(static_cast<std::size_t>(info.st_size));
    }
    char chunk[1 << 16];
    for (;;) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, stdin);
        input.append(chunk, got);
        if (got < sizeof chunk) {
            break;
        }
    }
    if (std::ferror(stdin) != 0) {
        Fail("read error", errno);
    }
    const auto result = morvane::ConvertConsuming(std::move(input), newMode ? morvane::Mode::PathForm
                                                                            : morvane::Mode::TrimOnly);
    if (!result) {
        ReportNoResult(result.reason(), "standard input", 0);
        return kSomeWithoutResult;
    }
    Write(result.value());
    return kAllConverted;
}

} // namespace

int main(int argc, char** argv)
{
    // A reader that goes away (as in "| head") ends the program quietly,
    // even when the parent had SIGPIPE ignored.
    std::signal(SIGPIPE, SIG_DFL);
    const Options options = ParseArguments(argc, argv);
    if (isatty(STDOUT_FILENO) == 0) {
        std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    }
    int status = kAllConverted;
    if (!options.addresses.empty()) {
        status = ConvertArguments(options);
    } else if (options.whole) {
        status = ConvertWhole(options.newMode);
    } else {
        status = ConvertLines(options.newMode);
    }
    FinishOutput();
    return status;
}
