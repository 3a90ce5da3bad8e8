// What every conversion must satisfy, whatever its input; shared by the
// fuzz targets. A broken property aborts, which the fuzzer reports with the
// input that broke it.
#pragma once

#include "step_by_step.h"
#include <morvane/conversion.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace morvane::fuzz {

using step_by_step::DecodeUtf8;

[[noreturn]] inline void Broken(const char* property)
{
    std::fprintf(stderr, "property broken: %s\n", property);
    std::abort();
}

inline void Require(bool holds, const char* property)
{
    if (!holds) {
        Broken(property);
    }
}

/// The UTF-16 form of the same text, for comparing results: DecodeUtf8 applied to a known-valid text.
inline std::u16string AsUtf16(const std::string& valid)
{
    auto decoded = DecodeUtf8(valid);
    Require(decoded.has_value(), "a result of valid UTF-8 is valid UTF-8");
    return *decoded;
}

template <typename T>
void RequireSame(const Result<T>& fast, const Result<T>& slow, const char* property)
{
    Require(fast.has_value() == slow.has_value(), property);
    if (fast) {
        Require(fast.value() == slow.value(), property);
    } else {
        Require(fast.reason() == slow.reason(), property);
    }
}

/// Runs both stages over `input` and checks them; returns the path form, if any.
template <typename CharT>
Result<std::basic_string<CharT>> CheckBothStages(std::basic_string_view<CharT> input)
{
    using View = std::basic_string_view<CharT>;
    const auto trimmed = TrimEmptyArguments(input);
    RequireSame(trimmed, step_by_step::Trim(input), "trimming agrees with the step-by-step form");
    if (!trimmed) {
        return trimmed.reason();
    }
    const View text = trimmed.value().trimmed;
    const View addressPart = trimmed.value().addressPart();
    Require(text.substr(0, addressPart.size()) == addressPart && text.size() > addressPart.size() &&
                text[addressPart.size()] == CharT('?'),
            "a trimmed address starts with the address part and a \"?\"");
    // The arguments after the "?" are the survivors, joined by "&".
    for (const auto& argument : SplitText(text.substr(addressPart.size() + 1), CharT('&'))) {
        Require(argument.empty() || argument.back() != CharT('='), "no surviving argument ends in \"=\"");
    }

    auto path = RewriteToPathForm(trimmed.value());
    RequireSame(path, step_by_step::Rewrite(text, addressPart),
                "path form agrees with the step-by-step form");
    RequireSame(RewriteToPathForm(text, addressPart), path, "both forms of the path-form call agree");
    RequireSame(Convert(input, Mode::PathForm), path, "Convert runs both stages");
    RequireSame(ConvertConsuming(std::basic_string<CharT>(input), Mode::TrimOnly),
                Result<std::basic_string<CharT>>(trimmed.value().trimmed), "Convert stops after trimming");
    if (path) {
        const View result = path.value();
        Require(result.substr(0, addressPart.size()) == addressPart &&
                    result.substr(addressPart.size(), 2) == View(std::basic_string<CharT>(2, CharT('/'))),
                "a path starts with the address part and \"//\"");
    }
    // Stage 2 on its own takes any text, not only trimmed addresses.
    RequireSame(RewriteToPathForm(input, addressPart), step_by_step::Rewrite(input, addressPart),
                "path form of any text agrees with the step-by-step form");
    return path;
}

} // namespace morvane::fuzz
