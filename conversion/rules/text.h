// The text types every layer of the core works on, in either code unit.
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

/// The same ASCII text in code unit CharT: Ascii<char16_t, 3>("%5B") -> {u'%', u'5', u'B'}.
template <typename CharT, std::size_t N>
constexpr std::array<CharT, N> Ascii(std::string_view text)
{
    std::array<CharT, N> units{};
    for (std::size_t i = 0; i < N; ++i) {
        units[i] = static_cast<CharT>(text[i]);
    }
    return units;
}

} // namespace morvane
