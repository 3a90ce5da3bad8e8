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

/// Opens /dev/null onto each of standard input, output and error that is closed, the wrong way round
/// (standard input for writing, the others for reading), so that no descriptor opened later takes one of
/// their numbers, while using them still fails with EBADF as a closed one does: 0, or the errno of the
/// open that failed. HoldStandardDescriptors() with standard input closed -> 0, and read(0) -> EBADF.
[[nodiscard]] int HoldStandardDescriptors();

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
