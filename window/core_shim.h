// TEMPORARY, delete when merging: a stand-in for the core's Convert / NoteOn API until it lands
// in conversion/. It declares exactly what the core will, built on the functions the core has
// today, so that the window builds against the final API. Remove this file and its include in
// form1.h once <morvane/conversion.h> provides these.
#pragma once

#include "conversion.h"

#include <string>
#include <string_view>
#include <utility>

namespace morvane {

enum class Mode { TrimOnly, PathForm }; // PathForm is New Mode

namespace shim_detail {
template <typename CharT>
Result<std::basic_string<CharT>> ConvertImpl(std::basic_string_view<CharT> input, Mode mode)
{
    auto stage1 = TrimEmptyArguments(input);
    if (!stage1) {
        return stage1.reason();
    }
    if (mode == Mode::TrimOnly) {
        return std::move(stage1).value().trimmed;
    }
    return RewriteToPathForm(stage1.value().trimmed, stage1.value().addressPart());
}

template <typename CharT>
bool IsLineBreak(CharT c)
{
    if constexpr (sizeof(CharT) == 2) {
        if (c == CharT(0x2028) || c == CharT(0x2029)) {
            return true;
        }
    }
    return c == CharT('\n') || c == CharT('\r');
}
} // namespace shim_detail

/// Both stages as the window runs them: Convert("page?a=1&b=", Mode::PathForm) -> "page//a/1".
[[nodiscard]] inline Result<std::string> Convert(std::string_view input, Mode mode)
{
    return shim_detail::ConvertImpl(input, mode);
}
[[nodiscard]] inline Result<std::u16string> Convert(std::u16string_view input, Mode mode)
{
    return shim_detail::ConvertImpl(input, mode);
}
/// The same, freeing the input once it is trimmed (for huge inputs): Convert(std::move(text), mode).
[[nodiscard]] inline Result<std::string> Convert(std::string&& input, Mode mode)
{
    const std::string text = std::move(input);
    return shim_detail::ConvertImpl(std::string_view(text), mode);
}
[[nodiscard]] inline Result<std::u16string> Convert(std::u16string&& input, Mode mode)
{
    const std::u16string text = std::move(input);
    return shim_detail::ConvertImpl(std::u16string_view(text), mode);
}

/// Every reason, in declaration order, for tests and front ends.
inline constexpr NoResult kEveryNoResult[] = {NoResult::EmptyInput, NoResult::NoQuestionMark,
                                              NoResult::NothingSurvives, NoResult::ArgumentWithoutEquals,
                                              NoResult::EmptyArgument};

/// What is worth a word about an input, whatever its result.
enum class InputNote { None, SeveralLines, EndsInLineBreak, EndsInSpace };

namespace shim_detail {
template <typename CharT>
InputNote NoteOnImpl(std::basic_string_view<CharT> input)
{
    bool afterBreak = false;
    for (const CharT c : input) {
        if (IsLineBreak(c)) {
            afterBreak = true;
        } else if (afterBreak) {
            return InputNote::SeveralLines;
        }
    }
    if (input.empty()) {
        return InputNote::None;
    }
    if (IsLineBreak(input.back())) {
        return InputNote::EndsInLineBreak;
    }
    if (input.back() == CharT(' ') || input.back() == CharT('\t')) {
        return InputNote::EndsInSpace;
    }
    return InputNote::None;
}
} // namespace shim_detail

/// NoteOn("p?a=1\n") -> EndsInLineBreak; NoteOn("p?a=1\nq?b=2") -> SeveralLines; NoteOn("p?a=1") -> None.
[[nodiscard]] inline InputNote NoteOn(std::string_view input)
{
    return shim_detail::NoteOnImpl(input);
}
[[nodiscard]] inline InputNote NoteOn(std::u16string_view input)
{
    return shim_detail::NoteOnImpl(input);
}

/// One short sentence for the status line / stderr; None -> "".
[[nodiscard]] inline std::string_view Describe(InputNote note)
{
    switch (note) {
    case InputNote::None:
        return "";
    case InputNote::SeveralLines:
        return "The input has several lines; they count as one address.";
    case InputNote::EndsInLineBreak:
        return "The line break at the end counts as part of the last argument.";
    case InputNote::EndsInSpace:
        return "The space at the end counts as part of the last argument.";
    }
    return "";
}

inline constexpr InputNote kEveryInputNote[] = {InputNote::SeveralLines, InputNote::EndsInLineBreak,
                                                InputNote::EndsInSpace};

} // namespace morvane
