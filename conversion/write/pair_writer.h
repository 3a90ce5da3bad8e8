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

// The `piece` [from, end) of a pair at `pair`, whose special units `special` marks (bit 0 for pair[0]),
// copied from `at` <= `from` on: each run in front of a special unit is one run copy, and each unit a row
// changes one store of what it writes.
template <rules::Piece piece, typename CharT>
[[gnu::always_inline]] inline CharT* WriteWindowPiece(CharT* to, const CharT* pair, std::uint64_t special,
                                                      std::size_t from, std::size_t end, std::size_t at)
{
    for (std::uint64_t left = special & scan::LowBits(end) & ~scan::LowBits(from); left != 0;
         left &= left - 1) {
        const auto unit = static_cast<std::size_t>(std::countr_zero(left));
        to = morvane::detail::CopyWindow(to, pair + at, unit - at);
        // A unit no row changes starts the next run.
        at = unit + ReplaceAt<piece>(to, pair + unit, end - unit);
    }
    return morvane::detail::CopyWindow(to, pair + at, end - at);
}

// The pair [start, stop) of the window at `base`, whose special units and
// "=" the masks mark (bit 0 for `base`), each run copied from `source`.
template <typename CharT, typename Out>
[[gnu::always_inline]] inline void
WriteWindowPair(Out& to, const scan::Scanner<CharT>& text, const CharT* source, std::size_t base,
                std::uint64_t special, std::uint64_t equals, std::size_t start, std::size_t stop)
{
    const std::size_t length = stop - start;
    Reserved<CharT> room = to.Reserve(kPairGrowth * length + 2);
    const CharT* const pair = source + (start - base);
    const std::size_t shift = start - base;
    if (special == equals && (equals & (equals - 1)) == 0) {
        // A pair whose only special unit is its "=" is written as it
        // stands and patched.
        CharT* const at = room.At();
        room.PutWindow(pair, length);
        at[std::countr_zero(equals) - shift] = CharT(rules::kSeparator);
        room.Put(CharT(rules::kSeparator));
        to.Commit(room);
        return;
    }
    const std::uint64_t inPair = special >> shift;
    const auto keyEnd = static_cast<std::size_t>(std::countr_zero(equals)) - shift;
    const std::uint64_t inKey = inPair & scan::LowBits(keyEnd);
    if ((inKey & (inKey - 1)) != 0) {
        // Only a key with two special units may need the passes one after the other.
        WindowStops stops(base, special, equals);
        if (NeedsLiteralPasses(text, stops, start, start + keyEnd)) {
            FromWindow<CharT> from(room.At(), source, base);
            // Always written: the caller saw its "=".
            static_cast<void>(WritePairWith(from, text, stops, start, stop));
            to.Commit(Reserved<CharT>(from.At()));
            return;
        }
    }
    // Only the piece up to a second "=" is the value.
    const std::uint64_t later = (equals >> shift) & ((equals >> shift) - 1);
    const auto valueEnd = static_cast<std::size_t>(std::countr_zero(later | std::uint64_t{1} << length));
    CharT* const begin = room.At();
    CharT* at = begin;
    if (inKey == 0) {
        // A key as it stands is copied with its "=" in the value's first run, and the "=" patched.
        at = WriteWindowPiece<rules::Piece::Value>(at, pair, inPair, keyEnd + 1, valueEnd, 0);
        begin[keyEnd] = CharT(rules::kSeparator);
    } else {
        at = WriteWindowPiece<rules::Piece::Key>(at, pair, inPair, 0, keyEnd, 0);
        *at++ = CharT(rules::kSeparator);
        at = WriteWindowPiece<rules::Piece::Value>(at, pair, inPair, keyEnd + 1, valueEnd, keyEnd + 1);
    }
    *at++ = CharT(rules::kSeparator);
    to.Commit(Reserved<CharT>(at));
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
    template <typename Out>
    [[gnu::always_inline]] void Add(Out& to, const CharT* source, std::uint64_t joins, std::size_t from,
                                    std::size_t end)
    {
        if (from != end_ + 1 || end_ == kNone) {
            Write(to, source, joins);
            from_ = from;
        }
        end_ = end;
    }
    // Writes the run, if any, with a "/" behind it; `joins` marks the window's "=" and "&".
    template <typename Out>
    [[gnu::always_inline]] void Write(Out& to, const CharT* source, std::uint64_t joins)
    {
        if (end_ == kNone) {
            return;
        }
        const std::size_t length = end_ - from_;
        Reserved<CharT> room = to.Reserve(length + 1);
        CharT* const at = room.At() - from_;
        room.PutWindow(source + from_, length);
        for (std::uint64_t left = joins & scan::LowBits(end_) & ~scan::LowBits(from_); left != 0;
             left &= left - 1) {
            at[std::countr_zero(left)] = CharT(rules::kSeparator);
        }
        room.Put(CharT(rules::kSeparator));
        to.Commit(room);
        end_ = kNone;
    }

private:
    static constexpr std::size_t kNone = npos / 2;
    std::size_t from_ = 0;
    std::size_t end_ = kNone;
};

// Units that a window's step is not taken for, where a window from there on can be.
inline constexpr std::size_t kFewLeft = scan::kWindowUnits / 4;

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
                run.Write(to, source, joins);
                if constexpr (Observer::kWatching) {
                    seen.Decided(count, start, source, masks, before);
                }
                walker.Resume(start + from, count + CountBits(before), false);
                return;
            }
            if (special == equals && (equals & (equals - 1)) == 0) {
                run.Add(to, source, joins, from, end);
            } else {
                run.Write(to, source, joins);
                WriteWindowPair(to, text, source, start, special, equals, start + from, start + end);
            }
        }
        run.Write(to, source, joins);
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
            detail::WriteWindowPair(to, text, text.WindowSource(start), start, special, equals, start, stop);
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
