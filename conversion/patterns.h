// The ASCII texts the rules match and write, spelled in any code unit.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace morvane {

template <typename CharT>
using View = std::basic_string_view<CharT>;
template <typename CharT>
using Text = std::basic_string<CharT>;

inline constexpr std::size_t npos = std::string_view::npos;

/// The same ASCII text in code unit CharT: Ascii<char16_t>("%5B") -> {u'%', u'5', u'B'}.
template <typename CharT, std::size_t N>
constexpr std::array<CharT, N - 1> Ascii(const char (&text)[N])
{
    std::array<CharT, N - 1> units{};
    for (std::size_t i = 0; i + 1 < N; ++i) {
        units[i] = static_cast<CharT>(text[i]);
    }
    return units;
}

/// A view of a spelled text: ViewOf(Ascii<char>("%5B")) -> "%5B".
template <typename CharT, std::size_t N>
constexpr View<CharT> ViewOf(const std::array<CharT, N>& units)
{
    return View<CharT>(units.data(), N);
}

template <typename CharT>
struct Patterns {
    // Escapes that the path form spells out so that they survive being read as a path.
    static constexpr auto kSlashEscapeSpelledOut = Ascii<CharT>("-percent-2F");     // for "%2F"
    static constexpr auto kAmpersandEscapeSpelledOut = Ascii<CharT>("-percent-26"); // for "%26"
    // What EncodeBrackets writes for "[" and "]".
    static constexpr auto kOpenBracketEscape = Ascii<CharT>("%5B");
    static constexpr auto kCloseBracketEscape = Ascii<CharT>("%5D");
};

/// True when "%", `second`, `third` stand at `i`: IsEscapeAt("a%2F", 1, '2', 'F') -> true.
template <typename CharT>
constexpr bool IsEscapeAt(View<CharT> text, std::size_t i, char second, char third)
{
    return i + 2 < text.size() && text[i] == CharT('%') && text[i + 1] == CharT(second) &&
           text[i + 2] == CharT(third);
}

} // namespace morvane
