// System calls on descriptors, with EINTR retried here and nowhere else.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace morvane::cli {

/// What one read brought: {5, 0} is five bytes, {0, 0} the end, {0, EISDIR} a failure.
struct Got {
    std::size_t size = 0;
    int error = 0; // errno of a read that failed, else 0
};

/// Reads up to `room` bytes into `into`: the shape of every source of input, so that tests feed their own.
using ReadFunction = std::function<Got(char* into, std::size_t room)>;
/// Writes all of the bytes; 0, or the errno of the write that failed.
using WriteFunction = std::function<int(std::string_view bytes)>;

/// Writes all of `bytes` to `fd`: WriteAll(1, "a\n") -> 0; to a full disk -> ENOSPC.
[[nodiscard]] int WriteAll(int fd, std::string_view bytes);

/// What the filter asks the pipe of its output to hold, when it writes into one: room for several blocks'
/// results, so that a writer running ahead of the pipe's reader blocks seldom. The largest size an
/// unprivileged process may ask for by default (/proc/sys/fs/pipe-max-size).
inline constexpr std::size_t kPipeSize = std::size_t{1} << 20;

/// Grows the pipe at `fd` to hold `bytes`, never shrinking it; a descriptor that is no pipe, or a size the
/// system refuses, leaves it as it is: WidenPipe(1, kPipeSize) with standard output a 64 KiB pipe -> a
/// 1 MiB pipe.
void WidenPipe(int fd, std::size_t bytes);

/// Reads a descriptor. When `stoppable`, Stop() from any thread ends a read that waits for input (as one
/// at a terminal does): that read and every later one then give the end of input.
class DescriptorReader {
public:
    explicit DescriptorReader(int fd, bool stoppable = false);
    ~DescriptorReader();
    DescriptorReader(const DescriptorReader&) = delete;
    DescriptorReader& operator=(const DescriptorReader&) = delete;

    /// read(2) without EINTR: {bytes, 0}, {0, 0} at the end or once stopped, {0, errno}.
    [[nodiscard]] Got Read(char* into, std::size_t room);
    /// Wakes a Read that waits; safe from another thread.
    void Stop();

private:
    int fd_;
    int wake_[2] = {-1, -1}; // a pipe: a byte in it means stop
};

} // namespace morvane::cli
