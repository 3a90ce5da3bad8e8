// The plain text helpers the rules are stated in, and EncodeBrackets.
#include "patterns.h"

#include <morvane/conversion.h>

namespace morvane {
namespace {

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
Text<CharT> EncodeBracketsImpl(View<CharT> text)
{
    Text<CharT> out;
    out.reserve(text.size());
    for (const CharT unit : text) {
        if (unit == CharT('[')) {
            out.append(ViewOf(Patterns<CharT>::kOpenBracketEscape));
        } else if (unit == CharT(']')) {
            out.append(ViewOf(Patterns<CharT>::kCloseBracketEscape));
        } else {
            out.push_back(unit);
        }
    }
    return out;
}

} // namespace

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

std::string EncodeBrackets(std::string_view text)
{
    return EncodeBracketsImpl(text);
}
std::u16string EncodeBrackets(std::u16string_view text)
{
    return EncodeBracketsImpl(text);
}

} // namespace morvane
