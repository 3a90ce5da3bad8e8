// Window classification, and the kernels that do it: a kernel looks at 64
// code units at once and gives the masks the conversion reads, bit k set
// when unit k is one of the characters the rules act on, and the three that
// end or decide an argument on their own. The vector kernels are one code
// (scan_kernel.h) compiled over each instruction set's vectors; the portable
// one reads a unit at a time and is the reference the others are tested
// against.
#pragma once

#include "rules/rule_table.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

namespace morvane::scan {

/// Units a kernel classifies at once, for bytes and for UTF-16 alike.
inline constexpr std::size_t kWindowUnits = 64;

/// Bytes a run copy moves in one step, so that it reads and writes up to this many beyond the run.
inline constexpr std::size_t kRunStepBytes = 16;

/// Units a run copied from inside one window reads from the window's start, in either code unit.
inline constexpr std::size_t kWindowReadUnits = kWindowUnits + kRunStepBytes;

/// Units past a text's end that a Scanner reads in place when its memory is readable that far: a window or
/// a run copy from its last unit.
inline constexpr std::size_t kPaddedReadUnits = kWindowReadUnits;

/// Bit k of a mask stands for unit k of the window: "a&b=" -> ampersand == 0b0010, special == 0b1010.
struct Classes {
    std::uint64_t special = 0;   // any of rules::kLookedFor
    std::uint64_t ampersand = 0; // "&"
    std::uint64_t question = 0;  // "?"
    std::uint64_t equals = 0;    // "="
    bool operator==(const Classes&) const = default;
};

/// One window as a told trimming reads it: bit k for unit base + k, none past the end of the text.
struct ToldWindow {
    std::size_t base = 0;
    std::uint64_t ampersand = 0;  // "&"
    std::uint64_t equals = 0;     // "="
    std::uint64_t drops = 0;      // the "&" behind each argument dropped
    std::uint64_t withValues = 0; // those of them behind an argument dropped with a value
    std::uint64_t marked = 0;     // the units IsMarked (trim_runs.h) gives
};

/// What a trimming shows of the windows it reads, in order. It counts a window on its own unless the window
/// has a unit marked in `marks`, a drop with a value in `values`, or holds `callAt` or lies beyond it; such
/// a window it shows, calling window(context, *this, w) with the counts of the windows before it in
/// `counted`, which the callee takes and where it may change the three.
struct WindowsTold {
    /// What the trimming counted of the windows it did not show.
    struct Counts {
        std::size_t arguments = 0;     // their "&", each ending one
        std::size_t dropped = 0;       // of those arguments
        std::size_t withValue = 0;     // of those dropped
        std::size_t lastAmpersand = 0; // the last "&" of every window read so far
    };
    void* context = nullptr;
    void (*window)(void* context, WindowsTold& told, const ToldWindow& window) = nullptr;
    std::uint64_t marks = ~std::uint64_t{0};
    std::uint64_t values = ~std::uint64_t{0};
    std::size_t callAt = 0;
    Counts counted;
};

/// One instruction set's classifier of 64 units: kernel.bytes("a&b...", masks) sets masks to {special =
/// 0b010, ...}. The masks are written where they are read from, one word each: returned through a copy,
/// they were read back in halves before the stores had finished. The same classification also gives the
/// units of the window that a told trimming marks (IsMarked, trim_runs.h), for a walk that reports on
/// them: bytesMarked("a#b\n...", masks, marked) sets marked to 0b1010.
///
/// And its trimming of the arguments behind the first, the whole loop compiled into the kernel so that
/// no window costs a call through it: trimBytes(text, from, size, out, anySurvivor) writes what TrimRuns
/// (trim_runs.h) gives and returns the end of it; the same told, trimBytesTold(..., told), shows `told`
/// the windows it asks for and counts the others.
struct Kernel {
    std::string_view name;
    void (*bytes)(const char* window, Classes& masks);
    void (*utf16)(const char16_t* window, Classes& masks);
    void (*bytesMarked)(const char* window, Classes& masks, std::uint64_t& marked);
    void (*utf16Marked)(const char16_t* window, Classes& masks, std::uint64_t& marked);
    char* (*trimBytes)(const char* text, std::size_t from, std::size_t size, char* out, bool& anySurvivor);
    char16_t* (*trimUtf16)(const char16_t* text, std::size_t from, std::size_t size, char16_t* out,
                           bool& anySurvivor);
    char* (*trimBytesTold)(const char* text, std::size_t from, std::size_t size, char* out, bool& anySurvivor,
                           WindowsTold& told);
    char16_t* (*trimUtf16Told)(const char16_t* text, std::size_t from, std::size_t size, char16_t* out,
                               bool& anySurvivor, WindowsTold& told);
    // The LFs of `count` windows of bytes one after another, a mask each, bit k for unit k: where a front end
    // that reads lines cuts them.
    void (*lineFeeds)(const char* windows, std::size_t count, std::uint64_t* masks);
    // The units of one window that are letters of rules::kLoweredLetters: where a report looks for escapes
    // spelled in lower case.
    std::uint64_t (*loweredBytes)(const char* window);
    std::uint64_t (*loweredUtf16)(const char16_t* window);
    // The first unit a told trimming marks from `from` on in a text of `size` units, a window at least,
    // or `size`: firstMarkedBytes("ab#c" and 60 more, 0, 64) -> 2.
    std::size_t (*firstMarkedBytes)(const char* text, std::size_t from, std::size_t size);
    std::size_t (*firstMarkedUtf16)(const char16_t* text, std::size_t from, std::size_t size);
    // The first stage of a text of bytes readable `readable` >= size units from its start, its first argument
    // trimmed as a later one, where the windows in front of its first "&" behind the "?" show that nothing
    // else applies (trim_loop.h); nullptr where they do not or no argument survives, and in the portable
    // kernel.
    char* (*trimQueryBytes)(const char* text, std::size_t size, std::size_t readable, char* out);
    // Whether the kernel is offered only where the processor has POPCNT, LZCNT, BMI1 and BMI2: the walk over
    // its masks then runs as compiled for them too (walk.h).
    bool bitInstructions;
};

// Always compiled, whatever the processor: the reference the others are held to.
extern const Kernel kPortable;
#if defined(__x86_64__)
extern const Kernel kSse2;        // the x86-64 baseline
extern const Kernel kAvx2;        // AVX2
extern const Kernel kAvx512;      // AVX-512 F and BW
extern const Kernel kAvx512Vbmi2; // AVX-512 F, BW and VBMI2
#endif
#if defined(__wasm_simd128__)
extern const Kernel kSimd128; // WebAssembly's 128-bit SIMD
#endif

/// The kernels this processor runs, least preferred first: Supported().front()->name -> "portable".
[[nodiscard]] std::span<const Kernel* const> Supported();

/// The kernel in use, chosen once: the one MORVANE_KERNEL names if this processor runs it, else the last of
/// Supported(): Active().name -> "avx2".
[[nodiscard]] const Kernel& Active();

namespace detail {

// The code unit a kernel's entries take for CharT, whose units they read as their own.
template <typename CharT>
using KernelUnit = std::conditional_t<sizeof(CharT) == 1, char, char16_t>;
template <typename CharT>
const KernelUnit<CharT>* AsKernelUnits(const CharT* units)
{
    static_assert(sizeof(CharT) == 1 || sizeof(CharT) == 2);
    return reinterpret_cast<const KernelUnit<CharT>*>(units);
}
template <typename CharT>
KernelUnit<CharT>* AsKernelUnits(CharT* units)
{
    return reinterpret_cast<KernelUnit<CharT>*>(units);
}

// Of a kernel's two entries for one job, the one for CharT: EntryFor<char16_t>(k.loweredBytes,
// k.loweredUtf16) -> k.loweredUtf16.
template <typename CharT, typename Bytes, typename Utf16>
constexpr auto EntryFor(Bytes bytes, Utf16 utf16)
{
    if constexpr (sizeof(CharT) == 1) {
        return bytes;
    } else {
        return utf16;
    }
}

} // namespace detail

/// Sets `masks` to those of one full window: ClassifyInto(kernel, "a&b...", masks).
template <typename CharT>
void ClassifyInto(const Kernel& kernel, const CharT* window, Classes& masks)
{
    detail::EntryFor<CharT>(kernel.bytes, kernel.utf16)(detail::AsKernelUnits(window), masks);
}

/// The arguments behind the first, trimmed into `out` with `kernel`'s loop: see Kernel.
template <typename CharT>
CharT* TrimLater(const Kernel& kernel, const CharT* text, std::size_t from, std::size_t size, CharT* out,
                 bool& anySurvivor)
{
    return reinterpret_cast<CharT*>(detail::EntryFor<CharT>(kernel.trimBytes, kernel.trimUtf16)(
        detail::AsKernelUnits(text), from, size, detail::AsKernelUnits(out), anySurvivor));
}

/// The same, showing `told` the windows as the loop reads them.
template <typename CharT>
CharT* TrimLaterTold(const Kernel& kernel, const CharT* text, std::size_t from, std::size_t size, CharT* out,
                     bool& anySurvivor, WindowsTold& told)
{
    return reinterpret_cast<CharT*>(detail::EntryFor<CharT>(kernel.trimBytesTold, kernel.trimUtf16Told)(
        detail::AsKernelUnits(text), from, size, detail::AsKernelUnits(out), anySurvivor, told));
}

/// The first marked unit of `text` from `from` on, or `size`; the text holds a window at least:
/// FirstMarked(kernel, u"ab#c...", 0, 64) -> 2.
template <typename CharT>
std::size_t FirstMarked(const Kernel& kernel, const CharT* text, std::size_t from, std::size_t size)
{
    return detail::EntryFor<CharT>(kernel.firstMarkedBytes,
                                   kernel.firstMarkedUtf16)(detail::AsKernelUnits(text), from, size);
}

/// The units of one full window that are letters of rules::kLoweredLetters: Lowered(kernel, "%2f...") ->
/// 0b100.
template <typename CharT>
std::uint64_t Lowered(const Kernel& kernel, const CharT* window)
{
    return detail::EntryFor<CharT>(kernel.loweredBytes, kernel.loweredUtf16)(detail::AsKernelUnits(window));
}

/// Sets `masks` and `marked` to those of one full window, marked as a told trimming marks its units:
/// ClassifyMarkedInto(kernel, "a#b\n...", masks, marked) sets marked to 0b1010.
template <typename CharT>
void ClassifyMarkedInto(const Kernel& kernel, const CharT* window, Classes& masks, std::uint64_t& marked)
{
    detail::EntryFor<CharT>(kernel.bytesMarked, kernel.utf16Marked)(detail::AsKernelUnits(window), masks,
                                                                    marked);
}

/// The masks of one full window: Classify(kernel, "a&b...") -> {special = 0b010, ...}.
template <typename CharT>
Classes Classify(const Kernel& kernel, const CharT* window)
{
    Classes masks;
    ClassifyInto(kernel, window, masks);
    return masks;
}

/// The low `units` bits, for units < 64: LowBits(3) -> 0b111.
constexpr std::uint64_t LowBits(std::size_t units)
{
    return (std::uint64_t{1} << units) - 1;
}

/// A text read a window at a time with no length check: every load reads a whole window inside the text,
/// the last one shifted so that its first bit stands for the unit asked about, and a text shorter than a
/// window is read from a copy padded with NUL (none of the characters looked for); of a longer text the
/// last window is copied so when a run copy that reads beyond its end first needs it. A text whose memory
/// is readable kPaddedReadUnits past its end is read in place throughout, by run copies and by the windows
/// of a short text, whose bits past the end are cleared. The masks of the window last loaded serve every
/// question about the units it holds: Scanner(k, "ab=c&").Next(0, &Classes::special) -> 2.
template <typename CharT>
class Scanner {
public:
    /// `readablePast`: units of memory behind the text that may be read, whatever they hold.
    Scanner(const Kernel& kernel, View<CharT> text, std::size_t readablePast = 0)
        : kernel_(kernel), text_(text)
    {
        if (readablePast >= kPaddedReadUnits) {
            // Nothing is copied: a copy's stores would stall the first loads of it.
            units_ = text.data();
            readable_ = text.size() + kPaddedReadUnits;
            // A window that reaches past the end is the text's last, shifted, where the text has one: a load
            // across the end into the padding was measured slower than the shift.
            loadable_ = text.size() >= kWindowUnits ? text.size() : readable_;
            paddedStart_ = text.size();
        } else if (text.size() < kWindowUnits) {
            // Copied once, and read only after the copy has long been
            // written: a load right behind the stores that fill its bytes
            // waits for them.
            CopyShort(text);
            units_ = short_;
            readable_ = 2 * kWindowUnits;
            loadable_ = readable_;
        } else {
            paddedStart_ = text.size() - std::min(text.size(), kPaddedUnits);
            padded_ = false;
            units_ = text.data();
            readable_ = text.size();
            loadable_ = readable_;
        }
    }
    Scanner(const Scanner&) = delete;
    Scanner& operator=(const Scanner&) = delete;
    ~Scanner() = default;

    [[nodiscard]] View<CharT> Text() const { return text_; }
    /// Units [from, to) of the text with no check that could throw: Piece(1, 3) of "abcd" -> "bc".
    [[nodiscard]] [[gnu::always_inline]] View<CharT> Piece(std::size_t from, std::size_t to) const
    {
        assert(from <= to && to <= text_.size());
        return View<CharT>(text_.data() + from, to - from);
    }
    [[nodiscard]] std::size_t Size() const { return text_.size(); }
    [[nodiscard]] CharT operator[](std::size_t i) const { return text_[i]; }

    /// The units from `at` <= Size() on, readable for Readable(at) units: the text's own, or its padded copy.
    [[nodiscard]] const CharT* Source(std::size_t at) const { return units_ + at; }
    [[nodiscard]] std::size_t Readable(std::size_t at) const { return readable_ - at; }
    /// The same from the padded copy, for PaddedStart() <= `at` <= Size(): readable kWindowReadUnits beyond.
    [[nodiscard]] [[gnu::always_inline]] const CharT* PaddedSource(std::size_t at) const
    {
        if (!padded_) {
            Pad();
        }
        return short_ + (at - paddedStart_);
    }
    [[nodiscard]] std::size_t PaddedStart() const { return paddedStart_; }
    /// The units from `at` < Size() on, readable kWindowReadUnits beyond `at`: what runs copied from inside
    /// the window at `at` read, with no check of their own.
    [[nodiscard]] [[gnu::always_inline]] const CharT* WindowSource(std::size_t at) const
    {
        return at + kWindowReadUnits <= readable_ ? units_ + at : PaddedSource(at);
    }

    /// The masks from `at` < Size() on, bit 0 for unit `at`; they hold for Reach(at) units. Classifies a new
    /// window only when `at` is outside the last one.
    [[nodiscard]] [[gnu::always_inline]] Classes From(std::size_t at)
    {
        // Unsigned: a position in front of the window wraps and reloads.
        if (at - base_ >= kWindowUnits) {
            Load(at);
        }
        const std::size_t shift = at - base_;
        return {classes_.special >> shift, classes_.ampersand >> shift, classes_.question >> shift,
                classes_.equals >> shift};
    }

    /// How many units from `at` the masks of From(at) stand for.
    [[nodiscard]] std::size_t Reach(std::size_t at) const { return base_ + kWindowUnits - at; }

    /// Classifies the window that starts at `at` < Size(), so that the units behind it are all in view.
    void Load(std::size_t at)
    {
        std::uint64_t none = 0;
        LoadAs<false>(at, none);
    }

    /// The same, giving the units of the window that a told trimming marks (IsMarked, trim_runs.h), bit 0 for
    /// `at`: for a walk that reports on them, which so needs no second look at the window.
    [[nodiscard]] std::uint64_t LoadMarked(std::size_t at)
    {
        std::uint64_t marked = 0;
        LoadAs<true>(at, marked);
        return marked;
    }

    /// The first unit at or after `from` and in front of `limit` that `which` marks, or `limit`:
    /// Next(0, &Classes::ampersand).
    [[nodiscard]] std::size_t Next(std::size_t from, std::uint64_t Classes::*which, std::size_t limit = npos)
    {
        limit = std::min(limit, text_.size());
        for (;;) {
            if (from >= limit) {
                return limit;
            }
            if (from - base_ >= kWindowUnits) {
                Load(from);
            }
            const std::uint64_t ahead = classes_.*which >> (from - base_);
            if (ahead != 0) {
                return std::min(from + static_cast<std::size_t>(std::countr_zero(ahead)), limit);
            }
            from = base_ + kWindowUnits;
        }
    }

private:
    template <bool kMarked>
    [[gnu::always_inline]] void LoadAs(std::size_t at, std::uint64_t& marked)
    {
        assert(at < text_.size());
        base_ = at;
        const auto classify = [&](const CharT* window) {
            if constexpr (kMarked) {
                ClassifyMarkedInto(kernel_, window, classes_, marked);
            } else {
                ClassifyInto(kernel_, window, classes_);
            }
        };
        if (at + kWindowUnits <= loadable_) {
            classify(units_ + at);
            if (at + kWindowUnits > text_.size()) {
                ClearPastEnd(at);
                marked &= LowBits(text_.size() - at);
            }
            return;
        }
        // The text's last window, shifted: no bit stands past its end.
        const std::size_t last = loadable_ - kWindowUnits;
        classify(units_ + last);
        const std::size_t shift = at - last;
        classes_.special >>= shift;
        classes_.ampersand >>= shift;
        classes_.question >>= shift;
        classes_.equals >>= shift;
        marked >>= shift;
    }

    // The window at `at` read past the end, where padding may hold anything: only the short texts' windows,
    // out of line so that the loads of the others stay inlined where they are asked for.
    [[gnu::noinline]] void ClearPastEnd(std::size_t at)
    {
        const std::uint64_t inside = (std::uint64_t{1} << (text_.size() - at)) - 1;
        classes_.special &= inside;
        classes_.ampersand &= inside;
        classes_.question &= inside;
        classes_.equals &= inside;
    }

    // A short text with NUL behind it as far as a window from its last unit and a run copy from there read:
    // whole run steps, with no library call, but for a text shorter than one step.
    [[gnu::noinline]] void CopyShort(View<CharT> text)
    {
        ClearSteps(std::make_index_sequence<kShortReadUnits / kStepUnits>{});
        const std::size_t size = text.size();
        if (size < kStepUnits) {
            if (size != 0) {
                std::memcpy(short_, text.data(), size * sizeof(CharT));
            }
            return;
        }
        for (std::size_t k = 0; k < size - kStepUnits; k += kStepUnits) {
            std::memcpy(short_ + k, text.data() + k, kRunStepBytes);
        }
        std::memcpy(short_ + size - kStepUnits, text.data() + size - kStepUnits, kRunStepBytes);
    }
    template <std::size_t... step>
    [[gnu::always_inline]] void ClearSteps(std::index_sequence<step...> /*steps*/)
    {
        (std::memset(short_ + step * kStepUnits, 0, kRunStepBytes), ...);
    }

    // Out of line: once a call at most, near the end of a long text, and
    // made on every call it cost more than the copies it spares.
    // The copy is of a fixed size, a window from its start and a run step
    // ending at its end, so that it takes no library call; what a run copy
    // or a row's word reads past it is cleared.
    [[gnu::noinline]] void Pad() const
    {
        const std::size_t copied = text_.size() - paddedStart_;
        constexpr std::size_t kTail = kPaddedUnits - kWindowUnits;
        static_assert(kWindowUnits % kStepUnits == 0 && kTail % kStepUnits == 0);
        assert(copied >= kWindowUnits && copied <= kPaddedUnits);
        const CharT* const from = text_.data() + paddedStart_;
        for (std::size_t k = 0; k < kWindowUnits; k += kStepUnits) {
            std::memcpy(short_ + k, from + k, kRunStepBytes);
        }
        for (std::size_t k = copied - kTail; k < copied; k += kStepUnits) {
            std::memcpy(short_ + k, from + k, kRunStepBytes);
        }
        std::memset(short_ + copied, 0, kRunStepBytes);
        padded_ = true;
    }

    // The last units copied, with room behind them, so that a source near
    // the end is readable as far as one from further in.
    static constexpr std::size_t kPaddedUnits = kWindowReadUnits;
    static constexpr std::size_t kShortUnits = kPaddedUnits + kWindowReadUnits;
    static constexpr std::size_t kStepUnits = kRunStepBytes / sizeof(CharT);
    // What is read of a short text's copy: a window from its last unit, or a run copy from inside it.
    static constexpr std::size_t kShortReadUnits = 2 * kWindowUnits;
    static_assert(kWindowUnits + kStepUnits <= kShortReadUnits && kShortReadUnits % kStepUnits == 0);
    static_assert(kShortUnits >= 2 * kWindowUnits, "a short text is read a window beyond its last window");

    const Kernel& kernel_;
    View<CharT> text_;
    const CharT* units_ = nullptr;
    std::size_t readable_ = 0;
    std::size_t loadable_ = 0; // as far as a window is classified in place
    // The padded copy is made the first time a reader needs it.
    mutable CharT short_[kShortUnits];
    std::size_t paddedStart_ = 0;
    mutable bool padded_ = true;
    // The window last classified; none yet, so the first question loads one.
    std::size_t base_ = npos / 2;
    Classes classes_;
};

} // namespace morvane::scan
