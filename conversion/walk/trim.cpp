// The first stage: drops every argument whose last character is "=".
#include "walk/walk.h"

#include <morvane/conversion.h>

#include <algorithm>

namespace morvane {

// The length is read from the member, as the parameter is already moved from, so address_ has to
// be declared before addressLength_. Without a "?" find gives npos, the largest size, and the
// minimum is the whole text: "p?a=1" -> 1, "path" -> 4.
template <typename CharT>
Trimmed<CharT>::Trimmed(std::basic_string<CharT> address)
    : address_(std::move(address)),
      addressLength_(std::min(address_.find(CharT(rules::kQuestion)), address_.size()))
{
}
template class Trimmed<char>;
template class Trimmed<char16_t>;

template <typename CharT>
Result<std::size_t> walk::TrimInto(const scan::Kernel& kernel, View<CharT> input, CharT* out)
{
    return Dispatched(kernel, [&kernel, input, out]() MORVANE_WALK_BODY {
        query::Unobserved none;
        // The fourth argument selects the overload that takes an observer; without it this
        // function would call itself.
        return TrimInto(kernel, input, out, none);
    });
}
template Result<std::size_t> walk::TrimInto(const scan::Kernel&, View<char>, char*);
template Result<std::size_t> walk::TrimInto(const scan::Kernel&, View<char16_t>, char16_t*);

template <typename CharT>
Result<std::size_t> walk::AppendTrimmed(const scan::Kernel& kernel, View<CharT> input, Text<CharT>& trimmed)
{
    // The string goes by reference because it is grown in place: what it held stays in front, and
    // a failure cuts it back to that length.
    return Dispatched(kernel, [&kernel, input, &trimmed]() MORVANE_WALK_BODY {
        query::Unobserved none;
        return AppendTrimmed(kernel, input, trimmed, none);
    });
}
template Result<std::size_t> walk::AppendTrimmed(const scan::Kernel&, View<char>, Text<char>&);
template Result<std::size_t> walk::AppendTrimmed(const scan::Kernel&, View<char16_t>, Text<char16_t>&);

namespace {

template <typename CharT>
Result<Trimmed<CharT>> TrimImpl(View<CharT> input)
{
    Text<CharT> trimmed;
    // Appended to an empty text, so the count on success is just its size and goes unused.
    const auto appended = walk::AppendTrimmed(scan::Active(), input, trimmed);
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
