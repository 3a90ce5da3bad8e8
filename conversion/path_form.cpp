// The second stage, New Mode: rewrites a trimmed address's query into path
// segments, key and value of each argument separated by "/".
#include "bounded_writer.h"
#include "scan.h"

#include <morvane/conversion.h>

namespace morvane {
namespace {

// Writing a key's path form never takes more than this many units per unit
// of the key: "%2F" (3 units) becomes "-percent-2F" (11).
constexpr std::size_t kMaxGrowth = 4;

// Room kept beyond the input still to be read, so that the few units a step
// may write ahead of what it reads always fit.
constexpr std::size_t kSlack = 16;

// What a unit means to the path-form scan.
enum Meaning : unsigned char { kPlain, kEquals, kAmpersand, kBracket, kPercent };

constexpr std::array<unsigned char, 128> kMeanings = [] {
    std::array<unsigned char, 128> meanings{};
    meanings['='] = kEquals;
    meanings['&'] = kAmpersand;
    meanings['['] = kBracket;
    meanings[']'] = kBracket;
    meanings['%'] = kPercent;
    return meanings;
}();

template <typename CharT>
unsigned char MeaningOf(CharT unit)
{
    using Unsigned = std::make_unsigned_t<CharT>;
    const auto value = static_cast<Unsigned>(unit);
    return value < kMeanings.size() ? kMeanings[value] : static_cast<unsigned char>(kPlain);
}

// The spelled-out form of "%2F" or "%26" at `i`, or null for anything else.
template <typename CharT>
const std::array<CharT, 11>* SpellingAt(View<CharT> text, std::size_t i)
{
    if (IsEscapeAt(text, i, '2', 'F')) {
        return &Patterns<CharT>::kSlashEscapeSpelledOut;
    }
    if (IsEscapeAt(text, i, '2', '6')) {
        return &Patterns<CharT>::kAmpersandEscapeSpelledOut;
    }
    return nullptr;
}

// Writes `text` with "%2F" and "%26" spelled out. Neither replacement can
// make or break the other's match, so one scan does what running them one
// after the other does.
template <typename CharT>
void WriteSpelledOut(BoundedWriter<CharT>& to, View<CharT> text)
{
    for (std::size_t i = 0; i < text.size();) {
        if (const auto* spelling = SpellingAt(text, i)) {
            to.Put(*spelling);
            i += 3;
        } else {
            to.Put(text[i++]);
        }
    }
}

// Writes the path form of a key holding a bracket or a "%": "[" and "%5B"
// become "-", then "]" goes, then "%5D" goes, then "%2F" and "%26" are
// spelled out, each over the previous one's output. Removing "]" can
// complete a "%5D" ("%5]D") and removing "%5D" a "%2F" ("%2%5DF"), so those
// are passes of their own. `to` must have room for kMaxGrowth units a unit.
template <typename CharT>
void WriteKey(BoundedWriter<CharT>& to, View<CharT> key, Text<CharT>& scratch)
{
    // No two of "[", "%5B" and "]" overlap, so one pass handles all three.
    const std::size_t start = to.Used();
    bool percent = false;
    for (std::size_t i = 0; i < key.size();) {
        const CharT unit = key[i];
        if (unit == CharT('[')) {
            to.Put(CharT('-'));
            ++i;
        } else if (unit == CharT(']')) {
            ++i;
        } else if (IsEscapeAt(key, i, '5', 'B')) {
            to.Put(CharT('-'));
            i += 3;
        } else {
            percent = percent || unit == CharT('%');
            to.Put(unit);
            ++i;
        }
    }
    if (!percent) {
        return;
    }
    // Dropping "%5D" never lengthens the text, so it works in place.
    const View<CharT> withoutBrackets(to.At(start), to.Used() - start);
    CharT* const kept = to.At(start);
    std::size_t length = 0;
    for (std::size_t i = 0; i < withoutBrackets.size();) {
        if (IsEscapeAt(withoutBrackets, i, '5', 'D')) {
            i += 3;
        } else {
            kept[length++] = withoutBrackets[i++];
        }
    }
    scratch.assign(kept, length);
    to.Truncate(start);
    WriteSpelledOut(to, View<CharT>(scratch));
}

// The path form of `query`, the text between the first "?" and the next "?"
// or the end, behind the address part.
template <typename CharT>
Result<Text<CharT>> WritePath(View<CharT> query, View<CharT> addressPart)
{
    const CharT* const q = query.data();
    const std::size_t n = query.size();

    // Copying, "=" and "&" becoming "/", "%20" becoming "+" and skipping
    // write at most as many units as they read, so the room left never falls
    // below the input left; only spelling out an escape and rewriting a key
    // make room first.
    Text<CharT> out;
    BoundedWriter<CharT> to(out, addressPart.size() + 2 + n + kSlack);
    to.Put(addressPart);
    to.Put(CharT('/'));
    to.Put(CharT('/'));
    Text<CharT> scratch;

    for (std::size_t i = 0; i < n;) {
        // The key runs up to the first "=".
        const std::size_t pairStart = i;
        const std::size_t keyOut = to.Used();
        unsigned char meaning = kPlain;
        bool plainKey = true;
        for (; i < n; ++i) {
            meaning = MeaningOf(q[i]);
            if (meaning == kEquals || meaning == kAmpersand) {
                break;
            }
            plainKey = plainKey && meaning == kPlain;
            to.Put(q[i]);
        }
        if (i == n || meaning == kAmpersand) {
            return i == pairStart ? NoResult::EmptyArgument : NoResult::ArgumentWithoutEquals;
        }
        if (!plainKey) {
            to.Truncate(keyOut);
            to.Reserve(n - pairStart + kMaxGrowth * (i - pairStart) + kSlack);
            WriteKey(to, query.substr(pairStart, i - pairStart), scratch);
        }
        to.Put(CharT('/'));
        ++i;

        // The value runs up to the next "=" or "&". "%2F" and "%26" are
        // spelled out over the whole path, but neither contains "/", so no
        // match straddles two segments and each can be done on its own.
        meaning = kPlain;
        while (i < n) {
            const CharT unit = q[i];
            meaning = MeaningOf(unit);
            if (meaning == kEquals || meaning == kAmpersand) {
                break;
            }
            if (meaning == kPercent) {
                if (IsEscapeAt(query, i, '2', '0')) {
                    to.Put(CharT('+'));
                    i += 3;
                    continue;
                }
                if (const auto* spelling = SpellingAt(query, i)) {
                    to.Reserve(n - i + spelling->size() + kSlack);
                    to.Put(*spelling);
                    i += 3;
                    continue;
                }
            }
            to.Put(unit);
            ++i;
        }
        // Only the piece between the first and second "=" is the value.
        if (i < n && meaning == kEquals) {
            i = query.find(CharT('&'), i);
            if (i == npos) {
                break;
            }
        }
        if (i == n) {
            break;
        }
        // An "&" ends the pair; a trailing one leaves an empty last pair,
        // which has no path form.
        ++i;
        if (i == n) {
            return NoResult::EmptyArgument;
        }
        to.Put(CharT('/'));
    }
    to.Finish();
    return out;
}

// The query of a text whose first "?" stands at `question`: up to the next "?", which ends it.
template <typename CharT>
View<CharT> QueryAfter(View<CharT> text, std::size_t question)
{
    const std::size_t end = scan::FindFirst(scan::Active(), text, CharT('?'), question + 1);
    return text.substr(question + 1, end == npos ? npos : end - question - 1);
}

template <typename CharT>
Result<Text<CharT>> RewriteText(View<CharT> trimmed, View<CharT> addressPart)
{
    // A trimmed address always holds a "?"; any other text is refused
    // rather than read past its end.
    if (trimmed.empty()) {
        return NoResult::EmptyInput;
    }
    const std::size_t question = scan::FindFirst(scan::Active(), trimmed, CharT('?'), 0);
    if (question == npos) {
        return NoResult::NoQuestionMark;
    }
    return WritePath(QueryAfter(trimmed, question), addressPart);
}

// The first stage already knows where its "?" stands; a value that was put
// together otherwise and does not hold it there is read as any text.
template <typename CharT>
Result<Text<CharT>> RewriteTrimmed(const Trimmed<CharT>& trimmed)
{
    const View<CharT> text = trimmed.trimmed;
    if (trimmed.addressLength >= text.size() || text[trimmed.addressLength] != CharT('?')) {
        return RewriteText(text, trimmed.addressPart());
    }
    return WritePath(QueryAfter(text, trimmed.addressLength), trimmed.addressPart());
}

} // namespace

Result<std::string> RewriteToPathForm(const Trimmed<char>& trimmed)
{
    return RewriteTrimmed(trimmed);
}
Result<std::u16string> RewriteToPathForm(const Trimmed<char16_t>& trimmed)
{
    return RewriteTrimmed(trimmed);
}

Result<std::string> RewriteToPathForm(std::string_view trimmed, std::string_view addressPart)
{
    return RewriteText(trimmed, addressPart);
}
Result<std::u16string> RewriteToPathForm(std::u16string_view trimmed, std::u16string_view addressPart)
{
    return RewriteText(trimmed, addressPart);
}

} // namespace morvane
