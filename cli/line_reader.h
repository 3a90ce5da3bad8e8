// Standard input cut into blocks of whole lines, and the lines of a block.
#pragma once

#include "io.h"

#include <morvane/conversion.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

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

/// Bytes whose LFs one LineFeeds mask stands for.
inline constexpr std::size_t kLineFeedWindow = 64;

/// The LFs of 64 bytes read in place, bit k for byte k: LineFeedsIn("a\nb\n...") -> 0b1010.
[[nodiscard]] [[gnu::always_inline]] inline std::uint64_t LineFeedsIn(const char* window)
{
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    std::uint64_t mask = 0;
    for (std::size_t part = 0; part < kLineFeedWindow; part += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window + part));
        mask |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf)))}
                << part;
    }
    return mask;
#elif defined(__wasm_simd128__)
    const v128_t lf = wasm_i8x16_splat('\n');
    std::uint64_t mask = 0;
    for (std::size_t part = 0; part < kLineFeedWindow; part += 16) {
        mask |= std::uint64_t{wasm_i8x16_bitmask(wasm_i8x16_eq(wasm_v128_load(window + part), lf))} << part;
    }
    return mask;
#else
    std::uint64_t mask = 0;
    for (std::size_t k = 0; k < kLineFeedWindow; ++k) {
        mask |= std::uint64_t{window[k] == '\n'} << k;
    }
    return mask;
#endif
}

/// The LFs of some lines in order, found a window of bytes at a time from a mask of them, each window read
/// in place where its memory goes on that far: over "a\nb\n" Next() gives 1, 3, then 4, the size.
class LineFeeds {
public:
    explicit LineFeeds(PaddedView<char> lines) : memory_(lines.memory()), size_(lines.text().size())
    {
        mask_ = size_ == 0 ? 0 : MaskAt(0);
    }

    /// The next LF, or the size of the lines when none is left.
    [[nodiscard]] [[gnu::always_inline]] std::size_t Next()
    {
        while (mask_ == 0) {
            base_ += kLineFeedWindow;
            if (base_ >= size_) {
                return size_;
            }
            mask_ = MaskAt(base_);
        }
        const std::size_t lf = base_ + static_cast<std::size_t>(std::countr_zero(mask_));
        mask_ &= mask_ - 1;
        return lf;
    }

private:
    // The window at `base` < size_: none of its bits past the lines, whose memory may hold LFs of its own.
    [[nodiscard]] std::uint64_t MaskAt(std::size_t base) const
    {
        const std::size_t left = size_ - base;
        if (base + kLineFeedWindow <= memory_.size()) {
            const std::uint64_t mask = LineFeedsIn(memory_.data() + base);
            return left >= kLineFeedWindow ? mask : mask & ((std::uint64_t{1} << left) - 1);
        }
        // The end of memory that is not padded: a byte at a time.
        std::uint64_t mask = 0;
        for (std::size_t k = 0; k < left; ++k) {
            mask |= std::uint64_t{memory_[base + k] == '\n'} << k;
        }
        return mask;
    }

    std::string_view memory_;
    std::size_t size_;
    std::size_t base_ = 0;
    std::uint64_t mask_ = 0;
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
