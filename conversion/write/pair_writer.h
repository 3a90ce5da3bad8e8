// The path form of the query's pairs: each pair's key and value, and the
// path form of a whole query behind its address part, which the fused
// conversion and the path form on its own share.
#pragma once

#include "query/query.h"
#include "write/key_writer.h"
#include "write/writer.h"

#include <morvane/conversion.h>

#include <optional>

namespace morvane::path_rules {

/// A key's or a value's path form is at most this many units for each of its units, and a pair's two "/"
/// stand for its "=" and its "&"; so a path form is at most this many units for each unit of its input, and 2
/// for what stands for its "?".
inline constexpr std::size_t kPairGrowth = 4;
static_assert(rules::kMostWrittenPerUnit <= kPairGrowth, "a row writes more than a pair makes room for");
static_assert(kPairGrowth * scan::kWindowUnits + 2 <= Writer<char16_t>::kBlockUnits);

namespace detail {

// The pair [start, stop) with the special units found through `stops`.
template <typename CharT, typename Stops, typename Out>
[[gnu::always_inline]] inline PairStatus WritePairWith(Out& to, const scan::Scanner<CharT>& text,
                                                       Stops& stops, std::size_t start, std::size_t stop)
{
    const std::size_t keyEnd = stops.Equals(start, stop);
    if (keyEnd == stop) {
        return start == stop ? PairStatus::Empty : PairStatus::WithoutEquals;
    }
    WriteKey(to, text, stops, start, keyEnd);
    to.Put(CharT(rules::kSeparator));
    // Only the piece up to a second "=" is the value.
    WriteInOnePass<rules::Piece::Value>(to, text, stops, keyEnd + 1, stops.Equals(keyEnd + 1, stop));
    to.Put(CharT(rules::kSeparator));
    return PairStatus::Written;
}

// The special units `special` marks of a `piece` of a window at `source` that ends at `end` (bit 0 for
// source[0]), with the runs in front of them from `at` on: each run is one run copy, and each unit a row
// changes one store of what it writes. Leaves `at` at the run behind the last, which is the caller's to
// copy. `cut` when the piece may end at the text's end, where the units behind it in memory are not the
// text's.
template <rules::Piece piece, bool cut, typename CharT>
[[gnu::always_inline]] inline CharT*
WriteWindowSpecials(CharT* to, const CharT* source, std::uint64_t special, std::size_t& at, std::size_t end)
{
    for (std::uint64_t left = special; left != 0; left &= left - 1) {
        const auto unit = static_cast<std::size_t>(std::countr_zero(left));
        to = morvane::detail::CopyWindow(to, source + at, unit - at);
        // A unit no row changes starts the next run.
        if constexpr (cut) {
            at = unit + ReplaceAt<piece>(to, source + unit, end - unit);
        } else {
            Unseen none;
            at = unit + ReplaceInsideAt<piece>(to, source + unit, none);
        }
    }
    return to;
}

// The same for a key, which is followed by its "=": `joins` is set when a match it removes could join
// others, as JoinWatch tells. `from` is the key's first unit.
template <typename CharT>
[[gnu::always_inline]] inline CharT* WriteWindowKeySpecials(CharT* to, const CharT* source,
                                                            std::uint64_t special, std::size_t from,
                                                            std::size_t& at, bool& joins)
{
    for (std::uint64_t left = special; left != 0; left &= left - 1) {
        const auto unit = static_cast<std::size_t>(std::countr_zero(left));
        to = morvane::detail::CopyWindow(to, source + at, unit - at);
        JoinWatch<CharT> watch(source + unit, unit == from, joins);
        at = unit + ReplaceInsideAt<rules::Piece::Key>(to, source + unit, watch);
    }
    return to;
}

// As WriteWindowPair, by the writers that decide whether the key takes the passes one after the other: for
// the few keys whose one pass may differ from them. Out of line, so that the loop over a window's pairs holds
// only what most pairs need.
template <typename CharT>
[[gnu::cold]] [[gnu::noinline]] CharT*
WritePairOverText(CharT* to, const scan::Scanner<CharT>& text, const CharT* source, std::size_t base,
                  std::uint64_t special, std::uint64_t equals, std::size_t from, std::size_t end)
{
    WindowStops stops(base, special, equals);
    FromWindow<CharT> window(to, source, base);
    // Always written: the caller saw its "=".
    static_cast<void>(WritePairWith(window, text, stops, base + from, base + end));
    return window.At();
}

// Writes at `to` the pair [from, end) of the window at `base`, whose special units and "=" the masks mark
// (bit 0 for `base`, none outside the pair), each run copied from `source`; returns the end of what it
// wrote, which is at most kPairGrowth units for each of the pair's units and 2 more. `endsText` when the
// pair may end at the text's end.
template <bool endsText, typename CharT>
[[gnu::always_inline]] inline CharT*
WriteWindowPair(CharT* to, const scan::Scanner<CharT>& text, const CharT* source, std::size_t base,
                std::uint64_t special, std::uint64_t equals, std::size_t from, std::size_t end)
{
    const std::uint64_t keyEnds = equals & (equals - 1); // all but the first "="
    const auto keyEnd = static_cast<std::size_t>(std::countr_zero(equals));
    // The special units of the key: in front of its "=", as none is in front of the pair.
    const std::uint64_t inKey = special & ((equals ^ keyEnds) - 1);
    std::size_t at = from;
    bool joins = false;
    CharT* const begin = to;
    to = WriteWindowKeySpecials(to, source, inKey, from, at, joins);
    if (joins) {
        // The key written in one pass may differ from the passes one after the other.
        return WritePairOverText(begin, text, source, base, special, equals, from, end);
    }
    // Only the piece up to a second "=" is the value.
    const auto valueEnd = static_cast<std::size_t>(std::countr_zero(keyEnds | std::uint64_t{1} << end));
    const std::uint64_t inValue = special & scan::LowBits(valueEnd) & ~(equals | inKey);
    // The key's last run, its "=" and the value's first run are one run copy, and the "=" is patched once
    // it is written.
    CharT* const separator = to + (keyEnd - at);
    to = WriteWindowSpecials<rules::Piece::Value, endsText>(to, source, inValue, at, valueEnd);
    to = morvane::detail::CopyWindow(to, source + at, valueEnd - at);
    *separator = CharT(rules::kSeparator);
    *to++ = CharT(rules::kSeparator);
    return to;
}

// The set bits of `mask`, counted in a few steps: without a population-count instruction in the baseline,
// std::popcount is a library call.
[[nodiscard]] [[gnu::always_inline]] constexpr std::size_t CountBits(std::uint64_t mask)
{
    mask -= (mask >> 1) & 0x5555555555555555U;
    mask = (mask & 0x3333333333333333U) + ((mask >> 2) & 0x3333333333333333U);
    mask = (mask + (mask >> 4)) & 0x0F0F0F0F0F0F0F0FU;
    return static_cast<std::size_t>((mask * 0x0101010101010101U) >> 56);
}

// Survivors whose only special unit is their "=", one behind the other in a window: written in one run
// copy, each "=" and each "&" between them patched into what stands for it.
template <typename CharT>
class PlainRun {
public:
    // Whether the pair [from, end) of the window continues the run; else the run is written first and
    // starts anew at it.
    [[gnu::always_inline]] void Add(CharT*& to, const CharT* source, std::uint64_t joins, std::size_t from,
                                    std::size_t end)
    {
        if (end_ == kNone || from != end_ + 1) {
            Write(to, source, joins);
            from_ = from;
        }
        end_ = end;
    }
    // Writes the run, if any, at `to` with a "/" behind it; `joins` marks the window's "=" and "&".
    [[gnu::always_inline]] void Write(CharT*& to, const CharT* source, std::uint64_t joins)
    {
        if (end_ == kNone) {
            return;
        }
        const std::size_t length = end_ - from_;
        CharT* const at = to - from_;
        to = morvane::detail::CopyWindow(to, source + from_, length);
        for (std::uint64_t left = joins & scan::LowBits(end_) & ~scan::LowBits(from_); left != 0;
             left &= left - 1) {
            at[std::countr_zero(left)] = CharT(rules::kSeparator);
        }
        *to++ = CharT(rules::kSeparator);
        end_ = kNone;
    }

private:
    // No run ends there: a survivor has its "=" and a unit in front of its end.
    static constexpr std::size_t kNone = 0;
    std::size_t from_ = 0;
    std::size_t end_ = kNone;
};

// Units that a window's step is not taken for, where a window from there on can be.
inline constexpr std::size_t kFewLeft = scan::kWindowUnits / 4;

// What the survivors of one window write at most: kPairGrowth units for each of their units, and 2 for
// each of them, which has at least one unit.
inline constexpr std::size_t kWindowGrowth = (kPairGrowth + 2) * scan::kWindowUnits;
static_assert(kWindowGrowth <= Writer<char16_t>::kBlockUnits);

// The later arguments of the input, a window at a time, as the trimming
// loop reads them: the masks of each window decide every argument whose "&"
// (or the end of the text) is inside it, so that a dropped one is skipped
// with no step of its own, survivors whose only special unit is their "="
// are written in runs, and any other survivor is written from the masks
// alone. Goes back to the walker at the first argument it cannot decide so:
// a survivor with a "?" or without "=" (an empty one among them), or one
// longer than a window. `seen` is told the arguments each window decided, once the window is written.
template <typename CharT, typename Out, typename Observer>
[[gnu::always_inline]] inline void WriteLaterPairs(Out& to, scan::Scanner<CharT>& text,
                                                   query::Walker<CharT>& walker, Observer& seen)
{
    const std::size_t size = text.Size();
    std::size_t start = walker.NextStart();
    std::size_t count = walker.Count();
    if (start < size && text.Reach(start) < kFewLeft && size - start > text.Reach(start)) {
        // What the first argument's window has left would take a step of its own for the few units it holds.
        text.Load(start);
    }
    while (start < size) {
        const scan::Classes masks = text.From(start);
        const std::size_t reach = text.Reach(start);
        // The end of the text ends the last argument as an "&" would.
        const bool endsText = size - start < reach;
        const std::uint64_t ends = masks.ampersand | (endsText ? std::uint64_t{1} << (size - start) : 0);
        if (ends == 0) {
            if (reach == scan::kWindowUnits) {
                break;
            }
            text.Load(start); // a window from this argument on may hold it
            continue;
        }
        const CharT* const source = text.WindowSource(start);
        const std::uint64_t joins = masks.equals | masks.ampersand;
        // One room for the whole window's pairs.
        Reserved<CharT> room = to.Reserve(kWindowGrowth);
        CharT* at = room.At();
        // An argument is dropped when the unit in front of its end is "=".
        const std::uint64_t drops = ends & (masks.equals << 1);
        PlainRun<CharT> run;
        for (std::uint64_t left = ends & ~drops; left != 0; left &= left - 1) {
            const auto end = static_cast<std::size_t>(std::countr_zero(left));
            const std::uint64_t before = ends & scan::LowBits(end);
            const auto from = static_cast<std::size_t>(64 - std::countl_zero(before));
            const std::uint64_t inside = scan::LowBits(end) ^ scan::LowBits(from);
            const std::uint64_t equals = masks.equals & inside;
            const std::uint64_t special = masks.special & inside;
            if ((masks.question & inside) != 0 || equals == 0) {
                run.Write(at, source, joins);
                to.Commit(Reserved<CharT>(at));
                if constexpr (Observer::kWatching) {
                    seen.Decided(count, start, source, masks, before);
                }
                walker.Resume(start + from, count + CountBits(before), false);
                return;
            }
            // Its "=" is its only special unit.
            if ((special & (special - 1)) == 0) {
                run.Add(at, source, joins, from, end);
            } else {
                run.Write(at, source, joins);
                if (start + end == size) [[unlikely]] {
                    at = WriteWindowPair<true>(at, text, source, start, special, equals, from, end);
                } else {
                    at = WriteWindowPair<false>(at, text, source, start, special, equals, from, end);
                }
            }
        }
        run.Write(at, source, joins);
        to.Commit(Reserved<CharT>(at));
        if constexpr (Observer::kWatching) {
            seen.Decided(count, start, source, masks, ends);
        }
        count += CountBits(ends);
        if (endsText) {
            walker.Resume(size, count, true);
            return;
        }
        start += static_cast<std::size_t>(64 - std::countl_zero(ends));
    }
    walker.Resume(start, count, false);
}

} // namespace detail

/// Writes the path form of the pair [start, stop) with a "/" behind it: "k[x]=a%20b" -> "k-x/a+b/".
template <typename CharT, typename Out>
[[gnu::always_inline]] inline PairStatus WritePair(Out& to, scan::Scanner<CharT>& text, std::size_t start,
                                                   std::size_t stop)
{
    const std::size_t length = stop - start;
    if (length == 0) {
        return PairStatus::Empty;
    }
    if (length < scan::kWindowUnits) {
        const scan::Classes ahead = text.From(start);
        if (text.Reach(start) >= length) {
            const std::uint64_t special = ahead.special & scan::LowBits(length);
            const std::uint64_t equals = ahead.equals & scan::LowBits(length);
            if (equals == 0) {
                return PairStatus::WithoutEquals;
            }
            Reserved<CharT> room = to.Reserve(kPairGrowth * length + 2);
            const CharT* const source = text.WindowSource(start);
            if ((special & (special - 1)) == 0) {
                // A pair whose only special unit is its "=" is written as it stands and patched.
                CharT* const at = room.At();
                room.PutWindow(source, length);
                at[std::countr_zero(equals)] = CharT(rules::kSeparator);
                room.Put(CharT(rules::kSeparator));
                to.Commit(room);
                return PairStatus::Written;
            }
            // The units in memory behind the pair are the text's own where the unit there is special.
            const bool inside = length < text.Reach(start) && ((ahead.special >> length) & 1) != 0;
            to.Commit(Reserved<CharT>(inside ? detail::WriteWindowPair<false>(room.At(), text, source, start,
                                                                              special, equals, 0, length)
                                             : detail::WriteWindowPair<true>(room.At(), text, source, start,
                                                                             special, equals, 0, length)));
            return PairStatus::Written;
        }
    }
    ScannerStops<CharT> stops(text);
    return detail::WritePairWith(to, text, stops, start, stop);
}

/// Why `pair`, which WritePair gave `status` other than Written, has no path form, in its exact case, in a
/// text of `size` units: over "p?a=1&&b=2", the pair {2, 6, 6, 6} -> {EmptyArgument, {2, 6, 0},
/// EmptyBetweenAmpersands}.
[[nodiscard]] inline Failure FailureOf(const query::Argument& pair, PairStatus status, std::size_t size)
{
    const Where where{pair.number, pair.start, pair.stop - pair.start};
    if (status == PairStatus::WithoutEquals) {
        return {NoResult::ArgumentWithoutEquals, where, FailureKind::WithoutEquals};
    }
    const FailureKind kind = pair.stop < pair.end || pair.endsQuery ? FailureKind::EmptyBeforeQuestion
                             : pair.number == 1                     ? FailureKind::EmptyAfterQuestion
                             : pair.end == size                     ? FailureKind::EmptyAfterLastAmpersand
                                                                    : FailureKind::EmptyBetweenAmpersands;
    return {NoResult::EmptyArgument, where, kind};
}

/// Writes every pair's path form, separated by "/"; the first pair without one gives its status, and
/// `failed` its argument.
///
/// Inlined into its caller, where the walker over the pairs is a local object: passed in by reference,
/// its state was stored and loaded again around every unit written as a byte, which may alias it.
template <typename CharT, typename Out, typename Observer>
[[nodiscard]] [[gnu::always_inline]] inline PairStatus WritePairs(Out& to, scan::Scanner<CharT>& text,
                                                                  query::Pairs<CharT, Observer>& pairs,
                                                                  query::Argument& failed, Observer& seen)
{
    bool wrote = false;
    query::Argument pair;
    while (pairs.Next(pair)) {
        const PairStatus status = WritePair(to, text, pair.start, pair.stop);
        if (status != PairStatus::Written) {
            failed = pair;
            return status;
        }
        seen.Wrote(pair);
        wrote = true;
        if (query::Walker<CharT>* const later = pairs.Later()) {
            detail::WriteLaterPairs(to, text, *later, seen);
        }
    }
    if (wrote) {
        to.Unput(); // the "/" behind the last pair
    }
    return PairStatus::Written;
}

/// Appends `addressPart`, "//" and the path form of the query whose "?" is at `question`; returns the units
/// appended, or why there is none, leaving the output as it was: ("p?a=1", 1, Input, "p") -> 5, "p//a/1".
/// `seen` is told every argument of the query and every pair written.
template <typename CharT, typename Out, typename Observer>
[[nodiscard]] [[gnu::always_inline]] inline Result<std::size_t>
WritePathForm(Out& to, scan::Scanner<CharT>& text, std::size_t question, query::Reading reading,
              View<CharT> addressPart, Observer& seen)
{
    static constexpr auto kAfterAddress = Ascii<CharT, rules::kAfterAddress.size()>(rules::kAfterAddress);
    if (addressPart.data() == text.Text().data()) {
        to.PutRun(text, 0, addressPart.size()); // copied a window at a time
    } else {
        to.PutText(addressPart);
    }
    to.Put(kAfterAddress);
    query::Pairs<CharT, Observer> pairs(text, question, reading, seen);
    query::Argument failed;
    if (const PairStatus status = WritePairs(to, text, pairs, failed, seen); status != PairStatus::Written) {
        to.Abandon();
        return FailureOf(failed, status, text.Size());
    }
    if (!pairs.AnySurvivor()) {
        to.Abandon();
        return query::NothingSurvives(text, question, reading);
    }
    if constexpr (Observer::kWatching) {
        pairs.WalkTheRest();
    }
    return to.Finish();
}

} // namespace morvane::path_rules
