// Standard input cut into blocks of whole lines, and the lines of a block.
#pragma once

#include "io.h"

#include <morvane/conversion.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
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

/// The line of `lines` from `start` whose LF is at `lf`, or that has no ending when `lf` is lines.size():
/// ("a\r\nb", 0, 2) -> {"a", "\r\n"}; ("a\r\nb", 3, 4) -> {"b", ""}.
[[nodiscard]] [[gnu::always_inline]] inline Line LineAt(std::string_view lines, std::size_t start,
                                                        std::size_t lf)
{
    const char* const from = lines.data() + start;
    if (lf == lines.size()) {
        return {{from, lf - start}, {}};
    }
    const std::size_t cr = lf != start && lines[lf - 1] == '\r' ? 1 : 0;
    return {{from, lf - cr - start}, {lines.data() + lf - cr, cr + 1}};
}

/// The line that `lines` starts with: "a\r\nb" -> {"a", "\r\n"}; "b" -> {"b", ""}.
[[nodiscard]] inline Line FirstLine(std::string_view lines)
{
    const void* lf = std::memchr(lines.data(), '\n', lines.size());
    return LineAt(lines, 0,
                  lf == nullptr ? lines.size()
                                : static_cast<std::size_t>(static_cast<const char*>(lf) - lines.data()));
}

/// Bytes whose LFs one mask stands for, bit k for byte k: a window of the conversion's kernels.
inline constexpr std::size_t kLineFeedWindow = 64;
/// Masks found at once, of windows one after another.
inline constexpr std::size_t kLineFeedWindows = 8;

/// Sets masks[w] to the LFs of the kLineFeedWindow bytes at windows + kLineFeedWindow * w, for each of
/// `count` windows read in place: ("a\nb\n...", 1, masks) -> masks[0] == 0b1010. The conversion's own kernel.
using LineFeedsFunction = void (*)(const char* windows, std::size_t count, std::uint64_t* masks);
extern const LineFeedsFunction LineFeedsIn;

/// The LFs of some lines in order, found from masks of them, several windows at a time, each read in place
/// where its memory goes on that far: over "a\nb\n" Next() gives 1, 3, then 4, the size.
class LineFeeds {
public:
    explicit LineFeeds(PaddedView<char> lines)
        : memory_(lines.memory()), size_(lines.text().size()), in_(LineFeedsIn)
    {
        if (Refill()) {
            mask_ = masks_[0];
        }
    }

    /// The next LF, or the size of the lines when none is left.
    [[nodiscard]] [[gnu::always_inline]] std::size_t Next()
    {
        while (mask_ == 0) {
            base_ += kLineFeedWindow;
            if (++window_ == kLineFeedWindows && !Refill()) {
                return size_;
            }
            mask_ = masks_[window_];
        }
        const std::size_t lf = base_ + static_cast<std::size_t>(std::countr_zero(mask_));
        mask_ &= mask_ - 1;
        return lf;
    }

private:
    static constexpr std::size_t kChunk = kLineFeedWindow * kLineFeedWindows;

    // Out of line, so that the loop over the lines keeps its own values in registers: the masks of the
    // windows from base_, none of their bits past the lines, whose memory may hold LFs of its own; false
    // once the lines have ended.
    [[gnu::noinline]] bool Refill()
    {
        if (base_ >= size_) {
            window_ = kLineFeedWindows - 1; // so that every later call ends here too
            return false;
        }
        window_ = 0;
        if (base_ + kChunk <= memory_.size()) {
            in_(memory_.data() + base_, kLineFeedWindows, masks_);
        } else {
            // The end of memory that is not padded: a byte at a time.
            std::fill_n(masks_, kLineFeedWindows, 0);
            for (std::size_t k = 0; base_ + k < size_; ++k) {
                masks_[k / kLineFeedWindow] |= std::uint64_t{memory_[base_ + k] == '\n'}
                                               << k % kLineFeedWindow;
            }
        }
        if (base_ + kChunk > size_) {
            for (std::size_t w = 0; w < kLineFeedWindows; ++w) {
                const std::size_t start = base_ + w * kLineFeedWindow;
                if (start >= size_) {
                    masks_[w] = 0;
                } else if (size_ - start < kLineFeedWindow) {
                    masks_[w] &= (std::uint64_t{1} << (size_ - start)) - 1;
                }
            }
        }
        return true;
    }

    std::string_view memory_;
    std::size_t size_;
    LineFeedsFunction in_;
    std::size_t base_ = 0;   // of the window whose LFs mask_ holds
    std::size_t window_ = 0; // its place among masks_
    std::uint64_t mask_ = 0; // the LFs not yet given
    std::uint64_t masks_[kLineFeedWindows] = {};
};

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
