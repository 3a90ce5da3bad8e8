// The first stage: drops every argument whose last character is "=".
#include "walk.h"

#include <morvane/conversion.h>

#include <algorithm>

namespace morvane {

template <typename CharT>
Trimmed<CharT>::Trimmed(std::basic_string<CharT> address)
    : address_(std::move(address)),
      addressLength_(std::min(address_.find(CharT(rules::kQuestion)), address_.size()))
{
}
template class Trimmed<char>;
template class Trimmed<char16_t>;

namespace {

template <typename CharT>
Result<Trimmed<CharT>> TrimImpl(View<CharT> input)
{
    Text<CharT> trimmed;
    query::Unobserved none;
    const auto appended = walk::AppendTrimmed(scan::Active(), input, trimmed, none);
    if (!appended) {
        return appended.error();
    }
    // The address part is all in front of the first "?", which the trimmed address keeps.
    return Trimmed<CharT>(std::move(trimmed));
}

} // namespace

Result<Trimmed<char>> TrimEmptyArguments(std::string_view input)
{
    return TrimImpl(input);
}
Result<Trimmed<char16_t>> TrimEmptyArguments(std::u16string_view input)
{
    return TrimImpl(input);
}

} // namespace morvane
