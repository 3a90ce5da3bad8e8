// Writing a result: into a block on the stack, appended to the caller's
// string a block at a time, so that the string is never filled with zeros
// only to be overwritten.
#pragma once

#include "simd/scan.h"

#include <cassert>
#include <cstring>

namespace morvane {
namespace detail {

/// Copies `length` units a run step (scan::kRunStepBytes) at a time, reading and writing up to a step beyond
/// them; returns the end of the copy: CopyWindow(at, u"abc", 3) -> at + 3.
template <typename CharT>
[[gnu::always_inline]] inline CharT* CopyWindow(CharT* at, const CharT* from, std::size_t length)
{
    constexpr std::size_t kChunk = scan::kRunStepBytes / sizeof(CharT);
    // One step holds most runs.
    std::memcpy(at, from, scan::kRunStepBytes);
    for (std::size_t k = kChunk; k < length; k += kChunk) {
        std::memcpy(at + k, from + k, scan::kRunStepBytes);
    }
    return at + length;
}

/// Copies units [from, to) of the text a run step at a time: from the text where it is readable that far,
/// else from its padded last window, the part in front of that first: PutRunOf(out, text, 2, 5) appends
/// text[2..5).
template <typename Writer, typename CharT>
[[gnu::always_inline]] inline void PutRunOf(Writer& out, const scan::Scanner<CharT>& text, std::size_t from,
                                            std::size_t to)
{
    if (text.Readable(from) >= to - from + scan::kRunStepBytes / sizeof(CharT)) {
        out.PutWindow(text.Source(from), to - from);
        return;
    }
    const std::size_t padded = text.PaddedStart();
    if (from < padded) {
        out.PutWindow(text.Source(from), padded - from);
        from = padded;
    }
    out.PutWindow(text.PaddedSource(from), to - from);
}

} // namespace detail

/// Writes straight into room already made, with no check and the position kept in a register: what one short
/// pair writes. Writer::Reserve gives one, Writer::Commit takes its position back.
template <typename CharT>
class Reserved {
public:
    using Unit = CharT;

    explicit Reserved(CharT* at) : at_(at) {}

    [[gnu::always_inline]] void Put(CharT unit) { *at_++ = unit; }
    template <std::size_t N>
    [[gnu::always_inline]] void Put(const std::array<CharT, N>& units)
    {
        std::memcpy(at_, units.data(), sizeof units);
        at_ += N;
    }
    /// As Writer::PutWindow.
    [[gnu::always_inline]] void PutWindow(const CharT* from, std::size_t length)
    {
        at_ = detail::CopyWindow(at_, from, length);
    }
    /// Units [from, to) of the scanner's text.
    [[gnu::always_inline]] void PutRun(const scan::Scanner<CharT>& text, std::size_t from, std::size_t to)
    {
        detail::PutRunOf(*this, text, from, to);
    }
    void PutText(View<CharT> text)
    {
        if (!text.empty()) {
            std::memcpy(at_, text.data(), text.size() * sizeof(CharT));
        }
        at_ += text.size();
    }
    [[nodiscard]] CharT* At() const { return at_; }

protected:
    CharT* at_;
};

/// Writes into room already made, as Reserved, copying the runs of one window from a source readable well
/// beyond them: what a pair inside that window writes, with no check at any run. Over "k=v" at 0,
/// PutRun(text, 0, 1) copies "k".
template <typename CharT>
class FromWindow : public Reserved<CharT> {
public:
    /// `source` holds the text's units from `base` on, readable two windows beyond (Scanner::WindowSource).
    FromWindow(CharT* at, const CharT* source, std::size_t base)
        : Reserved<CharT>(at), source_(source), base_(base)
    {
    }

    [[gnu::always_inline]] void PutRun(const scan::Scanner<CharT>& /*text*/, std::size_t from, std::size_t to)
    {
        this->at_ = detail::CopyWindow(this->at_, source_ + (from - base_), to - from);
    }

private:
    const CharT* source_;
    std::size_t base_;
};

/// A whole result written straight into memory its caller bounded, as the Writer writes it: on a buffer,
/// Put(u'a'), Put(u"bc"), Finish() -> 3.
template <typename CharT>
class Direct : public Reserved<CharT> {
public:
    explicit Direct(CharT* at) : Reserved<CharT>(at), start_(at) {}

    void Room(std::size_t /*units*/) const {}
    [[nodiscard]] Reserved<CharT> Reserve(std::size_t /*units*/) const { return Reserved<CharT>(this->at_); }
    void Commit(const Reserved<CharT>& reserved) { this->at_ = reserved.At(); }
    void Unput() { --this->at_; }
    [[nodiscard]] std::size_t Finish() const { return static_cast<std::size_t>(this->at_ - start_); }
    void Abandon() { this->at_ = start_; }

private:
    CharT* start_;
};

/// Appends to `out` through a stack block: on "x", Put(u'a'), Put(u"bc"), Finish() -> u"xabc", 3. Each Put
/// makes its own room; the room Reserve makes is the caller's to bound.
template <typename CharT>
class Writer {
public:
    using Unit = CharT;

    /// Units one step may ask room for.
    static constexpr std::size_t kBlockUnits = 4096;

    /// `expected` is how long the result is likely to be, so that the string grows once.
    Writer(Text<CharT>& out, std::size_t expected) : out_(out), start_(out.size())
    {
        out_.reserve(start_ + expected);
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    ~Writer() = default;

    /// Makes sure `units` <= kBlockUnits more can be written, and a whole window beyond them.
    [[gnu::always_inline]] void Room(std::size_t units)
    {
        assert(units <= kBlockUnits);
        if (units > static_cast<std::size_t>(block_ + kBlockUnits - at_)) {
            Flush();
        }
    }

    [[gnu::always_inline]] void Put(CharT unit)
    {
        Room(1);
        *at_++ = unit;
    }

    template <std::size_t N>
    [[gnu::always_inline]] void Put(const std::array<CharT, N>& units)
    {
        static_assert(N <= kBlockUnits);
        Room(N);
        std::memcpy(at_, units.data(), sizeof units);
        at_ += N;
    }

    /// Writes `length` <= kWindowUnits units from `from`, which is readable a run step beyond them, a step at
    /// a time: what it writes beyond them the next write overwrites.
    [[gnu::always_inline]] void PutWindow(const CharT* from, std::size_t length)
    {
        assert(length <= scan::kWindowUnits);
        at_ = detail::CopyWindow(at_, from, length);
    }

    /// Copies units [from, to) of the scanner's text, a whole window at a time.
    [[gnu::always_inline]] void PutRun(const scan::Scanner<CharT>& text, std::size_t from, std::size_t to)
    {
        if (to - from <= scan::kWindowUnits) {
            Room(to - from);
            detail::PutRunOf(*this, text, from, to);
            return;
        }
        PutLongRun(text, from, to);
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

    /// Room for `units` <= kBlockUnits, to be written with no further check.
    [[nodiscard]] Reserved<CharT> Reserve(std::size_t units)
    {
        Room(units);
        return Reserved<CharT>(at_);
    }
    /// Goes on behind what `reserved` wrote.
    void Commit(const Reserved<CharT>& reserved) { at_ = reserved.At(); }

    /// The units written since the last flush, to be patched: At()[-1] is the last one.
    [[nodiscard]] CharT* At() { return at_; }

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
    void PutLongRun(const scan::Scanner<CharT>& text, std::size_t from, std::size_t to)
    {
        while (from < to) {
            const std::size_t length = std::min(to - from, scan::kWindowUnits);
            Room(length);
            detail::PutRunOf(*this, text, from, from + length);
            from += length;
        }
    }

    // Out of line, so that the check in front of it stays small enough to inline everywhere.
    [[gnu::noinline]] void Flush()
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
