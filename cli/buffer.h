// Bytes that a conversion writes straight into, with no copy and no zeros
// written first: a std::string would have to be resized, which fills the room
// with zeros, before anything may be written into it.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

namespace morvane::cli {

/// A growing array of bytes: the first Size() hold what was written, the rest of its memory is
/// uninitialised room. A failed allocation (std::bad_alloc) leaves it as it was.
class Buffer {
public:
    /// Room for `bytes` more, to be written at the pointer and then kept with Commit: Room(5) on "ab" ->
    /// a pointer to 5 writable bytes just past "ab".
    [[nodiscard]] char* Room(std::size_t bytes)
    {
        if (bytes > capacity_ - size_) {
            Grow(bytes);
        }
        return data_.get() + size_;
    }
    /// Keeps `bytes` of those written into the last Room: Commit(3) after writing "cde" on "ab" -> "abcde".
    void Commit(std::size_t bytes)
    {
        assert(bytes <= capacity_ - size_);
        size_ += bytes;
    }
    /// Appends `bytes`: Append("cd") on "ab" -> "abcd".
    void Append(std::string_view bytes)
    {
        if (!bytes.empty()) {
            std::memcpy(Room(bytes.size()), bytes.data(), bytes.size());
            size_ += bytes.size();
        }
    }
    /// Appends one byte: Push('\n') on "ab" -> "ab\n".
    void Push(char byte)
    {
        *Room(1) = byte;
        ++size_;
    }
    /// Drops what lies beyond the first `size` bytes, keeping the memory: CutTo(1) on "ab" -> "a".
    void CutTo(std::size_t size)
    {
        assert(size <= size_);
        size_ = size;
    }
    /// Empties it, and gives its memory back when that is more than `keep` bytes.
    void Clear(std::size_t keep)
    {
        size_ = 0;
        if (capacity_ > keep) {
            data_.reset();
            capacity_ = 0;
        }
    }

    [[nodiscard]] std::size_t Size() const { return size_; }
    [[nodiscard]] bool Empty() const { return size_ == 0; }
    [[nodiscard]] std::size_t Capacity() const { return capacity_; }
    /// What was written: "ab" after Append("ab").
    [[nodiscard]] std::string_view View() const { return {data_.get(), size_}; }

private:
    // Doubles the memory, or more when `bytes` needs it, and copies only what was written.
    void Grow(std::size_t bytes)
    {
        // Room that no size_t counts asks for all of memory, which fails as memory that runs out does.
        const std::size_t capacity =
            bytes > SIZE_MAX - size_ ? SIZE_MAX : std::max(size_ + bytes, 2 * capacity_);
        auto data = std::make_unique_for_overwrite<char[]>(capacity);
        if (size_ != 0) {
            std::memcpy(data.get(), data_.get(), size_);
        }
        data_ = std::move(data);
        capacity_ = capacity;
    }

    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

} // namespace morvane::cli
