/*
 * Turns the command line into either the Options to run with or a Leave, the text and exit status
 * to stop with. ParseOptions hands the arguments to a Parser, whose Run takes them in order: long
 * options are looked up through FindLong, groups of letters directly in kSpellings. Both ways end
 * in Apply, or in Jobs for the one option that takes a value, and these fill the shared options_.
 * An empty optional from them means go on, while the first Leave ends the parse. UsableProcessors
 * gives the thread count that main passes in as the default.
 */
#include "options.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <sched.h>

namespace morvane::cli {

// Nothing derives this text from kSpellings or the other way round, so an option added to one has
// to be added to the other by hand.
const std::string_view kUsage =
    "Usage: morvane-cli [--trim-only] [--whole] [--keep] [--notes] [--jobs N] [ADDRESS...]\n"
    "Drops every query argument with an empty value (such as \"sort=\") from each\n"
    "address and, unless --trim-only is given, rewrites the query into a path:\n"
    "  page?a=1&b=&c=x%20y  ->  page//a/1/c/x+y\n"
    "\n"
    "Each ADDRESS is one input, and its result is written on a line of its own;\n"
    "an ADDRESS of - stands for the lines of standard input, converted in its place.\n"
    "Without ADDRESS, each line of standard input is one input, and its result is\n"
    "written with the line's own ending (LF or CRLF); a blank line stays blank.\n"
    "Files are read from standard input: morvane-cli < FILE.\n"
    "\n"
    "  --trim-only   only drop the empty arguments: page?a=1&b= -> page?a=1\n"
    "  --whole       take all of standard input as one input, line breaks included,\n"
    "                and write its result as it is\n"
    "  -k, --keep    write an input without a result as it is, with no message,\n"
    "                and count it as converted\n"
    "  --notes       also tell on standard error what an input loses or keeps that\n"
    "                may surprise: text behind a second \"?\" (or, in path form,\n"
    "                a second \"=\"), a fragment, spaces at either end\n"
    "  -j, --jobs N  convert lines on N threads; the output is the same for every N\n"
    "                (default: the processors this process may run on)\n"
    "  -h, --help    show this help and exit\n"
    "  --version     show the version and exit\n"
    "\n"
    "Short options combine (-kj2), and a long option may be shortened (--not).\n"
    "An input without a result gives an empty line and a message on standard error\n"
    "naming the line or the ADDRESS (\"address 2\"), then the query argument\n"
    "(with --keep, the input itself and no message).\n"
    "Exit status: 0 when every input had a result, 1 when some had none,\n"
    "2 for a usage error, a read or write error, or memory that ran out.\n";

namespace {

// The message goes in without program name or line end, both added here; the true sends the text
// to standard error, so that results on standard output stay unmixed.
Leave UsageError(std::string_view message)
{
    std::string text = "morvane-cli: ";
    text.append(message).append("\nTry 'morvane-cli --help' for more information.\n");
    return {std::move(text), true, kTrouble};
}

// What an option does; each has a long name, some a letter too.
enum class Option { TrimOnly, Whole, Keep, Notes, Jobs, Help, Version };

struct Spelling {
    std::string_view name;
    char letter; // 0: none
    Option option;
};

// Letters searches this table by letter. The 0 of an option without one matches nothing typed,
// since an argument from argv holds no NUL.
constexpr Spelling kSpellings[] = {
    {"trim-only", 0, Option::TrimOnly}, {"whole", 0, Option::Whole}, {"keep", 'k', Option::Keep},
    {"notes", 0, Option::Notes},        {"jobs", 'j', Option::Jobs}, {"help", 'h', Option::Help},
    {"version", 0, Option::Version},
};

std::string JobsRange()
{
    return "a number from 1 to " + std::to_string(kMostJobs);
}

// Texts put together by appending, which GCC 12 does not mistake for overlapping copies.
std::string Join(std::initializer_list<std::string_view> pieces)
{
    std::string text;
    for (const std::string_view piece : pieces) {
        text.append(piece);
    }
    return text;
}

// The N of --jobs N: 1 to kMostJobs, else nothing.
bool ReadJobs(std::string_view text, unsigned& jobs)
{
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars takes no sign, space or prefix for an unsigned, and reports an empty text or an
    // overflow as an error. It stops quietly at the first character that is no digit, so the end
    // is compared too: "4x" reads 4 but ends one short and is refused.
    if (error != std::errc{} || end != text.data() + text.size() || value < 1 || value > kMostJobs) {
        return false;
    }
    // Written only on success, so a refused text leaves the earlier count as it was.
    jobs = value;
    return true;
}

// The long option that `name` spells out or begins, as getopt_long finds it: the one of that name, else
// the only one it begins. A message quotes the option as it was typed, "=value" included.
std::variant<const Spelling*, Leave> FindLong(std::string_view name, std::string_view typed)
{
    std::vector<const Spelling*> candidates;
    for (const Spelling& spelling : kSpellings) {
        // An exact name wins at once, even if it also began a longer one.
        if (spelling.name == name) {
            return &spelling;
        }
        if (spelling.name.starts_with(name)) {
            candidates.push_back(&spelling);
        }
    }
    if (candidates.size() == 1) {
        return candidates.front();
    }
    if (candidates.empty()) {
        return UsageError(Join({"unrecognized option '", typed, "'"}));
    }
    // No two names in the table share a first letter, so for now only an empty name gets here:
    // "--=x" begins all of them.
    std::string message = Join({"option '", typed, "' is ambiguous; possibilities:"});
    for (const Spelling* candidate : candidates) {
        message.append(" '--").append(candidate->name).append("'");
    }
    return UsageError(message);
}

class Parser {
public:
    Parser(std::span<char* const> arguments, unsigned defaultJobs) : arguments_(arguments)
    {
        options_.jobs = defaultJobs;
    }

    // Callable only on an expiring Parser, because it moves options_ out and leaves nothing to
    // parse with again.
    std::variant<Options, Leave> Run() &&
    {
        bool optionsEnd = false;
        for (next_ = 0; next_ < arguments_.size();) {
            // Stepping on before the argument is handled lets JobsFromNext take the one after it;
            // that is why the loop header has no increment.
            const std::string_view argument = arguments_[next_++];
            std::optional<Leave> leave;
            // An empty argument and a lone "-" are too short to be options and count as addresses.
            // After "--" everything does, a second "--" included.
            if (optionsEnd || argument.size() < 2 || argument.front() != '-') {
                options_.addresses.push_back(argument);
            } else if (argument == "--") {
                optionsEnd = true;
            } else if (argument.starts_with("--")) {
                leave = Long(argument);
            } else {
                leave = Letters(argument.substr(1));
            }
            if (leave) {
                return std::move(*leave);
            }
        }
        if (options_.whole && !options_.addresses.empty()) {
            if (options_.addresses.size() != 1 || options_.addresses.front() != "-") {
                return UsageError("--whole reads standard input and takes no ADDRESS");
            }
            // The filter looks at addresses before it looks at whole, so a "-" left here would
            // have standard input converted line by line.
            options_.addresses.clear();
        }
        return std::move(options_);
    }

private:
    std::span<char* const> arguments_;
    std::size_t next_ = 0;
    Options options_;

    // "--name" or "--name=value", the name spelled out or begun.
    std::optional<Leave> Long(std::string_view typed)
    {
        const std::string_view text = typed.substr(2);
        const std::size_t equals = text.find('=');
        // Without a "=", equals is npos and the name is the entire text.
        const std::string_view name = text.substr(0, equals);
        auto found = FindLong(name, typed);
        if (auto* leave = std::get_if<Leave>(&found)) {
            return std::move(*leave);
        }
        const Spelling& spelling = *std::get<const Spelling*>(found);
        // Later messages give the full name even when it was shortened: "--jo=0" is answered with
        // "--jobs takes ...".
        const std::string shown = Join({"--", spelling.name});
        if (spelling.option != Option::Jobs) {
            if (equals != std::string_view::npos) {
                return UsageError(Join({"option '", shown, "' doesn't allow an argument"}));
            }
            return Apply(spelling.option);
        }
        if (equals != std::string_view::npos) {
            return Jobs(shown, text.substr(equals + 1));
        }
        return JobsFromNext(shown);
    }

    // "-kj2": letters one after the other; the one that takes a value takes the rest, or the next
    // argument.
    std::optional<Leave> Letters(std::string_view letters)
    {
        for (std::size_t i = 0; i < letters.size(); ++i) {
            const auto spelling =
                std::find_if(std::begin(kSpellings), std::end(kSpellings),
                             [&](const Spelling& each) { return each.letter == letters[i]; });
            if (spelling == std::end(kSpellings)) {
                return UsageError(Join({"invalid option -- '", letters.substr(i, 1), "'"}));
            }
            if (spelling->option == Option::Jobs) {
                const std::string shown = Join({"-", letters.substr(i, 1)});
                // Whatever follows the letter is its value, never more letters: "-kj2" sets keep
                // and 2 threads, while "-j2k" is refused for "2k".
                return i + 1 < letters.size() ? Jobs(shown, letters.substr(i + 1)) : JobsFromNext(shown);
            }
            if (auto leave = Apply(spelling->option)) {
                return leave;
            }
        }
        return std::nullopt;
    }

    std::optional<Leave> JobsFromNext(const std::string& shown)
    {
        if (next_ == arguments_.size()) {
            return UsageError(Join({"option '", shown, "' needs ", JobsRange()}));
        }
        // The next argument is taken whatever it looks like, so "-j -k" complains about '-k'
        // instead of setting keep.
        return Jobs(shown, arguments_[next_++]);
    }

    std::optional<Leave> Jobs(const std::string& shown, std::string_view count)
    {
        if (!ReadJobs(count, options_.jobs)) {
            return UsageError(Join({shown, " takes ", JobsRange(), ", not '", count, "'"}));
        }
        return std::nullopt;
    }

    std::optional<Leave> Apply(Option option)
    {
        switch (option) {
        case Option::TrimOnly:
            options_.mode = Mode::TrimOnly;
            break;
        case Option::Whole:
            options_.whole = true;
            break;
        case Option::Keep:
            options_.keep = true;
            break;
        case Option::Notes:
            options_.notes = true;
            break;
        case Option::Help:
            return Leave{std::string(kUsage)};
        case Option::Version:
            return Leave{"morvane-cli " MORVANE_VERSION "\n"};
        // Long and Letters both send this option to Jobs before they call Apply; the case is here
        // so that the switch names every Option.
        case Option::Jobs:
            break;
        }
        return std::nullopt;
    }
};

} // namespace

std::variant<Options, Leave> ParseOptions(std::span<char* const> arguments, unsigned defaultJobs)
{
    return Parser(arguments, defaultJobs).Run();
}

unsigned UsableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // The affinity mask counts rather than the processors installed, so a process confined to 2 of
    // 16 gets 2. The call fails where the kernel's mask is larger than cpu_set_t, and one thread
    // is then the fallback.
    if (sched_getaffinity(0, sizeof set, &set) != 0) {
        return 1;
    }
    const int count = CPU_COUNT(&set);
    return count < 1 ? 1 : static_cast<unsigned>(count);
}

} // namespace morvane::cli
