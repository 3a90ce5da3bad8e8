// Writing through a pointer into a string sized ahead of time, with the
// bound checked on every write in debug builds.
#pragma once

#include "patterns.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>

namespace morvane {

/// Writes into `out`, which holds `room` units to begin with: Put(u'a'), Put(u"bc"), Finish() -> u"abc".
template <typename CharT>
class BoundedWriter {
public:
    BoundedWriter(Text<CharT>& out, std::size_t room) : out_(out)
    {
        out_.resize(room);
        at_ = out_.data();
    }

    /// Makes room for `units` more: Reserve(11), then Put(the 11 units of "-percent-2F").
    void Reserve(std::size_t units)
    {
        const std::size_t used = Used();
        if (out_.size() - used < units) {
            out_.resize(std::max(2 * out_.size(), used + units));
            at_ = out_.data() + used;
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

    // A fixed-size copy, which the compiler does inline.
    template <std::size_t N>
    void Put(const std::array<CharT, N>& units)
    {
        assert(Left() >= N);
        std::memcpy(at_, units.data(), sizeof units);
        at_ += N;
    }

    [[nodiscard]] std::size_t Used() const { return static_cast<std::size_t>(at_ - out_.data()); }

    /// What was written from `offset` on, to be read or rewritten in place.
    [[nodiscard]] CharT* At(std::size_t offset)
    {
        assert(offset <= Used());
        return out_.data() + offset;
    }

    /// Goes back to an earlier length; what follows it is written again.
    void Truncate(std::size_t length)
    {
        assert(length <= Used());
        at_ = out_.data() + length;
    }

    /// Cuts the string to what was written.
    void Finish() { out_.resize(Used()); }

private:
    [[nodiscard]] std::size_t Left() const { return out_.size() - Used(); }

    Text<CharT>& out_;
    CharT* at_;
};

} // namespace morvane
