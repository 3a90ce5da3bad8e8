// Both stages in the order the window runs them.
#include "patterns.h"

#include <morvane/conversion.h>

namespace morvane {
namespace {

template <typename CharT>
Result<Text<CharT>> AfterTrimming(Result<Trimmed<CharT>> trimmed, Mode mode)
{
    if (!trimmed) {
        return trimmed.reason();
    }
    if (mode == Mode::TrimOnly) {
        return std::move(trimmed).value().trimmed;
    }
    return RewriteToPathForm(trimmed.value());
}

template <typename CharT>
Result<Text<CharT>> ConsumeAndConvert(Text<CharT>&& input, Mode mode)
{
    auto trimmed = TrimEmptyArguments(View<CharT>(input));
    // The input goes before the path is built: a huge input then needs about
    // twice its size, not three times.
    Text<CharT>().swap(input);
    return AfterTrimming(std::move(trimmed), mode);
}

} // namespace

Result<std::string> Convert(std::string_view input, Mode mode)
{
    return AfterTrimming(TrimEmptyArguments(input), mode);
}
Result<std::u16string> Convert(std::u16string_view input, Mode mode)
{
    return AfterTrimming(TrimEmptyArguments(input), mode);
}
Result<std::string> ConvertConsuming(std::string&& input, Mode mode)
{
    return ConsumeAndConvert(std::move(input), mode);
}
Result<std::u16string> ConvertConsuming(std::u16string&& input, Mode mode)
{
    return ConsumeAndConvert(std::move(input), mode);
}

} // namespace morvane
