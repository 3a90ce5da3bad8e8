#include "io.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace morvane::cli {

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

void WidenPipe(int fd, std::size_t bytes)
{
    const int size = fcntl(fd, F_GETPIPE_SZ);
    if (size >= 0 && static_cast<std::size_t>(size) < bytes) {
        // Refused above /proc/sys/fs/pipe-max-size, or past the user's share of pipe memory: the pipe
        // then works as it is, only with more waits.
        (void)fcntl(fd, F_SETPIPE_SZ, static_cast<int>(bytes));
    }
}

DescriptorReader::DescriptorReader(int fd, bool stoppable) : fd_(fd)
{
    // Without the pipe, Stop() cannot wake a waiting read; the filter then
    // still ends once that read returns.
    if (stoppable && pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        wake_[0] = wake_[1] = -1;
    }
}

DescriptorReader::~DescriptorReader()
{
    for (const int end : wake_) {
        if (end >= 0) {
            close(end);
        }
    }
}

Got DescriptorReader::Read(char* into, std::size_t room)
{
    for (;;) {
        if (wake_[0] >= 0) {
            // Wait for input or for Stop(), whichever comes first.
            pollfd waits[] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            if (poll(waits, 2, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return {0, errno};
            }
            if (waits[1].revents != 0) {
                return {};
            }
        }
        const ssize_t got = read(fd_, into, room);
        if (got >= 0) {
            return {static_cast<std::size_t>(got), 0};
        }
        if (errno != EINTR) {
            return {0, errno};
        }
    }
}

void DescriptorReader::Stop()
{
    if (wake_[1] >= 0) {
        const char byte = 0;
        // A full pipe already holds the byte that wakes the reader.
        (void)!write(wake_[1], &byte, 1);
    }
}

} // namespace morvane::cli
