// Block classification: the one part of the core written per instruction
// set. A kernel looks at 64 code units at once and gives, for each character
// the rules look for, a mask with bit k set when unit k is that character;
// the stages then visit only those units and copy everything in between.
#pragma once

#include "patterns.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace morvane::scan {

inline constexpr std::size_t kBlockUnits = 64;

/// Bit k of a mask stands for unit k of the block: "a&b" -> ampersand == 0b010.
struct Masks {
    std::uint64_t ampersand = 0; // "&"
    std::uint64_t equals = 0;    // "="
    std::uint64_t question = 0;  // "?"
    std::uint64_t percent = 0;   // "%"
    std::uint64_t bracket = 0;   // "[" or "]"
    bool operator==(const Masks&) const = default;
};

/// One instruction set's classifier of 64 units: kernel.bytes("a&b...") -> {ampersand = 0b010, ...}.
/// The `special` forms give one mask of all six characters, which is all the path form needs to know
/// where to stop copying: kernel.specialBytes("a&b=[...") -> 0b11010.
struct Kernel {
    std::string_view name;
    Masks (*bytes)(const char* block);
    Masks (*utf16)(const char16_t* block);
    std::uint64_t (*specialBytes)(const char* block);
    std::uint64_t (*specialUtf16)(const char16_t* block);
};

// Always compiled, whatever the processor: the reference the others are held to.
extern const Kernel kPortable;
#if defined(__x86_64__)
extern const Kernel kSse2;   // the x86-64 baseline
extern const Kernel kAvx2;   // AVX2
extern const Kernel kAvx512; // AVX-512 F and BW
#endif

/// The kernels this processor runs, least preferred first: Supported().front()->name -> "portable".
[[nodiscard]] std::span<const Kernel* const> Supported();

/// The kernel in use, chosen once: the one MORVANE_KERNEL names if this processor runs it, else the last of
/// Supported(): Active().name -> "avx2".
[[nodiscard]] const Kernel& Active();

/// The masks of one full block: Classify(kernel, "a&b...") -> kernel.bytes("a&b...").
template <typename CharT>
Masks Classify(const Kernel& kernel, const CharT* block)
{
    if constexpr (sizeof(CharT) == 1) {
        return kernel.bytes(reinterpret_cast<const char*>(block));
    } else {
        static_assert(sizeof(CharT) == 2);
        return kernel.utf16(reinterpret_cast<const char16_t*>(block));
    }
}

/// Calls visit(i) in order for every i >= from whose unit `pick(masks)` marks, until visit returns false;
/// false when it was stopped: ForEachMarked(k, "a&b&", 0, ampersands, visit) visits 1 and 3.
template <typename CharT, typename Pick, typename Visit>
bool ForEachMarked(const Kernel& kernel, View<CharT> text, std::size_t from, Pick pick, Visit&& visit)
{
    const CharT* const units = text.data();
    std::size_t base = from;
    auto visitBlock = [&](std::uint64_t mask) {
        for (; mask != 0; mask &= mask - 1) {
            if (!visit(base + static_cast<std::size_t>(std::countr_zero(mask)))) {
                return false;
            }
        }
        return true;
    };
    for (; base + kBlockUnits <= text.size(); base += kBlockUnits) {
        if (!visitBlock(pick(Classify(kernel, units + base)))) {
            return false;
        }
    }
    if (base < text.size() && text.size() >= kBlockUnits) {
        // The last, partial block: the text's last full block, shifted so
        // that bit 0 stands for `base`, needs no copy.
        const std::size_t last = text.size() - kBlockUnits;
        return visitBlock(pick(Classify(kernel, units + last)) >> (base - last));
    }
    if (base < text.size()) {
        // A text shorter than a block is classified from a copy padded with
        // NUL, which is none of the characters looked for.
        CharT tail[kBlockUnits] = {};
        std::copy(units + base, units + text.size(), tail);
        return visitBlock(pick(Classify(kernel, tail)));
    }
    return true;
}

/// Every unit the rules look at: Specials({ampersand = 1, percent = 4}) -> 5.
inline std::uint64_t Specials(const Masks& masks)
{
    return masks.ampersand | masks.equals | masks.question | masks.percent | masks.bracket;
}

/// The mask of all six characters in one full block: ClassifySpecial(kernel, "a&b...") -> 0b010.
template <typename CharT>
std::uint64_t ClassifySpecial(const Kernel& kernel, const CharT* block)
{
    if constexpr (sizeof(CharT) == 1) {
        return kernel.specialBytes(reinterpret_cast<const char*>(block));
    } else {
        return kernel.specialUtf16(reinterpret_cast<const char16_t*>(block));
    }
}

/// Finds, front to back, the units any of the six characters stand at; a block is classified once
/// however many stops are asked for in it: Cursor(k, "ab=c&", 0).Next(0) -> 2, .Next(3) -> 4, .Next(5) -> 5.
template <typename CharT>
class Cursor {
public:
    /// Ready for stops at or after `start`.
    Cursor(const Kernel& kernel, View<CharT> text, std::size_t start) : kernel_(kernel), text_(text)
    {
        Load(start);
    }

    /// The first special unit at or after `from`, or the text's size when there is none.
    std::size_t Next(std::size_t from)
    {
        for (;;) {
            // Unsigned: a position in front of the block wraps and reloads.
            const std::size_t offset = from - base_;
            if (offset < kBlockUnits) {
                const std::uint64_t ahead = mask_ >> offset;
                if (ahead != 0) {
                    return from + static_cast<std::size_t>(std::countr_zero(ahead));
                }
                from = base_ + kBlockUnits;
            }
            if (from >= text_.size()) {
                return text_.size();
            }
            Load(from);
        }
    }

private:
    void Load(std::size_t from)
    {
        base_ = from;
        if (from >= text_.size()) {
            mask_ = 0;
            return;
        }
        if (from + kBlockUnits <= text_.size()) {
            mask_ = ClassifySpecial(kernel_, text_.data() + from);
            return;
        }
        if (text_.size() >= kBlockUnits) {
            // The last full block of the text, shifted so that bit 0 stands
            // for `from`: no copy, and no bit past the end.
            const std::size_t last = text_.size() - kBlockUnits;
            mask_ = ClassifySpecial(kernel_, text_.data() + last) >> (from - last);
            return;
        }
        // A text shorter than a block is padded with NUL, which is none of them.
        CharT tail[kBlockUnits] = {};
        std::copy(text_.begin() + static_cast<std::ptrdiff_t>(from), text_.end(), tail);
        mask_ = ClassifySpecial(kernel_, tail);
    }

    const Kernel& kernel_;
    View<CharT> text_;
    std::size_t base_ = 0;
    std::uint64_t mask_ = 0;
};

inline std::uint64_t Ampersands(const Masks& masks)
{
    return masks.ampersand;
}
inline std::uint64_t QuestionMarks(const Masks& masks)
{
    return masks.question;
}

/// The first `unit` ("&" or "?") at or after `from`, or npos: FindFirst(k, "a?b", u'?', 0) -> 1.
template <typename CharT>
std::size_t FindFirst(const Kernel& kernel, View<CharT> text, CharT unit, std::size_t from)
{
    if constexpr (sizeof(CharT) == 1) {
        return text.find(unit, from); // memchr, as fast as it gets for one byte
    } else {
        std::size_t found = npos;
        ForEachMarked(kernel, text, from, unit == CharT('&') ? &Ampersands : &QuestionMarks,
                      [&](std::size_t i) {
                          found = i;
                          return false;
                      });
        return found;
    }
}

} // namespace morvane::scan
