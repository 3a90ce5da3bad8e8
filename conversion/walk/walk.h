// The one walk over an input that every conversion runs, in either mode:
// Convert runs it with no observer, so that what it would tell compiles to
// nothing, and Explain runs it with the recorder of its report.
#pragma once

#include "walk/internal.h"
#include "write/pair_writer.h"

#include <morvane/conversion.h>

#include <cstring>
#include <string_view>

namespace morvane::walk {

namespace detail {

// A walk as compiled for the baseline.
template <typename Walk>
[[gnu::noinline]] auto WithBaseline(const Walk& walk)
{
    return walk();
}

#if defined(__x86_64__)
// The same as compiled for the bit instructions its masks are walked with, every call it makes inlined but
// those kept out of line on purpose (a block's flush, the rare paths), which run as compiled for the
// baseline: finding, clearing and counting bits are then one instruction each rather than a few.
template <typename Walk>
[[gnu::target("popcnt,lzcnt,bmi,bmi2"), gnu::flatten, gnu::noinline]] auto
WithBitInstructions(const Walk& walk)
{
    return walk();
}
#endif

} // namespace detail

/// A lambda given to Dispatched, after its parameters: its body is then inlined into both compiles whatever
/// its size, where the limits of inlining could leave it apart, compiled for the baseline only.
#define MORVANE_WALK_BODY __attribute__((always_inline))

/// `walk()` in a frame of its own, run as compiled for the bit instructions where `kernel` is offered only
/// with them (Kernel::bitInstructions), else as compiled for the baseline: Dispatched(k, []()
/// MORVANE_WALK_BODY { return 5; }) -> 5. The conversion's own walks capture by value what they only read
/// and is small: they then read it from the closure rather than through pointers in it, which measured
/// fewer instructions there (not in Explain's).
template <typename Walk>
[[gnu::always_inline]] inline auto Dispatched([[maybe_unused]] const scan::Kernel& kernel, const Walk& walk)
{
#if defined(__x86_64__)
    if (kernel.bitInstructions) {
        return detail::WithBitInstructions(walk);
    }
#endif
    return detail::WithBaseline(walk);
}

namespace detail {

/// A text of bytes trimmed by the kernel's loop from its "?" on, where the kernel finds that nothing else
/// applies (Kernel::trimQueryBytes): the end of what it wrote, or nullptr where it does not or nothing
/// survives, for the whole walk to say why: ("p?a=&b=1", out, 0) -> out + 6, out starts "p?b=1".
[[nodiscard]] inline const char* TrimPlainQuery(const scan::Kernel& kernel, std::string_view input, char* out,
                                                std::size_t readablePast)
{
    if (kernel.trimQueryBytes == nullptr) {
        return nullptr;
    }
    return kernel.trimQueryBytes(input.data(), input.size(), input.size() + readablePast, out);
}

/// The first stage walked from the text's start: TrimInto below.
template <typename CharT, typename Observer>
[[nodiscard]] Result<std::size_t> TrimWalked(const scan::Kernel& kernel, View<CharT> input, CharT* out,
                                             Observer& seen, std::size_t readablePast)
{
    scan::Scanner<CharT> text(kernel, input, readablePast);
    seen.Start(text);
    std::size_t question = 0;
    if (const auto none = query::FindQuery(text, query::Reading::Input, question)) {
        return *none;
    }
    seen.Query(text, question);
    query::Walker<CharT> walker(text, question, query::Reading::Input);
    query::Argument first;
    walker.Next(first);
    seen.Walked(first);

    // The first argument starts right behind the "?", so the address part and
    // what survives of it are one copy.
    const std::size_t kept = first.survives ? first.stop : question + 1;
    std::memcpy(out, input.data(), kept * sizeof(CharT));
    CharT* at = out + kept;
    bool anySurvivor = first.survives;
    if (first.end < input.size()) {
        if constexpr (Observer::kWatching) {
            // The kernel's loop shows the observer the windows it trims, or counts them itself.
            query::WindowTeller<CharT, Observer> teller(input, first.end, first.number, seen);
            at = scan::TrimLaterTold(kernel, input.data(), first.end, input.size(), at, anySurvivor,
                                     teller.Told());
            teller.Done();
        } else {
            at = scan::TrimLater(kernel, input.data(), first.end, input.size(), at, anySurvivor);
        }
    }
    if (!anySurvivor) {
        return query::NothingSurvives(text, question, query::Reading::Input);
    }
    return static_cast<std::size_t>(at - out);
}

} // namespace detail

/// The first stage into memory with room for ConvertedBound(input.size(), TrimOnly) units; `seen` is told
/// the query and every argument; `readablePast` units behind the input may be read: (k, "p?a=1&b=", out,
/// seen) -> 5, out starts "p?a=1".
template <typename CharT, typename Observer>
[[nodiscard]] Result<std::size_t> TrimInto(const scan::Kernel& kernel, View<CharT> input, CharT* out,
                                           Observer& seen, std::size_t readablePast = 0)
{
    // A text the kernel trims whole skips the walk's set-up.
    if constexpr (sizeof(CharT) == 1 && !Observer::kWatching) {
        if (const char* const end = detail::TrimPlainQuery(kernel, input, out, readablePast)) {
            return static_cast<std::size_t>(end - out);
        }
    }
    return detail::TrimWalked(kernel, input, out, seen, readablePast);
}

/// The first stage, appending the trimmed address to `trimmed`: (k, "p?a=1&b=", t, seen) -> 5, t ==
/// "...p?a=1".
template <typename CharT, typename Observer>
[[nodiscard]] [[gnu::always_inline]] inline Result<std::size_t>
AppendTrimmed(const scan::Kernel& kernel, View<CharT> input, Text<CharT>& trimmed, Observer& seen,
              std::size_t readablePast = 0)
{
    // Written straight into the string, made long enough once and cut back:
    // filling the room with zeros first costs less than writing the result
    // through a block and copying it again.
    const std::size_t start = trimmed.size();
    trimmed.resize(start + ConvertedBound(input.size(), Mode::TrimOnly));
    const auto written = TrimInto(kernel, input, trimmed.data() + start, seen, readablePast);
    trimmed.resize(start + written.value_or(0));
    return written;
}

/// Both stages, writing through `Out` made on `place` (a string or memory), behind its address part;
/// `readablePast` units behind the input may be read.
template <typename Out, typename CharT, typename Place, typename Observer>
[[nodiscard]] [[gnu::always_inline]] inline Result<std::size_t>
PathForm(const scan::Kernel& kernel, View<CharT> input, Place& place, Observer& seen,
         std::size_t readablePast = 0)
{
    scan::Scanner<CharT> text(kernel, input, readablePast);
    seen.Start(text);
    std::size_t question = 0;
    if (const auto none = query::FindQuery(text, query::Reading::Input, question)) {
        return *none;
    }
    seen.Query(text, question);
    Out to = [&] {
        if constexpr (std::is_same_v<Out, Writer<CharT>>) {
            // "?" becomes "//", one unit more than it reads; every "&" read
            // in front of a survivor becomes one "/".
            return Writer<CharT>(place, input.size() + 1);
        } else {
            return Out(place);
        }
    }();
    return path_rules::WritePathForm(to, text, question, query::Reading::Input, text.Piece(0, question),
                                     seen);
}

/// Inputs up to this many units have their path form appended from a block on the stack, written there as
/// into memory: a writer's checks at every step and its reserve cost more than one append.
inline constexpr std::size_t kShortInputUnits = 1024;

/// Both stages appended to `out` for an input of at most kShortInputUnits, through a block on the stack; a
/// walk of its own (Dispatched), so that no other call sets up the block's frame: (k, "p?a=1", out, seen) ->
/// 5, out ends "p//a/1".
template <typename CharT, typename Observer>
[[nodiscard]] [[gnu::always_inline]] inline Result<std::size_t>
AppendShortPathForm(const scan::Kernel& kernel, View<CharT> input, Text<CharT>& out, Observer& seen,
                    std::size_t readablePast = 0)
{
    CharT block[internal::BoundOf(kShortInputUnits, Mode::PathForm)];
    CharT* at = block;
    const auto written = PathForm<Direct<CharT>>(kernel, input, at, seen, readablePast);
    if (written) {
        out.append(block, *written);
    }
    return written;
}

/// The first stage with no observer, into memory and appended, compiled apart (trim.cpp) as the
/// conversion's own: (k, "p?a=1&b=", out) -> 5, out starts "p?a=1".
template <typename CharT>
[[nodiscard]] Result<std::size_t> TrimInto(const scan::Kernel& kernel, View<CharT> input, CharT* out);
template <typename CharT>
[[nodiscard]] Result<std::size_t> AppendTrimmed(const scan::Kernel& kernel, View<CharT> input,
                                                Text<CharT>& trimmed);

} // namespace morvane::walk
