// Standard input cut into blocks of whole lines, and the lines of a block.
#pragma once

#include "io.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace morvane::cli {

/// Input is read in blocks of this size: large enough that system calls cost nothing beside the
/// conversion, small enough to stay in the cache.
inline constexpr std::size_t kBlockSize = std::size_t{256} << 10;

/// A buffer of input whose first `size` bytes are whole lines; only the input's last line may lack its LF.
struct Block {
    std::string bytes; // the room read into; its length is kept between uses, so it is not cleared again
    std::size_t size = 0;

    /// The lines it holds: {"a\nb\0\0", 4}.Lines() -> "a\nb\0".
    [[nodiscard]] std::string_view Lines() const { return {bytes.data(), size}; }
};

/// Reads input into blocks that end at a line end. A block goes out as soon as a read brings a line end,
/// so that a line typed at a terminal is answered at once; a line longer than a block grows its block,
/// which shrinks back for the next one. A CR belongs to the line it is in, whatever the reads' sizes.
class BlockReader {
public:
    explicit BlockReader(ReadFunction read, std::size_t blockSize = kBlockSize);

    /// Fills `block` with the next lines: reads "a\nb" -> block "a\n", then "b", then size 0 (the end).
    /// Returns 0, or the errno of a read that failed (the unfinished line read so far is then lost).
    [[nodiscard]] int Next(Block& block);

private:
    ReadFunction read_;
    std::size_t blockSize_;
    std::string carried_; // what a read brought after its last line end
    bool ended_ = false;
};

/// Calls `line` with each line of `lines` and its ending: "a\r\nb" -> "a\r\n", "b".
template <typename OnLine>
void ForEachLine(std::string_view lines, OnLine&& line)
{
    while (!lines.empty()) {
        const void* lf = std::memchr(lines.data(), '\n', lines.size());
        const std::size_t length =
            lf == nullptr ? lines.size()
                          : static_cast<std::size_t>(static_cast<const char*>(lf) - lines.data()) + 1;
        line(lines.substr(0, length));
        lines.remove_prefix(length);
    }
}

/// Calls `line` with each line that `read` brings, ending included, in blocks of `blockSize`:
/// reads "a\n", "b" -> "a\n", "b". Returns 0, or the errno of a read that failed.
template <typename OnLine>
[[nodiscard]] int ReadLines(ReadFunction read, std::size_t blockSize, OnLine&& line)
{
    BlockReader reader(std::move(read), blockSize);
    Block block;
    for (;;) {
        if (const int error = reader.Next(block); error != 0) {
            return error;
        }
        if (block.size == 0) {
            return 0;
        }
        ForEachLine(block.Lines(), line);
    }
}

} // namespace morvane::cli
