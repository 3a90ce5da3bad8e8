// EncodeBrackets, the operation the window's design holds beside the conversion.
#include "patterns.h"

#include <morvane/conversion.h>

namespace morvane {
namespace {

// Goes over the text once, unit by unit, and replaces only the two brackets; an empty text gives
// an empty one.
template <typename CharT>
Text<CharT> EncodeBracketsImpl(View<CharT> text)
{
    Text<CharT> out;
    // Enough when no bracket occurs; longer escapes make the string grow.
    out.reserve(text.size());
    for (const CharT unit : text) {
        if (unit == CharT('[')) {
            out.append(ViewOf(Patterns<CharT>::kOpenBracketEscape));
        } else if (unit == CharT(']')) {
            out.append(ViewOf(Patterns<CharT>::kCloseBracketEscape));
        } else {
            // Units of multi-unit UTF-8 or UTF-16 characters never equal a bracket, so they stay
            // whole.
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
