// EncodeBrackets, the operation the window's design holds beside the conversion.
#include "rules/rule_table.h"

#include <morvane/conversion.h>

namespace morvane {
namespace {

// One pass that never reads its own output, so nothing it writes is escaped again. Every unit but
// the two brackets, "%" included, is copied as it stands, and an empty text gives an empty one.
template <typename CharT>
Text<CharT> EncodeBracketsImpl(View<CharT> text)
{
    static constexpr auto kOpen = Ascii<CharT, rules::kOpenBracketEscape.size()>(rules::kOpenBracketEscape);
    static constexpr auto kClose =
        Ascii<CharT, rules::kCloseBracketEscape.size()>(rules::kCloseBracketEscape);
    Text<CharT> out;
    // Enough for a text without brackets; where the escapes need more room, the string grows as
    // they are appended.
    out.reserve(text.size());
    for (const CharT unit : text) {
        if (unit == CharT(rules::kOpenBracket)) {
            out.append(kOpen.begin(), kOpen.end());
        } else if (unit == CharT(rules::kCloseBracket)) {
            out.append(kClose.begin(), kClose.end());
        } else {
            out.push_back(unit);
        }
    }
    return out;
}

} // namespace

std::string EncodeBrackets(std::string_view text)
{
    return EncodeBracketsImpl(text);
}
std::u16string EncodeBrackets(std::u16string_view text)
{
    return EncodeBracketsImpl(text);
}

} // namespace morvane
