// morvane-cli: converts addresses from the command line or standard input.
#include "filter.h"
#include "io.h"
#include "options.h"

#include <csignal>
#include <span>
#include <sys/stat.h>
#include <unistd.h>
#include <variant>

int main(int argc, char** argv)
{
    using namespace morvane::cli;
    // A reader that goes away (as in "| head") ends the program quietly,
    // even when the parent had SIGPIPE ignored or blocked.
    std::signal(SIGPIPE, SIG_DFL);
    sigset_t brokenPipe{};
    sigemptyset(&brokenPipe);
    sigaddset(&brokenPipe, SIGPIPE);
    sigprocmask(SIG_UNBLOCK, &brokenPipe, nullptr);

    const auto parsed = ParseOptions(std::span<char* const>(argv + 1, argv + argc), UsableProcessors());
    if (const auto* leave = std::get_if<Leave>(&parsed)) {
        (void)WriteAll(leave->toStandardError ? STDERR_FILENO : STDOUT_FILENO, leave->text);
        return leave->status;
    }
    const Options& options = *std::get_if<Options>(&parsed);
    DescriptorReader input(STDIN_FILENO, options.jobs > 1);
    Streams streams{[&input](char* into, std::size_t room) { return input.Read(into, room); },
                    [&input] { input.Stop(); },
                    [](std::string_view bytes) { return WriteAll(STDOUT_FILENO, bytes); },
                    [](std::string_view bytes) { return WriteAll(STDERR_FILENO, bytes); }};
    struct stat info {};
    if (options.whole && fstat(STDIN_FILENO, &info) == 0 && S_ISREG(info.st_mode)) {
        streams.wholeSize = static_cast<std::size_t>(info.st_size);
    }
    return RunFilter(options, streams);
}
