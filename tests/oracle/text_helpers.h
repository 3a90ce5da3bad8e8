// The plain text helpers the rules are stated in, which only the
// step-by-step form of the rules and the tests use.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace morvane::step_by_step {

/// The pieces between delimiters; the empty text has none: SplitText("a&&b", '&') -> {"a", "", "b"}.
template <typename CharT>
std::vector<std::basic_string<CharT>> SplitText(std::basic_string_view<CharT> text, CharT delimiter)
{
    std::vector<std::basic_string<CharT>> pieces;
    if (text.empty()) {
        return pieces;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t hit = text.find(delimiter, start);
        if (hit == std::basic_string_view<CharT>::npos) {
            pieces.emplace_back(text.substr(start));
            return pieces;
        }
        pieces.emplace_back(text.substr(start, hit - start));
        start = hit + 1;
    }
}

/// Replaces left to right, never rescanning inserted text: ReplaceAll("aaa", "aa", "b") -> "ba".
template <typename CharT>
std::basic_string<CharT> ReplaceAll(std::basic_string_view<CharT> text, std::basic_string_view<CharT> find,
                                    std::basic_string_view<CharT> replacement)
{
    constexpr auto kNone = std::basic_string_view<CharT>::npos;
    std::basic_string<CharT> out;
    out.reserve(text.size());
    // An empty find text would match everywhere without advancing.
    std::size_t copied = 0;
    for (std::size_t hit = find.empty() ? kNone : text.find(find); hit != kNone;
         hit = text.find(find, copied)) {
        out.append(text.substr(copied, hit - copied));
        out.append(replacement);
        copied = hit + find.size();
    }
    out.append(text.substr(copied));
    return out;
}

} // namespace morvane::step_by_step
