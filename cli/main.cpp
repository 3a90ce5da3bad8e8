// morvane-cli: converts addresses from the command line or standard input.
#include <morvane/conversion.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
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
    "Each ADDRESS is one input, and its result is written on a line of its own;\n"
    "an ADDRESS of - stands for the lines of standard input, converted in its place.\n"
    "Without ADDRESS, each line of standard input is one input, and its result is\n"
    "written with the line's own ending (LF or CRLF). Files are read from standard\n"
    "input: morvane-cli < FILE.\n"
    "\n"
    "  --trim-only  only drop the empty arguments: page?a=1&b= -> page?a=1\n"
    "  --whole      take all of standard input as one input, line breaks included,\n"
    "               and write its result as it is\n"
    "  -h, --help   show this help and exit\n"
    "  --version    show the version and exit\n"
    "\n"
    "An input without a result gives an empty line and a message on standard error.\n"
    "Exit status: 0 when every input had a result, 1 when some had none,\n"
    "2 for a usage error or a read or write error.\n";

enum Status { kAllConverted = 0, kSomeWithoutResult = 1, kTrouble = 2 };

// Standard input is read, and output written, in blocks of this size: large
// enough that system calls cost nothing beside the conversion, small enough
// to stay in the cache.
constexpr std::size_t kBlock = std::size_t{256} << 10;

using morvane::Mode;

struct Options {
    Mode mode = Mode::PathForm;
    bool whole = false;
    std::vector<std::string_view> addresses;
};

// Writes all of `bytes`; 0, or the errno of the write that failed.
int WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t done = write(fd, bytes.data(), bytes.size());
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(done));
    }
    return 0;
}

[[noreturn]] void UsageError(std::string_view message)
{
    std::string text = "morvane-cli: ";
    text.append(message).append("\nTry 'morvane-cli --help'.\n");
    (void)WriteAll(STDERR_FILENO, text);
    std::exit(kTrouble);
}

// Results and messages gather in blocks written whole, one system call per
// block rather than per line. Messages follow the results of their block.
class Output {
public:
    std::string results;

    void Flush()
    {
        if (const int error = WriteAll(STDOUT_FILENO, results); error != 0) {
            // A reader that went away ends the filter quietly; SIGPIPE
            // normally does so before write() can tell.
            if (error == EPIPE) {
                std::_Exit(kTrouble);
            }
            Fail("write error", error);
        }
        results.clear();
        // After a line longer than a block, the memory goes back.
        if (results.capacity() > 4 * kBlock) {
            std::string().swap(results);
        }
        (void)WriteAll(STDERR_FILENO, messages_); // a failure there has nowhere to be told
        messages_.clear();
    }

    // Names the input as `where` and its `number` (none when 0).
    // The sentence names the argument of `input` that it is about.
    void NoResult(const morvane::Failure& failure, std::string_view input, std::string_view where,
                  std::size_t number)
    {
        Begin(where, number);
        messages_.append("no result: ").append(morvane::Describe(failure, input)).append("\n");
    }

    void Note(std::string_view where, std::size_t number, std::string_view text)
    {
        Begin(where, number);
        messages_.append(text).append("\n");
    }

    [[noreturn]] void Fail(std::string_view what, int error)
    {
        messages_.append("morvane-cli: ").append(what).append(": ").append(std::strerror(error)).append("\n");
        (void)WriteAll(STDERR_FILENO, messages_);
        std::exit(kTrouble);
    }

private:
    std::string messages_;

    void Begin(std::string_view where, std::size_t number)
    {
        messages_.append("morvane-cli: ").append(where);
        if (number != 0) {
            messages_.append(" ").append(std::to_string(number));
        }
        messages_.append(": ");
    }
};

class Filter {
public:
    explicit Filter(Mode mode) : mode_(mode) {}

    int ConvertArguments(const std::vector<std::string_view>& addresses)
    {
        for (std::size_t i = 0; i < addresses.size(); ++i) {
            if (addresses[i] == "-") {
                // The next result starts a line of its own, as each result does here.
                if (ConvertLines() && i + 1 < addresses.size()) {
                    output_.results.append("\n");
                }
                continue;
            }
            if (const auto result = morvane::AppendConverted(addresses[i], mode_, output_.results); !result) {
                output_.NoResult(result.error(), addresses[i], "argument", i + 1);
                status_ = kSomeWithoutResult;
                struct stat info {};
                const std::string path(addresses[i]);
                if (stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
                    std::string hint = path;
                    hint.append(" is a file; files are read from standard input: morvane-cli < ")
                        .append(path);
                    output_.Note("argument", i + 1, hint);
                }
            }
            output_.results.append("\n");
        }
        return Finish();
    }

    int ConvertStandardInput()
    {
        ConvertLines();
        return Finish();
    }

    int ConvertWhole()
    {
        std::string input;
        struct stat info {};
        if (fstat(STDIN_FILENO, &info) == 0 && S_ISREG(info.st_mode)) {
            input.reserve(static_cast<std::size_t>(info.st_size));
        }
        char chunk[1 << 16];
        for (;;) {
            const ssize_t got = read(STDIN_FILENO, chunk, sizeof chunk);
            if (got > 0) {
                input.append(chunk, static_cast<std::size_t>(got));
            } else if (got == 0) {
                break;
            } else if (errno != EINTR) {
                output_.Fail("read error", errno);
            }
        }
        // The input is freed once trimmed: a huge one needs about twice its size.
        auto result = morvane::ConvertConsuming(std::move(input), mode_);
        if (result) {
            output_.results = std::move(result).value();
        } else {
            // The input is gone by now, so the sentence names no argument.
            output_.NoResult({result.reason(), {}}, {}, "standard input", 0);
            status_ = kSomeWithoutResult;
        }
        return Finish();
    }

private:
    Mode mode_;
    Output output_;
    int status_ = kAllConverted;
    std::size_t lineNumber_ = 0; // of standard input, counted on when "-" comes twice

    int Finish()
    {
        output_.Flush();
        return status_;
    }

    // `line` with its ending, if it has one. A line ends at LF, and a CR
    // right before it belongs to the ending, which is written back after the
    // result so that CRLF files stay CRLF.
    void ConvertLine(std::string_view line)
    {
        ++lineNumber_;
        std::string_view ending;
        if (line.ends_with("\r\n")) {
            ending = "\r\n";
        } else if (line.ends_with('\n')) {
            ending = "\n";
        }
        line.remove_suffix(ending.size());
        if (const auto result = morvane::AppendConverted(line, mode_, output_.results); !result) {
            output_.NoResult(result.error(), line, "line", lineNumber_);
            status_ = kSomeWithoutResult;
        }
        output_.results.append(ending);
    }

    // Each line of standard input is one input. Input is read in blocks and
    // lines found with memchr; a line longer than a block is gathered in a
    // buffer of its own, so memory holds a block and the longest line. What
    // one read brought is written out before the next read, so that a line
    // typed at a terminal is answered at once. True when the last line had
    // no ending.
    bool ConvertLines()
    {
        const std::unique_ptr<char[]> block(new char[kBlock]);
        std::string longLine; // the start of a line that filled a block
        std::size_t kept = 0; // of an unfinished line, moved to the block's start
        for (;;) {
            const ssize_t got = read(STDIN_FILENO, block.get() + kept, kBlock - kept);
            if (got < 0) {
                if (errno == EINTR) {
                    continue;
                }
                const int error = errno;
                output_.Flush();
                output_.Fail("read error", error);
            }
            if (got == 0) {
                break;
            }
            const char* lineStart = block.get();
            const char* searchFrom = block.get() + kept; // what lies before has no LF
            const char* end = searchFrom + got;
            while (const auto* lf = static_cast<const char*>(
                       std::memchr(searchFrom, '\n', static_cast<std::size_t>(end - searchFrom)))) {
                const std::string_view piece(lineStart, static_cast<std::size_t>(lf + 1 - lineStart));
                if (longLine.empty()) {
                    ConvertLine(piece);
                } else {
                    longLine.append(piece);
                    ConvertLine(longLine);
                    std::string().swap(longLine);
                }
                lineStart = searchFrom = lf + 1;
                if (output_.results.size() >= kBlock) {
                    output_.Flush();
                }
            }
            const auto rest = static_cast<std::size_t>(end - lineStart);
            if (!longLine.empty() || rest == kBlock) {
                longLine.append(lineStart, rest);
                kept = 0;
            } else {
                std::memmove(block.get(), lineStart, rest);
                kept = rest;
            }
            output_.Flush();
        }
        if (longLine.empty() && kept == 0) {
            return false;
        }
        longLine.append(block.get(), kept);
        ConvertLine(longLine);
        return true;
    }
};

[[noreturn]] void WriteAndExit(std::string_view text)
{
    Output output;
    output.results = text;
    output.Flush();
    std::exit(kAllConverted);
}

Options ParseArguments(int argc, char** argv)
{
    Options options;
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (optionsEnd || argument.size() < 2 || argument.front() != '-') {
            options.addresses.push_back(argument);
        } else if (argument == "--") {
            optionsEnd = true;
        } else if (argument == "--trim-only") {
            options.mode = Mode::TrimOnly;
        } else if (argument == "--whole") {
            options.whole = true;
        } else if (argument == "--help" || argument == "-h") {
            WriteAndExit(kUsage);
        } else if (argument == "--version") {
            WriteAndExit("morvane-cli " MORVANE_VERSION "\n");
        } else {
            UsageError("unknown option '" + std::string(argument) + "'");
        }
    }
    if (options.whole && !options.addresses.empty()) {
        if (options.addresses.size() != 1 || options.addresses.front() != "-") {
            UsageError("--whole reads standard input and takes no ADDRESS");
        }
        options.addresses.clear();
    }
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    // A reader that goes away (as in "| head") ends the program quietly,
    // even when the parent had SIGPIPE ignored or blocked.
    std::signal(SIGPIPE, SIG_DFL);
    sigset_t brokenPipe{};
    sigemptyset(&brokenPipe);
    sigaddset(&brokenPipe, SIGPIPE);
    sigprocmask(SIG_UNBLOCK, &brokenPipe, nullptr);

    const Options options = ParseArguments(argc, argv);
    Filter filter(options.mode);
    if (!options.addresses.empty()) {
        return filter.ConvertArguments(options.addresses);
    }
    return options.whole ? filter.ConvertWhole() : filter.ConvertStandardInput();
}
