// Writing a result: into a block on the stack, appended to the caller's
// string a block at a time, so that the string is never filled with zeros
// only to be overwritten.
#pragma once

#include "scan.h"

#include <cassert>
#include <cstring>

namespace morvane {

/// Appends to `out` through a stack block: on "x", Put(u'a'), Put(u"bc"), Finish() -> u"xabc", 3.
template <typename CharT>
class Output {
public:
    /// Units one step may ask room for.
    static constexpr std::size_t kBlockUnits = 4096;

    /// `expected` is how long the result is likely to be, so that the string grows once.
    Output(Text<CharT>& out, std::size_t expected) : out_(out), start_(out.size())
    {
        out_.reserve(start_ + expected);
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output() = default;

    /// Makes sure `units` <= kBlockUnits more can be written, and a whole window beyond them.
    void Room(std::size_t units)
    {
        assert(units <= kBlockUnits);
        if (units > static_cast<std::size_t>(block_ + kBlockUnits - at_)) {
            Flush();
        }
    }

    void Put(CharT unit) { *at_++ = unit; }

    template <std::size_t N>
    void Put(const std::array<CharT, N>& units)
    {
        std::memcpy(at_, units.data(), sizeof units);
        at_ += N;
    }

    /// Writes the `length` <= kWindowUnits units of a whole window read at `from`; what it writes beyond
    /// them the next write overwrites.
    void PutWindow(const CharT* from, std::size_t length)
    {
        assert(length <= scan::kWindowUnits);
        std::memcpy(at_, from, sizeof(CharT) * scan::kWindowUnits);
        at_ += length;
    }

    /// Copies units [from, to) of the scanner's text, a whole window at a time.
    void PutRun(const scan::Scanner<CharT>& text, std::size_t from, std::size_t to)
    {
        if (to - from <= scan::kWindowUnits) {
            Room(to - from);
            PutWindow(text.Source(from), to - from);
            return;
        }
        while (from < to) {
            const std::size_t length = std::min(to - from, scan::kWindowUnits);
            Room(length);
            PutWindow(text.Source(from), length);
            from += length;
        }
    }

    /// Copies any text, however long.
    void PutText(View<CharT> text)
    {
        if (text.size() > kBlockUnits / 2) {
            Flush();
            out_.append(text);
            return;
        }
        Room(text.size());
        if (!text.empty()) {
            std::memcpy(at_, text.data(), text.size() * sizeof(CharT));
        }
        at_ += text.size();
    }

    /// The units written since the last flush, to be patched: At()[-1] is the last one.
    [[nodiscard]] CharT* At() { return at_; }
    void Advance(std::size_t units) { at_ += units; }

    /// Takes back the last unit written.
    void Unput()
    {
        if (at_ != block_) {
            --at_;
        } else {
            out_.pop_back();
        }
    }

    /// Appends what the block holds; returns how many units were appended in all.
    std::size_t Finish()
    {
        Flush();
        return out_.size() - start_;
    }

    /// Leaves the string as it was before this writer: for an input without a result.
    void Abandon()
    {
        out_.resize(start_);
        at_ = block_;
    }

private:
    void Flush()
    {
        out_.append(block_, static_cast<std::size_t>(at_ - block_));
        at_ = block_;
    }

    Text<CharT>& out_;
    std::size_t start_;
    // Left uninitialised: only what is written is ever read. A whole window
    // and a spelled-out escape fit behind a full block.
    CharT block_[kBlockUnits + scan::kWindowUnits + 16];
    CharT* at_ = block_;
};

} // namespace morvane
