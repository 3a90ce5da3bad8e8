// The conversion rules followed literally: split into lists of strings,
// transform each piece, join again with +=. Slow on purpose; the tests, the
// fuzz targets and the benchmark hold the core to it.
#pragma once

#include "text_helpers.h"
#include <morvane/conversion.h>

#include <optional>
#include <string>
#include <string_view>

namespace morvane::step_by_step {

/// Strict UTF-8 to UTF-16, or nothing for invalid input: "\xc3\xa9" -> u"\u00e9", "\xc3" -> nullopt.
inline std::optional<std::u16string> DecodeUtf8(std::string_view bytes)
{
    std::u16string out;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 0;
        char32_t code = 0;
        char32_t least = 0;
        if (lead < 0x80) {
            length = 1, code = lead;
        } else if (lead >= 0xC2 && lead < 0xE0) {
            // 0xC0 and 0xC1 fall through to the rejection below, since two bytes led by them could
            // only spell a code below 0x80.
            length = 2, code = lead & 0x1F, least = 0x80;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            length = 3, code = lead & 0x0F, least = 0x800;
        } else if (lead >= 0xF0 && lead < 0xF5) {
            length = 4, code = lead & 0x07, least = 0x10000;
        } else {
            return std::nullopt;
        }
        // Must come before the continuation loop, which reads bytes[i + k] unchecked.
        if (i + length > bytes.size()) {
            return std::nullopt;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) {
                return std::nullopt;
            }
            // Each continuation byte adds six bits: "\xc3\xa9" gives 0x03, then 0x03 << 6 | 0x29 =
            // 0xE9.
            code = (code << 6) | (next & 0x3F);
        }
        // The lead byte alone cannot rule these out: E0 80 80 is an overlong zero, ED A0 80 a
        // surrogate, F4 90 80 80 is 0x110000.
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) {
            return std::nullopt;
        }
        // U+1F600 leaves 0xF600 after the subtraction: the upper ten bits 0x3D give 0xD83D, the
        // lower ten 0x200 give 0xDE00.
        if (code >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    return out;
}

/// Decodes valid UTF-8 into the code unit: Utf8To<char16_t>("é") -> u"\u00e9"; char keeps the bytes.
template <typename CharT>
std::basic_string<CharT> Utf8To(std::string_view utf8)
{
    if constexpr (sizeof(CharT) == 1) {
        return std::basic_string<CharT>(utf8);
    } else {
        return DecodeUtf8(utf8).value(); // the tables are valid UTF-8
    }
}

// Drops each argument that ends in '=' and rejoins the others in order: "p?a=&b=1&&c" ->
// "p?b=1&&c".
template <typename CharT>
Result<Trimmed<CharT>> Trim(std::basic_string_view<CharT> input)
{
    using Text = std::basic_string<CharT>;
    auto segments = SplitText(input, CharT('&'));
    if (segments.empty()) {
        return NoResult::EmptyInput;
    }
    // Only the first segment is searched, so a '?' behind the first '&' doesn't count: "a&b?c" has
    // no question mark here. Input starting with '&' has an empty first segment, which splits into
    // nothing and fails the same way.
    const auto head = SplitText(std::basic_string_view<CharT>(segments[0]), CharT('?'));
    if (head.size() < 2) {
        return NoResult::NoQuestionMark;
    }
    const Text& addressPart = head[0];
    // Whatever follows a second '?' in this segment is lost: "p?a=1?x&b=2" goes on with "a=1" and
    // "b=2".
    segments[0] = head[1];
    Text kept;
    for (const Text& segment : segments) {
        // An empty segment is kept and still adds its '&', so "p?" survives as "p?" instead of
        // failing below.
        if (segment.empty() || segment.back() != CharT('=')) {
            kept += CharT('&');
            kept += segment;
        }
    }
    if (kept.empty()) {
        return NoResult::NothingSurvives;
    }
    return Trimmed<CharT>(addressPart + CharT('?') + kept.substr(1));
}

// Turns each key=value into key/value behind the address part and "//": "p?a[b]=1%202" with "p" ->
// "p//a-b/1+2". The first argument that is empty or has no '=' fails the whole conversion.
template <typename CharT>
Result<std::basic_string<CharT>> Rewrite(std::basic_string_view<CharT> trimmed,
                                         std::basic_string_view<CharT> addressPart)
{
    using Text = std::basic_string<CharT>;
    using View = std::basic_string_view<CharT>;
    const auto u = [](std::string_view ascii) { return Utf8To<CharT>(ascii); };
    const Text open = u("["), openEscaped = u("%5B"), close = u("]"), closeEscaped = u("%5D");
    const Text dash = u("-"), nothing, space = u("%20"), plus = u("+");
    const Text slashEscaped = u("%2F"), slashSpelled = u("-percent-2F");
    const Text ampEscaped = u("%26"), ampSpelled = u("-percent-26");

    // Trim leaves a '?' in later arguments alone, and here it ends the query: "p?a=1&b=2?c&d=3" is
    // read as "a=1&b=2".
    const auto parts = SplitText(trimmed, CharT('?'));
    if (parts.empty()) {
        return NoResult::EmptyInput;
    }
    if (parts.size() < 2) {
        return NoResult::NoQuestionMark;
    }
    const auto pairs = SplitText(View(parts[1]), CharT('&'));
    Text out;
    for (std::size_t j = 0; j < pairs.size(); ++j) {
        const auto kv = SplitText(View(pairs[j]), CharT('='));
        if (kv.empty()) {
            return NoResult::EmptyArgument;
        }
        if (kv.size() < 2) {
            return NoResult::ArgumentWithoutEquals;
        }
        // The order of these passes shows in the result, because a removal can join units into a
        // later match: "%5]D" loses its ']' and becomes "%5D", which the last pass then removes.
        Text key = ReplaceAll(View(kv[0]), View(open), View(dash));
        key = ReplaceAll(View(key), View(openEscaped), View(dash));
        key = ReplaceAll(View(key), View(close), View(nothing));
        key = ReplaceAll(View(key), View(closeEscaped), View(nothing));
        // Only the piece up to a second '=' is used: "a=b=c" gives "a/b".
        const Text value = ReplaceAll(View(kv[1]), View(space), View(plus));
        out += key;
        out += CharT('/');
        out += value;
        if (j + 1 != pairs.size()) {
            out += CharT('/');
        }
    }
    // Runs over the joined text, so it covers keys and values alike and sees what the key passes
    // joined: "%2%5DF" has become "%2F" by now.
    out = ReplaceAll(View(out), View(slashEscaped), View(slashSpelled));
    out = ReplaceAll(View(out), View(ampEscaped), View(ampSpelled));
    return Text(addressPart) + CharT('/') + CharT('/') + out;
}

/// Both stages as the window's click runs them: stage 2 only in path form.
template <typename CharT>
Result<std::basic_string<CharT>> Convert(std::basic_string_view<CharT> input, Mode mode)
{
    using View = std::basic_string_view<CharT>;
    const auto trimmed = Trim(input);
    if (!trimmed) {
        return trimmed.error();
    }
    if (mode == Mode::TrimOnly) {
        return trimmed.value().address();
    }
    // Arguments that trimming accepts can still fail here: "p?b" is a result in trim-only mode,
    // but has no '=' for path form.
    return Rewrite(View(trimmed.value().address()), View(trimmed.value().addressPart()));
}

} // namespace morvane::step_by_step
