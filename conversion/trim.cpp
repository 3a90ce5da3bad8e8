// The first stage: drops every argument whose last character is "=".
#include "internal.h"
#include "query.h"
#include "trim_runs.h"

#include <morvane/conversion.h>

#include <cstring>

namespace morvane {

template <typename CharT>
Result<std::size_t> TrimInto(const scan::Kernel& kernel, View<CharT> input, CharT* out)
{
    scan::Scanner<CharT> text(kernel, input);
    std::size_t question = 0;
    if (const auto none = query::FindQuery(text, query::Reading::Input, question)) {
        return *none;
    }
    query::Walker<CharT> walker(text, question, query::Reading::Input);
    query::Argument first;
    walker.Next(first);

    // The first argument starts right behind the "?", so the address part and
    // what survives of it are one copy.
    const std::size_t kept = first.survives ? first.stop : question + 1;
    std::memcpy(out, input.data(), kept * sizeof(CharT));
    CharT* at = out + kept;
    bool anySurvivor = first.survives;
    if (first.end < input.size()) {
        at = scan::TrimLater(kernel, input.data(), first.end, input.size(), at, anySurvivor);
    }
    if (!anySurvivor) {
        return query::NothingSurvives(text, question, query::Reading::Input);
    }
    return static_cast<std::size_t>(at - out);
}

template Result<std::size_t> TrimInto(const scan::Kernel&, View<char>, char*);
template Result<std::size_t> TrimInto(const scan::Kernel&, View<char16_t>, char16_t*);

template <typename CharT>
Result<std::size_t> AppendTrimmed(const scan::Kernel& kernel, View<CharT> input, Text<CharT>& trimmed)
{
    // Written straight into the string, made long enough once and cut back:
    // filling the room with zeros first costs less than writing the result
    // through a block and copying it again.
    const std::size_t start = trimmed.size();
    trimmed.resize(start + ConvertedBound(input.size(), Mode::TrimOnly));
    const auto written = TrimInto(kernel, input, trimmed.data() + start);
    trimmed.resize(start + written.value_or(0));
    return written;
}

template Result<std::size_t> AppendTrimmed(const scan::Kernel&, View<char>, Text<char>&);
template Result<std::size_t> AppendTrimmed(const scan::Kernel&, View<char16_t>, Text<char16_t>&);

namespace {

template <typename CharT>
Result<Trimmed<CharT>> TrimImpl(View<CharT> input)
{
    Text<CharT> trimmed;
    const auto appended = AppendTrimmed(scan::Active(), input, trimmed);
    if (!appended) {
        return appended.error();
    }
    // The address part is all in front of the first "?", which the trimmed address keeps.
    const std::size_t question = trimmed.find(CharT('?'));
    return Trimmed<CharT>{std::move(trimmed), question};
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
