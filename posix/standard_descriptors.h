// What a program does first, as it may be started with a standard descriptor closed.
#pragma once

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace morvane::posix {

/// Opens /dev/null onto each of standard input, output and error that is closed, the wrong way round
/// (standard input for writing, the others for reading), so that no descriptor opened later takes one of
/// their numbers, while using them still fails with EBADF as a closed one does; a program started from
/// this one finds them closed again. 0, or the errno of the open that failed: with standard input closed
/// -> 0, and read(0) -> EBADF.
[[nodiscard]] inline int HoldStandardDescriptors()
{
    // Each lower descriptor is open by the time one is looked at, so open() gives the one that is closed.
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) {
            continue;
        }
        const int held = open("/dev/null", (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
        if (held < 0) {
            return errno;
        }
        if (held != fd) {
            close(held);
            return EBADF;
        }
    }
    return 0;
}

} // namespace morvane::posix
