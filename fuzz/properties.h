// What every conversion must satisfy, whatever its input; shared by the
// fuzz targets. A broken property aborts, which the fuzzer reports with the
// input that broke it.
#pragma once

#include "step_by_step.h"
#include <morvane/conversion.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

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

/// The appending form, behind text that must stay as it is, gives what `expected` says: the result after
/// the prefix, or the same reason and the prefix alone.
template <typename CharT>
void CheckAppended(std::basic_string_view<CharT> input, Mode mode,
                   const Result<std::basic_string<CharT>>& expected)
{
    // A string reused from one input to the next, as a caller converting many addresses keeps it.
    static std::basic_string<CharT> out;
    if (out.size() > 4096) {
        out.clear();
    }
    out.push_back(CharT('#'));
    const std::basic_string<CharT> before = out;
    const auto appended = AppendConverted(input, mode, out);
    Require(appended.has_value() == expected.has_value(), "the appending form agrees on a result");
    Require(std::basic_string_view<CharT>(out).substr(0, before.size()) == before,
            "the appending form leaves what was there");
    if (appended) {
        Require(out.substr(before.size()) == expected.value() && appended.value() == expected.value().size(),
                "the appending form appends the result");
    } else {
        Require(appended.reason() == expected.reason() && out == before,
                "the appending form gives the reason and leaves the string as it was");
    }
    // Into memory of exactly the bound, so that AddressSanitizer sees any
    // write beyond it.
    std::vector<CharT> into(ConvertedBound(input.size(), mode));
    const auto written = ConvertInto(input, mode, into.data());
    Require(written.has_value() == expected.has_value(), "the form into memory agrees on a result");
    if (written) {
        Require(std::basic_string_view<CharT>(into.data(), written.value()) == expected.value(),
                "the form into memory writes the result");
    } else {
        Require(written.reason() == expected.reason(), "the form into memory gives the reason");
    }
}

/// What the user is told about `input`: every place lies inside it, a failing argument is what its
/// reason says, and the count of kept arguments is the trimmed address's.
template <typename CharT>
void CheckReport(std::basic_string_view<CharT> input)
{
    using View = std::basic_string_view<CharT>;
    auto inside = [&](const Where& where) {
        return where.offset <= input.size() && where.length <= input.size() - where.offset;
    };
    for (const Mode mode : {Mode::TrimOnly, Mode::PathForm}) {
        const auto explained = Explain(input, mode);
        const Report& report = explained.report;
        for (const Note& note : report.notes) {
            Require(inside(note.where) && note.count >= 1, "a note points into the input");
            Require(!Describe(note, input).empty(), "a note has a sentence");
        }
        const auto converted = Convert(input, mode);
        Require(explained.result == converted, "the explained result is the converted one");
        if (!converted) {
            const Where& where = converted.error().where;
            Require(inside(where), "a failure points into the input");
            const View text = input.substr(where.offset, where.length);
            if (converted.reason() == NoResult::ArgumentWithoutEquals) {
                Require(where.argument >= 1 && !text.empty() && text.find(CharT('=')) == View::npos,
                        "the argument named for lacking \"=\" has none");
            } else if (converted.reason() == NoResult::EmptyArgument) {
                Require(where.argument >= 1 && text.empty(), "the argument named as empty is empty");
            }
            Require(!Describe(converted.error(), input).empty(), "a failure has a sentence");
        } else if (mode == Mode::TrimOnly) {
            const View trimmed = converted.value();
            const View query = trimmed.substr(trimmed.find(CharT('?')) + 1);
            const auto joins = static_cast<std::size_t>(std::count(query.begin(), query.end(), CharT('&')));
            Require(report.kept == joins + 1, "the report counts the arguments the trimmed address keeps");
        }
    }
}

/// Runs both stages over `input` and checks them; returns the path form, if any.
template <typename CharT>
Result<std::basic_string<CharT>> CheckBothStages(std::basic_string_view<CharT> input)
{
    using View = std::basic_string_view<CharT>;
    CheckReport(input);
    const auto trimmed = TrimEmptyArguments(input);
    const auto slowTrimmed = step_by_step::Trim(input);
    RequireSame(trimmed, slowTrimmed, "trimming agrees with the step-by-step form");
    if (!slowTrimmed) {
        CheckAppended(input, Mode::TrimOnly, Result<std::basic_string<CharT>>(slowTrimmed.reason()));
        CheckAppended(input, Mode::PathForm, Result<std::basic_string<CharT>>(slowTrimmed.reason()));
        return trimmed.reason();
    }
    const auto slowPath =
        step_by_step::Rewrite(View(slowTrimmed.value().address()), View(slowTrimmed.value().addressPart()));
    CheckAppended(input, Mode::TrimOnly, Result<std::basic_string<CharT>>(slowTrimmed.value().address()));
    CheckAppended(input, Mode::PathForm, slowPath);
    const View text = trimmed.value().address();
    const View addressPart = trimmed.value().addressPart();
    Require(text.substr(0, addressPart.size()) == addressPart && text.size() > addressPart.size() &&
                text[addressPart.size()] == CharT('?'),
            "a trimmed address starts with the address part and a \"?\"");
    // The arguments after the "?" are the survivors, joined by "&".
    for (const auto& argument : step_by_step::SplitText(text.substr(addressPart.size() + 1), CharT('&'))) {
        Require(argument.empty() || argument.back() != CharT('='), "no surviving argument ends in \"=\"");
    }

    auto path = RewriteToPathForm(trimmed.value());
    RequireSame(path, slowPath, "path form agrees with the step-by-step form");
    RequireSame(RewriteToPathForm(text, addressPart), path, "both forms of the path-form call agree");
    RequireSame(Convert(input, Mode::PathForm), path, "Convert runs both stages");
    RequireSame(ConvertConsuming(std::basic_string<CharT>(input), Mode::TrimOnly),
                Result<std::basic_string<CharT>>(trimmed.value().address()), "Convert stops after trimming");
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
