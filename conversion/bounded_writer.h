// Writing through a pointer into a string sized ahead of time, with the
// bound checked on every write in debug builds.
#pragma once

#include "patterns.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>

namespace morvane {

/// Appends to `out`, with room for `room` units to begin with: on "x", Put(u'a'), Put(u"bc"), Finish() ->
/// u"xabc".
template <typename CharT>
class BoundedWriter {
public:
    /// Units a PutRun may write beyond the run: one chunk.
    static constexpr std::size_t kOvershoot = 32 / sizeof(CharT);

    BoundedWriter(Text<CharT>& out, std::size_t room) : out_(out), start_(out.size())
    {
        out_.resize(start_ + room);
        data_ = out_.data();
        end_ = data_ + out_.size();
        at_ = data_ + start_;
    }

    /// Makes room for `units` more: Reserve(11), then Put(the 11 units of "-percent-2F").
    void Reserve(std::size_t units)
    {
        const std::size_t used = Used();
        if (Left() < units) {
            // Doubling only this writer's part: what the caller had before
            // it (a whole output block, say) is not cleared again.
            out_.resize(std::max(start_ + 2 * (out_.size() - start_), used + units));
            data_ = out_.data();
            end_ = data_ + out_.size();
            at_ = data_ + used;
        }
    }

    void Put(CharT unit)
    {
        assert(Left() >= 1);
        *at_++ = unit;
    }

    void Put(View<CharT> text)
    {
        assert(Left() >= text.size());
        if (!text.empty()) {
            std::memcpy(at_, text.data(), text.size() * sizeof(CharT));
        }
        at_ += text.size();
    }

    /// Copies `length` units from `from`. When the input is readable that far, whole chunks are
    /// moved, writing up to kOvershoot - 1 units past the run that the next write overwrites.
    void PutRun(const CharT* from, std::size_t length, const CharT* readableEnd)
    {
        assert(Left() >= length + kOvershoot);
        const std::size_t chunks = (length + kOvershoot - 1) / kOvershoot;
        if (static_cast<std::size_t>(readableEnd - from) >= chunks * kOvershoot) {
            for (std::size_t k = 0; k < chunks; ++k) {
                std::memcpy(at_ + k * kOvershoot, from + k * kOvershoot, kOvershoot * sizeof(CharT));
            }
        } else if (length != 0) {
            std::memcpy(at_, from, length * sizeof(CharT));
        }
        at_ += length;
    }

    /// Copies the units of `text` from `i` on for as long as `keep` holds; returns where it stopped. The
    /// room must hold the rest of `text`, so the loop itself needs no check.
    template <typename Keep>
    std::size_t PutWhile(View<CharT> text, std::size_t i, Keep keep)
    {
        assert(i <= text.size() && Left() >= text.size() - i);
        CharT* at = at_;
        for (; i < text.size() && keep(text[i]); ++i) {
            *at++ = text[i];
        }
        at_ = at;
        return i;
    }

    // A fixed-size copy, which the compiler does inline.
    template <std::size_t N>
    void Put(const std::array<CharT, N>& units)
    {
        assert(Left() >= N);
        std::memcpy(at_, units.data(), sizeof units);
        at_ += N;
    }

    /// The length of the string so far, what was there before included.
    [[nodiscard]] std::size_t Used() const { return static_cast<std::size_t>(at_ - data_); }

    /// What was written from `offset` on, to be read or rewritten in place.
    [[nodiscard]] CharT* At(std::size_t offset)
    {
        assert(offset <= Used());
        return data_ + offset;
    }

    /// Goes back to an earlier length; what follows it is written again.
    void Truncate(std::size_t length)
    {
        assert(length >= start_ && length <= Used());
        at_ = data_ + length;
    }

    /// Cuts the string to what was written; returns how many units were appended.
    std::size_t Finish()
    {
        out_.resize(Used());
        return Used() - start_;
    }

    /// Leaves the string as it was before this writer: for an input without a result.
    void Abandon() { out_.resize(start_); }

private:
    [[nodiscard]] std::size_t Left() const { return static_cast<std::size_t>(end_ - at_); }

    Text<CharT>& out_;
    std::size_t start_;
    // The string's units and their end, kept here so that a write and the
    // bound it is checked against need no look into the string.
    CharT* data_ = nullptr;
    CharT* end_ = nullptr;
    CharT* at_ = nullptr;
};

} // namespace morvane
