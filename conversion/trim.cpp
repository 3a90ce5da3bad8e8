// The first stage: drops every argument whose last character is "=".
#include "internal.h"
#include "query.h"
#include "writer.h"

#include <morvane/conversion.h>

namespace morvane {

template <typename CharT>
Result<std::size_t> AppendTrimmed(const scan::Kernel& kernel, View<CharT> input, Text<CharT>& trimmed)
{
    scan::Scanner<CharT> text(kernel, input);
    std::size_t question = 0;
    if (const auto none = query::FindQuery(text, query::Reading::Input, question)) {
        return *none;
    }
    query::Walker<CharT> walker(text, question, query::Reading::Input);
    query::Argument first;
    walker.Next(first);

    Writer<CharT> to(trimmed, input.size());
    to.PutRun(text, 0, question + 1);
    bool anySurvivor = first.survives;
    if (first.survives) {
        to.PutRun(text, first.start, first.stop);
    }
    if (first.end < input.size()) {
        // The later arguments stand in the input just as the survivors are
        // joined, each behind its "&", so what is left between two dropped
        // ones is copied as one run; the first run loses its "&" when
        // nothing came before it.
        std::size_t runStart = first.end;
        auto keep = [&](std::size_t runEnd) {
            if (runEnd > runStart) {
                to.PutRun(text, anySurvivor ? runStart : runStart + 1, runEnd);
                anySurvivor = true;
            }
        };
        query::ForEachDropped(text, first.end + 1, [&](std::size_t leading, std::size_t end) {
            keep(leading);
            runStart = end;
        });
        keep(input.size());
    }
    if (!anySurvivor) {
        to.Abandon();
        return NoResult::NothingSurvives;
    }
    return to.Finish();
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
