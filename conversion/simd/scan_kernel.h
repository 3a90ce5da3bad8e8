// A vector kernel, stated once for every instruction set over a small
// wrapper of its vectors. A kernel file defines MORVANE_KERNEL_TARGET, the
// target attribute of its functions (empty where the whole build has the
// instruction set), includes this file, and then defines in an unnamed
// namespace of morvane::scan a wrapper V with
//   kName                  the kernel's name, as MORVANE_KERNEL gives it;
//   kBitInstructions       whether MORVANE_KERNEL_TARGET holds POPCNT, LZCNT,
//                          BMI1 and BMI2, which the dispatch then checks for;
//   kUnits                 units a vector holds, one byte each: 16, 32 or 64;
//   Bytes, Matches         its vector, and what a compare gives (a vector or
//                          a mask);
//   Load(const char*)      kUnits bytes, unaligned;
//   Load(const char16_t*)  kUnits UTF-16 units as bytes, unaligned: an ASCII
//                          unit as itself, one from 0xFF to 0x7FFF as 0xFF
//                          (kSaturated, which the told trimming marks), any
//                          other as a byte none of the rules looks for (a
//                          pack with unsigned saturation does it all);
//   Eq(Bytes, char)        the units equal to a character;
//   Or(Matches, Matches)   the units either marks;
//   Bits(Matches)          bit k set when unit k is marked, none from kUnits;
//   kCopyBytes, Copy(to, from)  its widest unaligned copy, a power of two;
//   kStepBytes             a run copy's step, whole copies, at most
//                          kTrimSlackBytes;
// and, where the instruction set compresses a vector, all three of
//   Compress(to, window, kept)  the window's units that `kept` marks, one
//                          behind the other from `to`, writing at most a
//                          window from `to`;
//   Extract, Deposit       the bit gathers and scatters of BMI2 (pext, pdep),
//                          with which the trimming loop (trim_loop.h) writes
//                          a window at a time;
// each function carrying MORVANE_KERNEL_TARGET. The kernel is then
// KernelOf<V>(). Everything here sits in an unnamed namespace, so that each
// kernel file compiles its own copy for its instruction set and none is
// shared with (and then run by) another kernel. A new kernel is also
// declared in scan.h, offered in scan_dispatch.cpp where the processor runs
// it, and named in conversion/CMakeLists.txt, which the tests read to run
// each kernel.
#pragma once

#include "simd/scan.h"
#include "simd/trim_loop.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>

#ifndef MORVANE_KERNEL_TARGET
#error "a kernel file defines MORVANE_KERNEL_TARGET before it includes scan_kernel.h"
#endif

// NOLINTBEGIN(misc-include-cleaner)
namespace morvane::scan {
namespace {

// The classification a window at a time, read by the Scanner.

// Matches joined in pairs, so that the compares need not wait for one
// another.
template <typename V>
[[gnu::always_inline]] inline MORVANE_KERNEL_TARGET typename V::Matches Joined(typename V::Matches one)
{
    return one;
}
template <typename V, typename... More>
[[gnu::always_inline]] inline MORVANE_KERNEL_TARGET typename V::Matches
Joined(typename V::Matches one, typename V::Matches two, More... more)
{
    if constexpr (sizeof...(more) == 0) {
        return V::Or(one, two);
    } else {
        return V::Or(V::Or(one, two), Joined<V>(more...));
    }
}

// The units of `bytes` that are any in the table's set.
template <typename V, std::size_t... i>
[[gnu::always_inline]] inline MORVANE_KERNEL_TARGET typename V::Matches
AnyLookedFor(typename V::Bytes bytes, std::index_sequence<i...> /*units*/)
{
    return Joined<V>(V::Eq(bytes, rules::kLookedFor[i])...);
}

// The units of `bytes` that are letters of the table's lowered set.
template <typename V, std::size_t... i>
[[gnu::always_inline]] inline MORVANE_KERNEL_TARGET typename V::Matches
AnyLowered(typename V::Bytes bytes, std::index_sequence<i...> /*units*/)
{
    return Joined<V>(V::Eq(bytes, rules::kLoweredLetters[i])...);
}

// Adds the vector of units from `units` to the masks, at bit `shift`, and to `marked` the units a told
// trimming marks where kMarked.
template <typename V, bool kMarked, typename CharT>
[[gnu::always_inline]] inline MORVANE_KERNEL_TARGET void Add(Classes& classes, std::uint64_t& marked,
                                                             const CharT* units, std::size_t shift)
{
    const typename V::Bytes bytes = V::Load(units);
    const typename V::Matches ampersand = V::Eq(bytes, rules::kAmpersand);
    const typename V::Matches question = V::Eq(bytes, rules::kQuestion);
    const typename V::Matches equals = V::Eq(bytes, rules::kEquals);
    const typename V::Matches any =
        AnyLookedFor<V>(bytes, std::make_index_sequence<rules::kLookedFor.size()>{});
    classes.special |= V::Bits(any) << shift;
    classes.ampersand |= V::Bits(ampersand) << shift;
    classes.question |= V::Bits(question) << shift;
    classes.equals |= V::Bits(equals) << shift;
    if constexpr (kMarked) {
        marked |= V::Bits(MarkedOf<V, CharT>(bytes)) << shift;
    }
}

// Each vector of a window written out: so it compiles as if written by
// hand, which a loop over them does not quite.
template <typename V, bool kMarked, typename CharT, std::size_t... part>
[[gnu::always_inline]] inline MORVANE_KERNEL_TARGET Classes ClassesOf(const CharT* window,
                                                                      std::uint64_t& marked,
                                                                      std::index_sequence<part...> /*parts*/)
{
    static_assert(kWindowUnits % V::kUnits == 0);
    Classes classes;
    (Add<V, kMarked>(classes, marked, window + part * V::kUnits, part * V::kUnits), ...);
    return classes;
}

// One word stored at a time: the four joined into one vector store make each
// word read right after it wait for that store instead of taking its value.
[[gnu::always_inline]] inline MORVANE_KERNEL_TARGET void StoreApart(Classes classes, Classes& masks)
{
    asm("" : "+r"(classes.special), "+r"(classes.ampersand), "+r"(classes.question), "+r"(classes.equals));
    masks.special = classes.special;
    masks.ampersand = classes.ampersand;
    masks.question = classes.question;
    masks.equals = classes.equals;
}

// What the kernel gives: the masks written straight where they are kept.
template <typename V, typename CharT>
MORVANE_KERNEL_TARGET void ClassifyWindow(const CharT* window, Classes& masks)
{
    std::uint64_t none = 0;
    StoreApart(ClassesOf<V, false>(window, none, std::make_index_sequence<kWindowUnits / V::kUnits>{}),
               masks);
}
template <typename V, typename CharT>
MORVANE_KERNEL_TARGET void ClassifyMarkedWindow(const CharT* window, Classes& masks, std::uint64_t& marked)
{
    std::uint64_t units = 0;
    StoreApart(ClassesOf<V, true>(window, units, std::make_index_sequence<kWindowUnits / V::kUnits>{}),
               masks);
    marked = units;
}

// The LFs of whole windows of bytes, each read in place.
template <typename V>
MORVANE_KERNEL_TARGET void LineFeedsOf(const char* windows, std::size_t count, std::uint64_t* masks)
{
    static_assert(kWindowUnits % V::kUnits == 0);
    for (std::size_t w = 0; w < count; ++w) {
        const char* const window = windows + w * kWindowUnits;
        std::uint64_t mask = 0;
        for (std::size_t part = 0; part < kWindowUnits; part += V::kUnits) {
            mask |= std::uint64_t{V::Bits(V::Eq(V::Load(window + part), rules::kLineFeed))} << part;
        }
        masks[w] = mask;
    }
}

// The units of a window that are letters of the table's lowered set.
template <typename V, typename CharT>
MORVANE_KERNEL_TARGET std::uint64_t LoweredWindow(const CharT* window)
{
    static_assert(kWindowUnits % V::kUnits == 0);
    std::uint64_t mask = 0;
    for (std::size_t part = 0; part < kWindowUnits; part += V::kUnits) {
        const typename V::Bytes bytes = V::Load(window + part);
        mask |= std::uint64_t{V::Bits(
                    AnyLowered<V>(bytes, std::make_index_sequence<rules::kLoweredLetters.size()>{}))}
                << part;
    }
    return mask;
}

// The first unit marked from `from` on, the loop inside the kernel so that no window costs a call; the
// units behind the last whole window are read in the window that ends the text.
template <typename V, typename CharT>
MORVANE_KERNEL_TARGET std::size_t FirstMarkedOf(const CharT* text, std::size_t from, std::size_t size)
{
    for (; from + kWindowUnits <= size; from += kWindowUnits) {
        if (const std::uint64_t marked = MasksOf<V, true>(text + from).marked; marked != 0) {
            return from + static_cast<std::size_t>(std::countr_zero(marked));
        }
    }
    if (from < size) {
        const std::size_t last = size - kWindowUnits;
        if (const std::uint64_t marked = MasksOf<V, true>(text + last).marked >> (from - last); marked != 0) {
            return from + static_cast<std::size_t>(std::countr_zero(marked));
        }
    }
    return size;
}

/// The kernel over wrapper V: const Kernel kAvx2 = KernelOf<Avx2>(); kAvx2.name -> "avx2".
template <typename V>
constexpr Kernel KernelOf()
{
    return {V::kName,
            &ClassifyWindow<V, char>,
            &ClassifyWindow<V, char16_t>,
            &ClassifyMarkedWindow<V, char>,
            &ClassifyMarkedWindow<V, char16_t>,
            &TrimByWindows<V, char>,
            &TrimByWindows<V, char16_t>,
            &TrimByWindowsTold<V, char>,
            &TrimByWindowsTold<V, char16_t>,
            &LineFeedsOf<V>,
            &LoweredWindow<V, char>,
            &LoweredWindow<V, char16_t>,
            &FirstMarkedOf<V, char>,
            &FirstMarkedOf<V, char16_t>,
            &TrimQuery<V>,
            V::kBitInstructions};
}

} // namespace
} // namespace morvane::scan
// NOLINTEND(misc-include-cleaner)
