// The path form of one "key=value" argument, written as it is read: the
// piece both the fused conversion and the path-form stage on its own are
// made of.
#pragma once

#include "bounded_writer.h"
#include "scan.h"

namespace morvane {

// Writing a key's path form never takes more than this many units per unit
// of the key: "%2F" (3 units) becomes "-percent-2F" (11).
inline constexpr std::size_t kMaxGrowth = 4;

// Room kept beyond the input still to be read, so that a run copied in whole
// chunks and the few units a step writes ahead of what it reads always fit.
template <typename CharT>
inline constexpr std::size_t kSlack = 2 * BoundedWriter<CharT>::kOvershoot;

/// How an argument's path form ended: "a=1" Written, "" Empty, "flag" WithoutEquals.
enum class PairStatus { Written, Empty, WithoutEquals };

/// Where the argument stopped (its "&" or "?", or the end of the text) and how.
struct PairEnd {
    std::size_t stop;
    PairStatus status;
};

namespace pair_form {

// The spelled-out form of "%2F" or "%26" at `i`, or null for anything else.
template <typename CharT>
const std::array<CharT, 11>* SpellingAt(View<CharT> text, std::size_t i)
{
    // Both begin "%2", so the third unit alone tells them apart.
    if (i + 2 >= text.size() || text[i] != CharT('%') || text[i + 1] != CharT('2')) {
        return nullptr;
    }
    if (text[i + 2] == CharT('F')) {
        return &Patterns<CharT>::kSlashEscapeSpelledOut;
    }
    if (text[i + 2] == CharT('6')) {
        return &Patterns<CharT>::kAmpersandEscapeSpelledOut;
    }
    return nullptr;
}

// Writes the spelled-out form of the escape at `i` if it is "%2F" or "%26".
template <typename CharT>
bool PutSpelling(BoundedWriter<CharT>& to, View<CharT> text, std::size_t i)
{
    const auto* spelling = SpellingAt(text, i);
    if (spelling == nullptr) {
        return false;
    }
    to.Reserve(text.size() - i + spelling->size() + kSlack<CharT>);
    to.Put(*spelling);
    return true;
}

// Writes the path form of a key the way the rules state it, pass after
// pass: "[" and "%5B" become "-", then "]" goes, then "%5D" goes, then "%2F"
// and "%26" are spelled out, each over the previous one's output. Removing
// "]" can complete a "%5D" ("%5]D") and removing "%5D" a "%2F" ("%2%5DF"),
// which is why those are passes of their own. `to` must have room for
// kMaxGrowth units a unit.
template <typename CharT>
void WriteKeyExactly(BoundedWriter<CharT>& to, View<CharT> key, Text<CharT>& scratch)
{
    // No two of "[", "%5B" and "]" overlap, so one pass handles all three.
    scratch.clear();
    for (std::size_t i = 0; i < key.size();) {
        if (key[i] == CharT('[') || IsEscapeAt(key, i, '5', 'B')) {
            scratch.push_back(CharT('-'));
            i += key[i] == CharT('[') ? 1 : 3;
        } else {
            if (key[i] != CharT(']')) {
                scratch.push_back(key[i]);
            }
            ++i;
        }
    }
    // Dropping "%5D" never lengthens the text, so it works in place.
    const View<CharT> withoutBrackets(scratch);
    std::size_t length = 0;
    for (std::size_t i = 0; i < withoutBrackets.size();) {
        if (IsEscapeAt(withoutBrackets, i, '5', 'D')) {
            i += 3;
        } else {
            scratch[length++] = withoutBrackets[i++];
        }
    }
    // Neither spelling can make or break the other's match, so one scan
    // does what running them one after the other does.
    const View<CharT> kept(scratch.data(), length);
    for (std::size_t i = 0; i < kept.size();) {
        if (const auto* spelling = SpellingAt(kept, i)) {
            to.Put(*spelling);
            i += 3;
        } else {
            to.Put(kept[i++]);
        }
    }
}

// True when dropping a "]" behind `written` could join what is on either
// side into an escape that a later pass acts on: "%]5D", "%5]D", "%2]F".
template <typename CharT>
bool JoinMayMakeEscape(View<CharT> written)
{
    const std::size_t n = written.size();
    return (n >= 1 && written[n - 1] == CharT('%')) ||
           (n >= 2 && written[n - 2] == CharT('%') &&
            (written[n - 1] == CharT('5') || written[n - 1] == CharT('2')));
}

// The six characters the path form acts on: "&", "=", "?", "%", "[" and "]".
// A byte indexes it without a range check.
inline constexpr std::array<bool, 256> kSpecial = [] {
    std::array<bool, 256> special{};
    for (const char c : {'&', '=', '?', '%', '[', ']'}) {
        special[static_cast<unsigned char>(c)] = true;
    }
    return special;
}();

// Copies the units from `i` up to the next special one; returns where that
// stands, or the end. Arguments are a few units long, so a unit at a time
// beats classifying blocks.
template <typename CharT>
std::size_t CopyPlain(BoundedWriter<CharT>& to, View<CharT> text, std::size_t i)
{
    return to.PutWhile(text, i, [](CharT unit) {
        const auto value = static_cast<std::make_unsigned_t<CharT>>(unit);
        return value >= kSpecial.size() || !kSpecial[value];
    });
}

// The first "&" or "?" at or after `i`, or the end: where an argument stops.
template <typename CharT>
std::size_t StopAfter(scan::Cursor<CharT>& cursor, View<CharT> text, std::size_t i)
{
    for (;; ++i) {
        i = cursor.Next(i);
        if (i == text.size() || text[i] == CharT('&') || text[i] == CharT('?')) {
            return i;
        }
    }
}

} // namespace pair_form

/// Writes the path form of the argument at `i` of `text`, which runs up to the first "&" or "?" or the
/// end: "k[x]=a%20b&..." -> "k-x/a+b". Copying, "=" becoming "/", "%20" becoming "+" and skipping write at
/// most as many units as they read; `to` must have room for the text left plus kSlack.
// Always inlined into its two callers: an argument is a few units long, and
// a call's saving and restoring of registers was a tenth of its cost.
template <typename CharT>
[[gnu::always_inline]] inline PairEnd WritePair(BoundedWriter<CharT>& to, scan::Cursor<CharT>& cursor,
                                                View<CharT> text, std::size_t i, Text<CharT>& scratch)
{
    using namespace pair_form;
    const CharT* const units = text.data();
    const std::size_t start = i;
    const std::size_t keyOut = to.Used();
    // The key is written in one pass unless dropping a "]" or a "%5D" could
    // change what the later passes see; then it is written again exactly.
    bool exact = false;
    std::size_t at = 0;
    for (;; i = at + 1) {
        at = CopyPlain(to, text, i);
        if (at == text.size() || units[at] == CharT('&') || units[at] == CharT('?')) {
            return {at, at == start ? PairStatus::Empty : PairStatus::WithoutEquals};
        }
        const CharT unit = units[at];
        if (unit == CharT('=') || exact) {
            if (unit == CharT('=')) {
                break;
            }
            to.Put(unit); // only the key's end is looked for now
        } else if (unit == CharT('[')) {
            to.Put(CharT('-'));
        } else if (unit == CharT(']')) {
            exact = JoinMayMakeEscape(View<CharT>(to.At(keyOut), to.Used() - keyOut));
        } else if (IsEscapeAt(text, at, '5', 'B')) {
            to.Put(CharT('-'));
            at += 2;
        } else if (IsEscapeAt(text, at, '5', 'D')) {
            exact = true;
            to.Put(unit);
        } else if (PutSpelling(to, text, at)) {
            at += 2;
        } else {
            to.Put(unit);
        }
    }
    if (exact) {
        to.Truncate(keyOut);
        to.Reserve(text.size() - start + kMaxGrowth * (at - start) + kSlack<CharT>);
        WriteKeyExactly(to, text.substr(start, at - start), scratch);
    }
    to.Put(CharT('/'));

    // The value runs up to the next "=", "&" or "?". "%2F" and "%26" are
    // spelled out over the whole path, but neither holds a "/", so no match
    // straddles two segments and each can be done on its own.
    for (i = at + 1;; i = at + 1) {
        at = CopyPlain(to, text, i);
        if (at == text.size() || units[at] == CharT('&') || units[at] == CharT('?')) {
            return {at, PairStatus::Written};
        }
        const CharT unit = units[at];
        if (unit == CharT('=')) {
            // Only the piece between the first and second "=" is the value.
            return {StopAfter(cursor, text, at + 1), PairStatus::Written};
        }
        if (IsEscapeAt(text, at, '2', '0')) {
            to.Put(CharT('+'));
            at += 2;
        } else if (unit == CharT('%') && PutSpelling(to, text, at)) {
            at += 2;
        } else {
            to.Put(unit); // a bracket, which values keep, or a "%" of nothing special
        }
    }
}

} // namespace morvane
