// The path form of the query's pairs: the key rules, the value rules, and
// the writer of one pair and of all of them, which the fused conversion and
// the path form on its own share.
#pragma once

#include "output.h"
#include "query.h"

#include <morvane/conversion.h>

#include <optional>

namespace morvane::path_rules {

/// How a pair's path form ended: "a=1" Written, "" Empty, "flag" WithoutEquals.
enum class PairStatus { Written, Empty, WithoutEquals };

/// The units of a pair that the rules act on, from the masks of the window that holds the whole pair, as
/// most do: over "k%20=v" from 0, Special(0, 6) -> 1, Equals(0, 6) -> 4.
class WindowStops {
public:
    WindowStops(std::size_t start, std::uint64_t special, std::uint64_t equals)
        : start_(start), special_(special), equals_(equals)
    {
    }

    /// The special units of [from, limit) in order, from one shift of the mask: each Next() clears the
    /// lowest bit left, then gives `limit` ever after. Over "k%20=v" Specials(0, 4) gives 1, then 4.
    class Walk {
    public:
        Walk(std::uint64_t left, std::size_t from, std::size_t limit)
            : left_(left), from_(from), limit_(limit)
        {
        }
        [[nodiscard]] std::size_t Next()
        {
            if (left_ == 0) {
                return limit_;
            }
            const std::size_t at = from_ + static_cast<std::size_t>(std::countr_zero(left_));
            left_ &= left_ - 1;
            return at;
        }

    private:
        std::uint64_t left_;
        std::size_t from_;
        std::size_t limit_;
    };
    /// `limit` is less than a window from `from`.
    [[nodiscard]] Walk Specials(std::size_t from, std::size_t limit) const
    {
        return {(special_ >> (from - start_)) & scan::LowBits(limit - from), from, limit};
    }
    /// The first "=" in [from, limit), or `limit`.
    [[nodiscard]] std::size_t Equals(std::size_t from, std::size_t limit) const
    {
        return Find(equals_, from, limit);
    }
    /// Whether [from, limit) holds two special units or more. Not through std::popcount: without a
    /// population-count instruction in the baseline, that is a library call.
    [[nodiscard]] bool TwoSpecial(std::size_t from, std::size_t limit) const
    {
        const std::uint64_t special = (special_ >> (from - start_)) & scan::LowBits(limit - from);
        return (special & (special - 1)) != 0;
    }

private:
    // `limit` is less than a window from `from`, so its own bit stops the search.
    [[nodiscard]] std::size_t Find(std::uint64_t mask, std::size_t from, std::size_t limit) const
    {
        const std::uint64_t ahead = (mask >> (from - start_)) | std::uint64_t{1} << (limit - from);
        return from + static_cast<std::size_t>(std::countr_zero(ahead));
    }

    std::size_t start_;
    std::uint64_t special_;
    std::uint64_t equals_;
};

/// The same for a pair longer than a window, through the scanner.
template <typename CharT>
class ScannerStops {
public:
    explicit ScannerStops(scan::Scanner<CharT>& text) : text_(text) {}

    /// As WindowStops::Walk, each unit found through the scanner.
    class Walk {
    public:
        Walk(scan::Scanner<CharT>& text, std::size_t from, std::size_t limit)
            : text_(text), from_(from), limit_(limit)
        {
        }
        [[nodiscard]] std::size_t Next()
        {
            const std::size_t at = text_.Next(from_, &scan::Classes::special, limit_);
            from_ = at + 1;
            return at;
        }

    private:
        scan::Scanner<CharT>& text_;
        std::size_t from_;
        std::size_t limit_;
    };
    [[nodiscard]] Walk Specials(std::size_t from, std::size_t limit) { return {text_, from, limit}; }
    [[nodiscard]] std::size_t Equals(std::size_t from, std::size_t limit)
    {
        return text_.Next(from, &scan::Classes::equals, limit);
    }
    /// Not looked at here: whenever there is room for two.
    [[nodiscard]] static bool TwoSpecial(std::size_t from, std::size_t limit) { return limit - from >= 2; }

private:
    scan::Scanner<CharT>& text_;
};

/// Where a pair's key ends: at its first "=", or at `stop` when it has none: KeyEnd("k=v=w", 0, 5) -> 1.
template <typename Stops>
[[nodiscard]] std::size_t KeyEnd(Stops& stops, std::size_t start, std::size_t stop)
{
    return stops.Equals(start, stop);
}

/// Only the piece between the first and the second "=" is the value: ValueEnd("k=v=w", 2, 5) -> 3.
template <typename Stops>
[[nodiscard]] std::size_t ValueEnd(Stops& stops, std::size_t valueStart, std::size_t stop)
{
    return stops.Equals(valueStart, stop);
}

// "%2F" and "%26" are spelled out over the finished path, but neither holds a
// "/", so no match straddles two segments and each segment can be spelled
// out on its own; neither can make or break the other's match, so one scan
// does both.

/// The escapes the rules act on.
enum class Escape { None, OpenBracket, CloseBracket, Slash, Ampersand, Space };

/// Which escape the "%" at `i` of `piece` begins, reading its two units once: ("a%5D", 1) -> CloseBracket.
template <typename CharT>
[[nodiscard]] Escape EscapeAt(View<CharT> piece, std::size_t i)
{
    if (i + 2 >= piece.size()) {
        return Escape::None;
    }
    const CharT first = piece[i + 1];
    const CharT second = piece[i + 2];
    if (first == CharT('5')) {
        return second == CharT('B')   ? Escape::OpenBracket
               : second == CharT('D') ? Escape::CloseBracket
                                      : Escape::None;
    }
    if (first == CharT('2')) {
        return second == CharT('F')   ? Escape::Slash
               : second == CharT('6') ? Escape::Ampersand
               : second == CharT('0') ? Escape::Space
                                      : Escape::None;
    }
    return Escape::None;
}

// ---- Keys -------------------------------------------------------------
//
// The rules, pass after pass over the key: "[" becomes "-", "%5B" becomes
// "-", "]" goes, "%5D" goes; then "%2F" and "%26" are spelled out. Each pass
// reads the previous one's output, so removing a "]" can complete a "%5D"
// ("%5]D") or a spelling ("%2]F"), and removing a "%5D" can complete a
// spelling ("%2%5DF"). One pass over the key as it stands gives the same
// text unless one of those joins can happen, which NeedsLiteralPasses tells.

/// True when one pass over the key [start, end) could differ from the passes one after the other: the key
/// holds a "%" and a "]" (in either order), or a "%5D" whose removal can join a "%" or "%2" in front of it
/// to what follows: "f%5Bsize%5D" -> false, "%2%5DF" -> true.
template <typename CharT, typename Stops>
[[nodiscard]] [[gnu::always_inline]] inline bool
NeedsLiteralPasses(const scan::Scanner<CharT>& text, Stops& stops, std::size_t start, std::size_t end)
{
    // Both ways need two special units: a "%" and a "]", or two "%".
    if (!stops.TwoSpecial(start, end)) {
        return false;
    }
    const View<CharT> key = text.Piece(start, end);
    bool percent = false;
    bool close = false;
    // No special unit is skipped here or below: the two units behind a "%"
    // that an escape takes are digits and letters.
    auto specials = stops.Specials(start, end);
    for (;;) {
        const std::size_t at = specials.Next();
        if (at == end) {
            return false;
        }
        const std::size_t i = at - start;
        if (key[i] == CharT(']')) {
            close = true;
        } else if (key[i] == CharT('%')) {
            percent = true;
            if (i > 0 && EscapeAt(key, i) == Escape::CloseBracket) {
                // A run of removals joins the units on either side of the
                // whole run, so its first "%5D" is the one to look in front of.
                const CharT before = key[i - 1];
                if (before == CharT('%') || before == CharT('2')) {
                    return true;
                }
            }
        }
        if (percent && close) {
            return true;
        }
    }
}

/// The key [start, end) in one pass, when NeedsLiteralPasses is false: "f%5Bx%5D%2F" -> "f-x-percent-2F".
template <typename CharT, typename Stops, typename Out>
[[gnu::always_inline]] inline void WriteKeyInOnePass(Out& to, const scan::Scanner<CharT>& text, Stops& stops,
                                                     std::size_t start, std::size_t end)
{
    const View<CharT> key = text.Piece(start, end);
    auto specials = stops.Specials(start, end);
    for (std::size_t at = start;;) {
        const std::size_t special = specials.Next();
        to.PutRun(text, at, special);
        if (special == end) {
            return;
        }
        const std::size_t i = special - start;
        to.Room(Patterns<CharT>::kSlashEscapeSpelledOut.size());
        at = special + 1;
        const CharT unit = key[i];
        if (unit == CharT('[')) {
            to.Put(CharT('-'));
            continue;
        }
        if (unit == CharT(']')) {
            continue; // dropped
        }
        switch (EscapeAt(key, i)) {
        case Escape::OpenBracket:
            to.Put(CharT('-'));
            at += 2;
            break;
        case Escape::CloseBracket:
            at += 2;
            break;
        case Escape::Slash:
            to.Put(Patterns<CharT>::kSlashEscapeSpelledOut);
            at += 2;
            break;
        case Escape::Ampersand:
            to.Put(Patterns<CharT>::kAmpersandEscapeSpelledOut);
            at += 2;
            break;
        default:
            to.Put(unit); // a "%" of nothing special ("%20" is one in keys)
            break;
        }
    }
}

namespace literal {

// Each pass after the first is a stage fed one unit at a time, holding back
// the units that could still start its pattern; none of the patterns can
// begin inside itself, so a unit that breaks a match only restarts it.

// The last pass: "%2F" and "%26" spelled out, into the output.
template <typename Out>
class Spelling {
public:
    using CharT = typename Out::Unit;

    explicit Spelling(Out& to) : to_(to) {}

    void Put(CharT unit)
    {
        if (held_ == 2) {
            held_ = 0;
            if (unit == CharT('F') || unit == CharT('6')) {
                to_.Room(Patterns<CharT>::kSlashEscapeSpelledOut.size());
                to_.Put(unit == CharT('F') ? Patterns<CharT>::kSlashEscapeSpelledOut
                                           : Patterns<CharT>::kAmpersandEscapeSpelledOut);
                return;
            }
            Emit(CharT('%'));
            Emit(CharT('2'));
        } else if (held_ == 1) {
            held_ = 0;
            if (unit == CharT('2')) {
                held_ = 2;
                return;
            }
            Emit(CharT('%'));
        }
        if (unit == CharT('%')) {
            held_ = 1;
        } else {
            Emit(unit);
        }
    }

    void End()
    {
        if (held_ >= 1) {
            Emit(CharT('%'));
        }
        if (held_ == 2) {
            Emit(CharT('2'));
        }
        held_ = 0;
    }

private:
    void Emit(CharT unit)
    {
        to_.Room(1);
        to_.Put(unit);
    }

    Out& to_;
    int held_ = 0; // of "%2"
};

// The pass before it: "%5D" goes.
template <typename Out>
class CloseEscapeRemoval {
public:
    using CharT = typename Out::Unit;

    explicit CloseEscapeRemoval(Spelling<Out>& next) : next_(next) {}

    void Put(CharT unit)
    {
        if (held_ == 2) {
            held_ = 0;
            if (unit == CharT('D')) {
                return;
            }
            next_.Put(CharT('%'));
            next_.Put(CharT('5'));
        } else if (held_ == 1) {
            held_ = 0;
            if (unit == CharT('5')) {
                held_ = 2;
                return;
            }
            next_.Put(CharT('%'));
        }
        if (unit == CharT('%')) {
            held_ = 1;
        } else {
            next_.Put(unit);
        }
    }

    void End()
    {
        if (held_ >= 1) {
            next_.Put(CharT('%'));
        }
        if (held_ == 2) {
            next_.Put(CharT('5'));
        }
        held_ = 0;
        next_.End();
    }

private:
    Spelling<Out>& next_;
    int held_ = 0; // of "%5"
};

} // namespace literal

/// The key [start, end) pass after pass, as the rules state it: "%2]F" -> "-percent-2F".
template <typename Out, typename CharT>
void WriteKeyLiterally(Out& to, View<CharT> key)
{
    literal::Spelling<Out> spelling(to);
    literal::CloseEscapeRemoval<Out> closeEscapes(spelling);
    // The first three passes in one: no two of "[", "%5B" and "]" overlap,
    // and a "%5B" that removing a "]" completes ("%5]B") comes too late for
    // its pass, which reading the key as it stands also gives.
    for (std::size_t i = 0; i < key.size();) {
        if (key[i] == CharT('[')) {
            closeEscapes.Put(CharT('-'));
            ++i;
        } else if (IsEscapeAt(key, i, '5', 'B')) {
            closeEscapes.Put(CharT('-'));
            i += 3;
        } else {
            if (key[i] != CharT(']')) {
                closeEscapes.Put(key[i]);
            }
            ++i;
        }
    }
    closeEscapes.End();
}

/// A key's path form: in one pass unless that could differ from the passes one after the other.
template <typename CharT, typename Stops, typename Out>
[[gnu::always_inline]] inline void WriteKey(Out& to, const scan::Scanner<CharT>& text, Stops& stops,
                                            std::size_t start, std::size_t end)
{
    if (NeedsLiteralPasses(text, stops, start, end)) {
        WriteKeyLiterally(to, text.Piece(start, end));
    } else {
        WriteKeyInOnePass(to, text, stops, start, end);
    }
}

// ---- Values -----------------------------------------------------------

/// A value's path form, [start, end) up to ValueEnd: "%20" becomes "+", "%2F" and "%26" are spelled out,
/// brackets stay: "a%20[b]%2F" -> "a+[b]-percent-2F".
template <typename CharT, typename Stops, typename Out>
[[gnu::always_inline]] inline void WriteValue(Out& to, const scan::Scanner<CharT>& text, Stops& stops,
                                              std::size_t start, std::size_t end)
{
    const View<CharT> value = text.Piece(start, end);
    auto specials = stops.Specials(start, end);
    for (std::size_t at = start;;) {
        const std::size_t special = specials.Next();
        to.PutRun(text, at, special);
        if (special == end) {
            return;
        }
        const std::size_t i = special - start;
        to.Room(Patterns<CharT>::kSlashEscapeSpelledOut.size());
        at = special + 1;
        // "%20" and the spelled-out escapes never overlap, and "+" is in
        // none of them, so one scan does both passes.
        const CharT unit = value[i];
        switch (unit == CharT('%') ? EscapeAt(value, i) : Escape::None) {
        case Escape::Space:
            to.Put(CharT('+'));
            at += 2;
            break;
        case Escape::Slash:
            to.Put(Patterns<CharT>::kSlashEscapeSpelledOut);
            at += 2;
            break;
        case Escape::Ampersand:
            to.Put(Patterns<CharT>::kAmpersandEscapeSpelledOut);
            at += 2;
            break;
        default:
            to.Put(unit); // a bracket, which values keep, or a "%" of nothing special
            break;
        }
    }
}

// ---- Pairs ------------------------------------------------------------

// The pair [start, stop) with the special units found through `stops`.
template <typename CharT, typename Stops, typename Out>
[[gnu::always_inline]] inline PairStatus WritePairWith(Out& to, const scan::Scanner<CharT>& text,
                                                       Stops& stops, std::size_t start, std::size_t stop)
{
    const std::size_t keyEnd = KeyEnd(stops, start, stop);
    if (keyEnd == stop) {
        return start == stop ? PairStatus::Empty : PairStatus::WithoutEquals;
    }
    WriteKey(to, text, stops, start, keyEnd);
    to.Room(1);
    to.Put(CharT('/'));
    WriteValue(to, text, stops, keyEnd + 1, ValueEnd(stops, keyEnd + 1, stop));
    to.Room(1);
    to.Put(CharT('/'));
    return PairStatus::Written;
}

/// Writes the path form of the pair [start, stop) with a "/" behind it: "k[x]=a%20b" -> "k-x/a+b/".
template <typename CharT>
[[gnu::always_inline]] inline PairStatus WritePair(Output<CharT>& to, scan::Scanner<CharT>& text,
                                                   std::size_t start, std::size_t stop)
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
            if (special == equals && equals != 0 && (equals & (equals - 1)) == 0) {
                // A pair whose only special unit is its "=" is written as
                // it stands, a whole window at once, and patched.
                to.Room(length + 1);
                CharT* const at = to.At();
                to.PutRun(text, start, stop);
                at[std::countr_zero(equals)] = CharT('/');
                to.Put(CharT('/'));
                return PairStatus::Written;
            }
            // A key's path form is at most four units a unit long ("%2F"
            // spelled out), a value's no longer than it is, so the pair
            // fits room made once.
            WindowStops stops(start, special, equals);
            Reserved<CharT> reserved = to.Reserve(4 * length + 2);
            const PairStatus status = WritePairWith(reserved, text, stops, start, stop);
            to.Commit(reserved);
            return status;
        }
    }
    ScannerStops<CharT> stops(text);
    return WritePairWith(to, text, stops, start, stop);
}

/// Writes every pair's path form, separated by "/"; the first pair without one gives its reason, and
/// `failed` its argument.
///
/// Inlined into its caller, where the walker over the pairs is a local object: passed in by reference,
/// its state was stored and loaded again around every unit written as a byte, which may alias it.
template <typename CharT>
[[nodiscard]] [[gnu::always_inline]] inline std::optional<NoResult>
WritePairs(Output<CharT>& to, scan::Scanner<CharT>& text, query::Pairs<CharT>& pairs, query::Argument& failed)
{
    bool wrote = false;
    query::Argument pair;
    while (pairs.Next(pair)) {
        const PairStatus status = WritePair(to, text, pair.start, pair.stop);
        if (status != PairStatus::Written) {
            failed = pair;
            return status == PairStatus::Empty ? NoResult::EmptyArgument : NoResult::ArgumentWithoutEquals;
        }
        wrote = true;
    }
    if (wrote) {
        to.Unput(); // the "/" behind the last pair
    }
    return std::nullopt;
}

} // namespace morvane::path_rules
