// Standard input cut into blocks of whole lines, and the lines of a block.
#pragma once

#include "io.h"

#include <morvane/conversion.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace morvane::cli {

/// Input is read in blocks of this size: large enough that system calls cost nothing beside the
/// conversion, small enough to stay in the cache.
inline constexpr std::size_t kBlockSize = std::size_t{256} << 10;

/// A line and its ending. A line ends at LF, and a CR just before that LF belongs to the ending (a CR
/// anywhere else is text); the input's last line may have no ending. So input cut just past an LF is cut
/// between whole lines, with no ending split.
struct Line {
    std::string_view text;
    std::string_view ending; // "\n", "\r\n" or ""
};

/// The line that `lines` starts with: "a\r\nb" -> {"a", "\r\n"}; "b" -> {"b", ""}.
[[nodiscard]] inline Line FirstLine(std::string_view lines)
{
    const void* lf = std::memchr(lines.data(), '\n', lines.size());
    if (lf == nullptr) {
        return {lines, {}};
    }
    const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(lf) - lines.data());
    const std::size_t cr = end != 0 && lines[end - 1] == '\r' ? 1 : 0;
    return {lines.substr(0, end - cr), lines.substr(end - cr, cr + 1)};
}

/// Where the lines in the `size` bytes at `bytes` end, just past the last LF; nullptr when no line ends
/// there: ("a\nb", 3) -> bytes + 2.
[[nodiscard]] inline const char* PastLastLine(const char* bytes, std::size_t size)
{
    const void* lf = memrchr(bytes, '\n', size);
    return lf == nullptr ? nullptr : static_cast<const char*>(lf) + 1;
}

/// A buffer of input whose first `size` bytes are whole lines; only the input's last line may lack its LF.
/// Behind them stay kPaddingUnits bytes that no read fills, so that the lines are converted in place.
struct Block {
    std::string bytes; // the room read into; its length is kept between uses, so it is not cleared again
    std::size_t size = 0;

    /// The lines it holds: {"a\nb\0\0", 4}.Lines() -> "a\nb\0".
    [[nodiscard]] std::string_view Lines() const { return {bytes.data(), size}; }
    /// The same with the memory behind them: {"a\nb\0\0", 4}.Padded().memory() -> "a\nb\0\0".
    [[nodiscard]] PaddedView<char> Padded() const { return {bytes, size}; }
};

/// Reads input into blocks that end at a line end. A block goes out as soon as a read brings a line end,
/// so that a line typed at a terminal is answered at once; a line longer than a block grows its block,
/// which shrinks back for the next one.
class BlockReader {
public:
    explicit BlockReader(ReadFunction read, std::size_t blockSize = kBlockSize);

    /// Fills `block` with the next lines: reads "a\nb" -> block "a\n", then "b", then size 0 (the end).
    /// Returns 0, or the errno of a read that failed (the unfinished line read so far is then lost).
    [[nodiscard]] int Next(Block& block);
    /// The size of the blocks it reads: BlockReader(read, 16).BlockSize() -> 16.
    [[nodiscard]] std::size_t BlockSize() const { return blockSize_; }

private:
    ReadFunction read_;
    std::size_t blockSize_;
    std::string carried_; // what a read brought after its last line end
    bool ended_ = false;
};

/// Calls `line` with each Line of `lines`: "a\r\nb" -> {"a", "\r\n"}, {"b", ""}.
template <typename OnLine>
void ForEachLine(std::string_view lines, OnLine&& line)
{
    while (!lines.empty()) {
        const Line first = FirstLine(lines);
        line(first);
        lines.remove_prefix(first.text.size() + first.ending.size());
    }
}

/// Calls `line` with each Line that `read` brings, in blocks of `blockSize`: reads "a\n", "b" ->
/// {"a", "\n"}, {"b", ""}. Returns 0, or the errno of a read that failed.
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
