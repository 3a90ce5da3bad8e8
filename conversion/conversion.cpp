#include "conversion.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

// The first `unit` at or after `start`, or npos. Bytes go to the library's
// find; UTF-16 is scanned four units to a 64-bit word: a unit equal to
// `unit` becomes zero after the XOR, and the zero-lane test marks its top
// bit. Lanes above a true zero can be marked falsely, never the lowest one.
template <typename CharT>
std::size_t FindUnit(View<CharT> text, CharT unit, std::size_t start)
{
    if constexpr (sizeof(CharT) == 2 && std::endian::native == std::endian::little) {
        constexpr std::uint64_t kLow = 0x0001'0001'0001'0001;
        constexpr std::uint64_t kHigh = 0x8000'8000'8000'8000;
        const std::uint64_t pattern = kLow * static_cast<std::uint16_t>(unit);
        const CharT* data = text.data();
        std::size_t i = start;
        for (; i + 4 <= text.size(); i += 4) {
            std::uint64_t word = 0;
            std::memcpy(&word, data + i, sizeof word);
            word ^= pattern;
            const std::uint64_t zeros = (word - kLow) & ~word & kHigh;
            if (zeros != 0) {
                return i + static_cast<std::size_t>(std::countr_zero(zeros)) / 16;
            }
        }
        for (; i < text.size(); ++i) {
            if (data[i] == unit) {
                return i;
            }
        }
        return npos;
    } else {
        return text.find(unit, start);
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

template <typename CharT>
CharT* Write(CharT* to, View<CharT> text)
{
    if (!text.empty()) {
        std::memcpy(to, text.data(), text.size() * sizeof(CharT));
    }
    return to + text.size();
}

// Writes `text` with "%2F" and "%26" spelled out and, when `spaces`, "%20"
// turned into "+"; returns the end of what it wrote. The three escapes
// differ in their last unit and no replacement can make or break another's
// match, so one scan does what running them one after another does.
template <typename CharT>
CharT* WriteSpelledOut(CharT* to, View<CharT> text, bool spaces)
{
    const CharT* units = text.data();
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size;) {
        const CharT unit = units[i];
        if (unit == CharT('%') && i + 2 < size && units[i + 1] == CharT('2')) {
            const CharT third = units[i + 2];
            if (spaces && third == CharT('0')) {
                *to++ = CharT('+');
                i += 3;
                continue;
            }
            if (third == CharT('F')) {
                to = Write(to, ViewOf(Spelled<CharT>::kSlash));
                i += 3;
                continue;
            }
            if (third == CharT('6')) {
                to = Write(to, ViewOf(Spelled<CharT>::kAmpersand));
                i += 3;
                continue;
            }
        }
        *to++ = unit;
        ++i;
    }
    return to;
}

// Writes the path form of a key: "[" and "%5B" become "-", then "]" goes,
// then "%5D" goes, then "%2F" and "%26" are spelled out, each over the
// previous one's output. Removing "]" can complete a "%5D" ("%5]D") and
// removing "%5D" a "%2F" ("%2%5DF"), so those run as scans of their own.
template <typename CharT>
CharT* WriteKey(CharT* to, View<CharT> key, Text<CharT>& scratch)
{
    bool brackets = false;
    bool percent = false;
    for (const CharT unit : key) {
        brackets = brackets || unit == CharT('[') || unit == CharT(']');
        percent = percent || unit == CharT('%');
    }
    if (!brackets && !percent) {
        return Write(to, key);
    }
    // No two of "[", "%5B" and "]" overlap, so one scan handles all three;
    // it never lengthens the key, so it can work in the output itself.
    CharT* const start = to;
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
            *to++ = unit;
            ++i;
        }
    }
    if (!percent) {
        return to;
    }
    const View<CharT> withoutBrackets(start, static_cast<std::size_t>(to - start));
    scratch.clear();
    for (std::size_t i = 0; i < withoutBrackets.size();) {
        if (IsEscapeAt(withoutBrackets, i, '5', 'D')) {
            i += 3;
        } else {
            scratch.push_back(withoutBrackets[i]);
            ++i;
        }
    }
    return WriteSpelledOut(start, View<CharT>(scratch), false);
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
    for (std::size_t hit = find.empty() ? npos : text.find(find); hit != npos; hit = text.find(find, copied)) {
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
    // Survivors next to each other stand in the input just as they are
    // joined, so the later arguments are copied a run at a time.
    auto keepRun = [&](std::size_t from, std::size_t to) {
        if (anySurvivor) {
            trimmed.push_back(CharT('&'));
        }
        trimmed.append(input.substr(from, to - from));
        anySurvivor = true;
    };
    if (firstAmpersand != npos) {
        const CharT* units = input.data();
        const std::size_t size = input.size();
        std::size_t runStart = npos;
        std::size_t start = firstAmpersand + 1; // of the current argument
        for (std::size_t i = start; i <= size; ++i) {
            if (i < size && units[i] != CharT('&')) {
                continue;
            }
            if (i > start && units[i - 1] == CharT('=')) {
                if (runStart != npos) {
                    keepRun(runStart, start - 1);
                    runStart = npos;
                }
            } else if (runStart == npos) {
                runStart = start;
            }
            start = i + 1;
        }
        if (runStart != npos) {
            keepRun(runStart, size);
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

    // The path is written through a pointer into `out`, which is grown
    // before each pair to hold that pair's longest possible form.
    Text<CharT> out(addressPart.size() + 2 + query.size() + query.size() / 2, CharT());
    CharT* to = Write(out.data(), addressPart);
    *to++ = CharT('/');
    *to++ = CharT('/');
    Text<CharT> scratch;
    for (std::size_t start = 0; start < query.size();) {
        const std::size_t end = FindUnit(query, CharT('&'), start);
        const View<CharT> pair = query.substr(start, end == npos ? npos : end - start);
        if (pair.empty()) {
            return NoResult::EmptyArgument;
        }
        const std::size_t equals = FindUnit(pair, CharT('='), 0);
        if (equals == npos) {
            return NoResult::ArgumentWithoutEquals;
        }
        const auto used = static_cast<std::size_t>(to - out.data());
        const std::size_t room = kMaxGrowth * pair.size() + 1;
        if (out.size() - used < room) {
            out.resize(std::max(2 * out.size(), used + room));
            to = out.data() + used;
        }
        // Spelling out "%2F" and "%26" is a rule for the whole path, but
        // neither escape contains "/", so no match can straddle the "/"
        // between segments and each segment can be done on its own.
        to = WriteKey(to, pair.substr(0, equals), scratch);
        *to++ = CharT('/');
        // Only the piece between the first and second "=" is the value.
        to = WriteSpelledOut(to, PieceAt(pair, equals + 1, CharT('=')), true);
        if (end == npos) {
            break;
        }
        // A trailing "&" leaves an empty last pair, which has no path form.
        if (end + 1 == query.size()) {
            return NoResult::EmptyArgument;
        }
        *to++ = CharT('/');
        start = end + 1;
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
        return "The address has no \"?\" before its first \"&\", so it has no arguments to trim.";
    case NoResult::NothingSurvives:
        return "Every argument has an empty value, so no argument is left.";
    case NoResult::ArgumentWithoutEquals:
        return "An argument has no \"=\", so it cannot be written as a path.";
    case NoResult::EmptyArgument:
        return "An argument is empty (as in \"&&\" or a trailing \"&\"), so it cannot be written as a path.";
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
std::u16string ReplaceAll(std::u16string_view text, std::u16string_view find,
                          std::u16string_view replacement)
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
