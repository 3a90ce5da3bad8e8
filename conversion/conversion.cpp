#include "conversion.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace morvane {
namespace {

template <typename CharT>
using View = std::basic_string_view<CharT>;
template <typename CharT>
using Text = std::basic_string<CharT>;

constexpr std::size_t npos = std::string_view::npos;

// The patterns are ASCII, so each code unit type gets the same spelling.
template <typename CharT, std::size_t N>
constexpr std::array<CharT, N - 1> Ascii(const char (&text)[N])
{
    std::array<CharT, N - 1> units{};
    for (std::size_t i = 0; i + 1 < N; ++i) {
        units[i] = static_cast<CharT>(text[i]);
    }
    return units;
}

template <typename CharT, std::size_t N>
constexpr View<CharT> ViewOf(const std::array<CharT, N>& units)
{
    return View<CharT>(units.data(), N);
}

template <typename CharT>
struct Spelled {
    static constexpr auto kSlash = Ascii<CharT>("-percent-2F");
    static constexpr auto kAmpersand = Ascii<CharT>("-percent-26");
    static constexpr auto kEscapedOpen = Ascii<CharT>("%5B");
    static constexpr auto kEscapedClose = Ascii<CharT>("%5D");
};

// Texts are scanned sixteen units at a time: a block gives a mask with bit k
// set when unit k is one of the units looked for, and only those units are
// visited one by one. Everything in between is copied in runs.
constexpr std::size_t kBlock = 16;

template <typename CharT, std::size_t N>
bool IsOneOf(CharT unit, const std::array<CharT, N>& targets)
{
    return std::find(targets.begin(), targets.end(), unit) != targets.end();
}

template <typename CharT, std::size_t N>
std::uint32_t BlockMask(const CharT* units, const std::array<CharT, N>& targets)
{
#if defined(__SSE2__)
    if constexpr (sizeof(CharT) == 1) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units));
        __m128i hits = _mm_setzero_si128();
        for (const CharT target : targets) {
            hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(target))));
        }
        return static_cast<std::uint32_t>(_mm_movemask_epi8(hits));
    } else {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + 8));
        __m128i hitsLow = _mm_setzero_si128();
        __m128i hitsHigh = _mm_setzero_si128();
        for (const CharT target : targets) {
            const __m128i wanted = _mm_set1_epi16(static_cast<short>(target));
            hitsLow = _mm_or_si128(hitsLow, _mm_cmpeq_epi16(low, wanted));
            hitsHigh = _mm_or_si128(hitsHigh, _mm_cmpeq_epi16(high, wanted));
        }
        // Each lane is all ones or all zeros, so packing keeps one bit a unit.
        return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(hitsLow, hitsHigh)));
    }
#else
    std::uint32_t mask = 0;
    for (std::size_t k = 0; k < kBlock; ++k) {
        mask |= static_cast<std::uint32_t>(IsOneOf(units[k], targets)) << k;
    }
    return mask;
#endif
}

// Calls visit(i), in order, for every i >= from at which `text` holds one of
// `targets`, until visit returns false; returns false when it was stopped.
template <typename CharT, std::size_t N, typename Visit>
bool ForEachOf(View<CharT> text, std::size_t from, const std::array<CharT, N>& targets, Visit&& visit)
{
    const CharT* units = text.data();
    std::size_t base = from;
    for (; base + kBlock <= text.size(); base += kBlock) {
        for (std::uint32_t mask = BlockMask(units + base, targets); mask != 0; mask &= mask - 1) {
            if (!visit(base + static_cast<std::size_t>(std::countr_zero(mask)))) {
                return false;
            }
        }
    }
    for (; base < text.size(); ++base) {
        if (IsOneOf(units[base], targets) && !visit(base)) {
            return false;
        }
    }
    return true;
}

// The first `unit` at or after `from`, or npos.
template <typename CharT>
std::size_t FindUnit(View<CharT> text, CharT unit, std::size_t from)
{
    if constexpr (sizeof(CharT) == 1) {
        return text.find(unit, from); // memchr
    } else {
        std::size_t found = npos;
        ForEachOf(text, from, std::array<CharT, 1>{unit}, [&](std::size_t i) {
            found = i;
            return false;
        });
        return found;
    }
}

// The piece of `text` from `start` up to the next `delimiter` or the end.
template <typename CharT>
View<CharT> PieceAt(View<CharT> text, std::size_t start, CharT delimiter)
{
    const std::size_t end = FindUnit(text, delimiter, start);
    return text.substr(start, end == npos ? npos : end - start);
}

// True when "%", `second`, `third` stand at `i`.
template <typename CharT>
bool IsEscapeAt(View<CharT> text, std::size_t i, char second, char third)
{
    return i + 2 < text.size() && text[i] == CharT('%') && text[i + 1] == CharT(second) &&
           text[i + 2] == CharT(third);
}

// Writing a segment's path form never takes more than this many units per
// unit of the segment: "%2F" (3 units) becomes "-percent-2F" (11).
constexpr std::size_t kMaxGrowth = 4;

// A fixed-size copy, which the compiler does inline.
template <typename CharT, std::size_t N>
CharT* Write(CharT* to, const std::array<CharT, N>& units)
{
    std::memcpy(to, units.data(), sizeof units);
    return to + N;
}

template <typename CharT>
CharT* Write(CharT* to, View<CharT> text)
{
    if (!text.empty()) {
        std::memcpy(to, text.data(), text.size() * sizeof(CharT));
    }
    return to + text.size();
}

// What a unit means to the path-form scan.
enum Meaning : unsigned char { kPlain, kEquals, kAmpersand, kKeySpecial, kPercent };

constexpr std::array<unsigned char, 128> kMeanings = [] {
    std::array<unsigned char, 128> meanings{};
    meanings['='] = kEquals;
    meanings['&'] = kAmpersand;
    meanings['['] = kKeySpecial;
    meanings[']'] = kKeySpecial;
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
        return &Spelled<CharT>::kSlash;
    }
    if (IsEscapeAt(text, i, '2', '6')) {
        return &Spelled<CharT>::kAmpersand;
    }
    return nullptr;
}

// Writes `text` with "%2F" and "%26" spelled out; returns the end of what it
// wrote. Neither replacement can make or break the other's match, so one
// scan does what running them one after the other does.
template <typename CharT>
CharT* WriteSpelledOut(CharT* to, View<CharT> text)
{
    for (std::size_t i = 0; i < text.size();) {
        if (const auto* spelling = SpellingAt(text, i)) {
            to = Write(to, *spelling);
            i += 3;
        } else {
            *to++ = text[i++];
        }
    }
    return to;
}

// Writes the path form of a key holding a bracket or a "%": "[" and "%5B"
// become "-", then "]" goes, then "%5D" goes, then "%2F" and "%26" are
// spelled out, each over the previous one's output. Removing "]" can
// complete a "%5D" ("%5]D") and removing "%5D" a "%2F" ("%2%5DF"), so those
// are passes of their own. `to` must have room for kMaxGrowth units a unit.
template <typename CharT>
CharT* WriteKey(CharT* to, View<CharT> key, Text<CharT>& scratch)
{
    // No two of "[", "%5B" and "]" overlap, so one pass handles all three.
    CharT* const start = to;
    bool percent = false;
    for (std::size_t i = 0; i < key.size();) {
        const CharT unit = key[i];
        if (unit == CharT('[')) {
            *to++ = CharT('-');
            ++i;
        } else if (unit == CharT(']')) {
            ++i;
        } else if (IsEscapeAt(key, i, '5', 'B')) {
            *to++ = CharT('-');
            i += 3;
        } else {
            percent = percent || unit == CharT('%');
            *to++ = unit;
            ++i;
        }
    }
    if (!percent) {
        return to;
    }
    // Dropping "%5D" never lengthens the text, so it works in place.
    const View<CharT> withoutBrackets(start, static_cast<std::size_t>(to - start));
    to = start;
    for (std::size_t i = 0; i < withoutBrackets.size();) {
        if (IsEscapeAt(withoutBrackets, i, '5', 'D')) {
            i += 3;
        } else {
            *to++ = withoutBrackets[i++];
        }
    }
    scratch.assign(start, to);
    return WriteSpelledOut(start, View<CharT>(scratch));
}

template <typename CharT>
std::vector<Text<CharT>> SplitTextImpl(View<CharT> text, CharT delimiter)
{
    std::vector<Text<CharT>> pieces;
    if (text.empty()) {
        return pieces;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t hit = text.find(delimiter, start);
        if (hit == npos) {
            pieces.emplace_back(text.substr(start));
            return pieces;
        }
        pieces.emplace_back(text.substr(start, hit - start));
        start = hit + 1;
    }
}

template <typename CharT>
Text<CharT> ReplaceAllImpl(View<CharT> text, View<CharT> find, View<CharT> replacement)
{
    Text<CharT> out;
    out.reserve(text.size());
    // An empty find text would match everywhere without advancing.
    std::size_t copied = 0;
    for (std::size_t hit = find.empty() ? npos : text.find(find); hit != npos;
         hit = text.find(find, copied)) {
        out.append(text.substr(copied, hit - copied));
        out.append(replacement);
        copied = hit + find.size();
    }
    out.append(text.substr(copied));
    return out;
}

template <typename CharT>
Result<Trimmed<CharT>> TrimImpl(View<CharT> input)
{
    if (input.empty()) {
        return NoResult::EmptyInput;
    }
    // The first segment runs up to the first "&" and holds the address part,
    // a "?" and the first argument; a second "?" cuts that argument short.
    const std::size_t firstAmpersand = FindUnit(input, CharT('&'), 0);
    const View<CharT> head = input.substr(0, firstAmpersand);
    const std::size_t question = FindUnit(head, CharT('?'), 0);
    if (question == npos) {
        return NoResult::NoQuestionMark;
    }

    // The trimmed address is never longer than the input.
    Text<CharT> trimmed;
    trimmed.reserve(input.size());
    trimmed.append(head.substr(0, question + 1));
    bool anySurvivor = false;
    // Only the last character decides, so an empty argument survives.
    const View<CharT> first = PieceAt(head, question + 1, CharT('?'));
    if (first.empty() || first.back() != CharT('=')) {
        trimmed.append(first);
        anySurvivor = true;
    }
    if (firstAmpersand != npos) {
        // Survivors next to each other stand in the input just as they are
        // joined, "&" included, so the later arguments are copied a run at a
        // time, with the "&" in front of the run unless nothing came before.
        std::size_t runStart = npos;
        auto keepRun = [&](std::size_t end) {
            const std::size_t from = anySurvivor ? runStart - 1 : runStart;
            trimmed.append(input.substr(from, end - from));
            anySurvivor = true;
            runStart = npos;
        };
        std::size_t start = firstAmpersand + 1; // of the current argument
        auto endArgument = [&](std::size_t end) {
            if (end > start && input[end - 1] == CharT('=')) {
                if (runStart != npos) {
                    keepRun(start - 1);
                }
            } else if (runStart == npos) {
                runStart = start;
            }
            start = end + 1;
            return true;
        };
        ForEachOf(input, start, std::array<CharT, 1>{CharT('&')}, endArgument);
        endArgument(input.size());
        if (runStart != npos) {
            keepRun(input.size());
        }
    }
    if (!anySurvivor) {
        return NoResult::NothingSurvives;
    }
    return Trimmed<CharT>{std::move(trimmed), question};
}

template <typename CharT>
Result<Text<CharT>> RewriteImpl(View<CharT> trimmed, View<CharT> addressPart)
{
    // A trimmed address always holds a "?"; any other text is refused
    // rather than read past its end.
    if (trimmed.empty()) {
        return NoResult::EmptyInput;
    }
    const std::size_t question = FindUnit(trimmed, CharT('?'), 0);
    if (question == npos) {
        return NoResult::NoQuestionMark;
    }
    // The query ends at the next "?"; what follows it is not part of the path.
    const View<CharT> query = PieceAt(trimmed, question + 1, CharT('?'));
    const CharT* const q = query.data();
    const std::size_t n = query.size();

    // The path is written through a pointer. Copying, "=" and "&" becoming
    // "/", "%20" becoming "+" and skipping write at most as many units as
    // they read, so the room left never falls below the input left; only
    // spelling out an escape and rewriting a key make room first.
    constexpr std::size_t kSlack = 16;
    Text<CharT> out(addressPart.size() + 2 + n + kSlack, CharT());
    CharT* to = Write(out.data(), addressPart);
    *to++ = CharT('/');
    *to++ = CharT('/');
    auto makeRoom = [&](CharT*& at, std::size_t inputLeft, std::size_t extra) {
        const auto used = static_cast<std::size_t>(at - out.data());
        const std::size_t needed = inputLeft + extra + kSlack;
        if (out.size() - used < needed) {
            out.resize(std::max(2 * out.size(), used + needed));
            at = out.data() + used;
        }
    };
    Text<CharT> scratch;

    for (std::size_t i = 0; i < n;) {
        // The key runs up to the first "=".
        const std::size_t pairStart = i;
        CharT* const keyOut = to;
        unsigned char meaning = kPlain;
        bool plainKey = true;
        for (; i < n; ++i) {
            meaning = MeaningOf(q[i]);
            if (meaning == kEquals || meaning == kAmpersand) {
                break;
            }
            plainKey = plainKey && meaning == kPlain;
            *to++ = q[i];
        }
        if (i == n || meaning == kAmpersand) {
            return i == pairStart ? NoResult::EmptyArgument : NoResult::ArgumentWithoutEquals;
        }
        if (!plainKey) {
            to = keyOut;
            makeRoom(to, n - pairStart, kMaxGrowth * (i - pairStart));
            to = WriteKey(to, query.substr(pairStart, i - pairStart), scratch);
        }
        *to++ = CharT('/');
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
                    *to++ = CharT('+');
                    i += 3;
                    continue;
                }
                if (const auto* spelling = SpellingAt(query, i)) {
                    makeRoom(to, n - i, kMaxGrowth * 3);
                    to = Write(to, *spelling);
                    i += 3;
                    continue;
                }
            }
            *to++ = unit;
            ++i;
        }
        // Only the piece between the first and second "=" is the value.
        if (i < n && meaning == kEquals) {
            i = FindUnit(query, CharT('&'), i);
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
        *to++ = CharT('/');
    }
    out.resize(static_cast<std::size_t>(to - out.data()));
    return out;
}

template <typename CharT>
Text<CharT> EncodeBracketsImpl(View<CharT> text)
{
    Text<CharT> out;
    out.reserve(text.size());
    for (const CharT unit : text) {
        if (unit == CharT('[')) {
            out.append(ViewOf(Spelled<CharT>::kEscapedOpen));
        } else if (unit == CharT(']')) {
            out.append(ViewOf(Spelled<CharT>::kEscapedClose));
        } else {
            out.push_back(unit);
        }
    }
    return out;
}

} // namespace

std::string_view Describe(NoResult reason)
{
    switch (reason) {
    case NoResult::EmptyInput:
        return "There is no address to convert.";
    case NoResult::NoQuestionMark:
        return "No arguments: the address has no \"?\" before its first \"&\".";
    case NoResult::NothingSurvives:
        return "Every argument has an empty value, so none is left.";
    case NoResult::ArgumentWithoutEquals:
        return "An argument has no \"=\", so it has no path form.";
    case NoResult::EmptyArgument:
        return "An argument is empty (as in \"&&\"), so it has no path form.";
    }
    return "The address could not be converted.";
}

std::vector<std::string> SplitText(std::string_view text, char delimiter)
{
    return SplitTextImpl(text, delimiter);
}
std::vector<std::u16string> SplitText(std::u16string_view text, char16_t delimiter)
{
    return SplitTextImpl(text, delimiter);
}

std::string ReplaceAll(std::string_view text, std::string_view find, std::string_view replacement)
{
    return ReplaceAllImpl(text, find, replacement);
}
std::u16string ReplaceAll(std::u16string_view text, std::u16string_view find, std::u16string_view replacement)
{
    return ReplaceAllImpl(text, find, replacement);
}

Result<Trimmed<char>> TrimEmptyArguments(std::string_view input)
{
    return TrimImpl(input);
}
Result<Trimmed<char16_t>> TrimEmptyArguments(std::u16string_view input)
{
    return TrimImpl(input);
}

Result<std::string> RewriteToPathForm(std::string_view trimmed, std::string_view addressPart)
{
    return RewriteImpl(trimmed, addressPart);
}
Result<std::u16string> RewriteToPathForm(std::u16string_view trimmed, std::u16string_view addressPart)
{
    return RewriteImpl(trimmed, addressPart);
}

std::string EncodeBrackets(std::string_view text)
{
    return EncodeBracketsImpl(text);
}
std::u16string EncodeBrackets(std::u16string_view text)
{
    return EncodeBracketsImpl(text);
}

} // namespace morvane
