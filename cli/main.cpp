// morvane-cli: converts addresses from the command line or standard input.
#include "filter.h"
#include "io.h"
#include "options.h"

#include <standard_descriptors.h>

#include <csignal>
#include <cstring>
#include <span>
#include <string>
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

    // A closed standard descriptor stays closed to this program, and no
    // descriptor it opens (the reader's wake pipe) takes its place.
    if (const int error = morvane::posix::HoldStandardDescriptors(); error != 0) {
        (void)WriteAll(STDERR_FILENO,
                       std::string("morvane-cli: cannot open /dev/null: ") + std::strerror(error) + "\n");
        return kTrouble;
    }

    const auto parsed = ParseOptions(std::span<char* const>(argv + 1, argv + argc), UsableProcessors());
    const auto* options = std::get_if<Options>(&parsed);
    DescriptorReader input(STDIN_FILENO, options != nullptr && options->jobs > 1);
    Streams streams{[&input](char* into, std::size_t room) { return input.Read(into, room); },
                    [&input] { input.Stop(); },
                    [](std::string_view bytes) { return WriteAll(STDOUT_FILENO, bytes); },
                    [](std::string_view bytes) { return WriteAll(STDERR_FILENO, bytes); }};
    if (options == nullptr) {
        return Show(*std::get_if<Leave>(&parsed), streams);
    }
    // Into a pipe, the results of several blocks go out while its reader is busy.
    WidenPipe(STDOUT_FILENO, kPipeSize);
    struct stat info {};
    if (options->whole && fstat(STDIN_FILENO, &info) == 0 && S_ISREG(info.st_mode)) {
        streams.wholeSize = static_cast<std::size_t>(info.st_size);
    }
    return RunFilter(*options, streams);
}
