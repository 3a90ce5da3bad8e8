// Morvane's conversion core: trims empty query arguments from an address and
// rewrites the query into path form. Standard library only.
//
// Every function is generic over the code unit: char16_t for UTF-16 text (the
// window's), char for bytes (the command line's). All delimiters and patterns
// are ASCII and no multi-byte UTF-8 sequence contains an ASCII byte, so the
// byte form of a result is exactly the UTF-8 form of the UTF-16 result, and
// bytes that are not valid UTF-8 pass through untouched.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace morvane {

/// Why a conversion has no result: TrimEmptyArguments(u"page?a=") -> NothingSurvives.
enum class NoResult {
    EmptyInput,            // the input text is empty
    NoQuestionMark,        // no "?" in front of the first "&" (or the end)
    NothingSurvives,       // every argument ends in "="
    ArgumentWithoutEquals, // path form needs "key=value", got "flag"
    EmptyArgument,         // path form met an empty argument, as in "&&"
};

/// Every reason, in declaration order: kEveryNoResult[0] -> NoResult::EmptyInput.
inline constexpr NoResult kEveryNoResult[] = {NoResult::EmptyInput, NoResult::NoQuestionMark,
                                              NoResult::NothingSurvives, NoResult::ArgumentWithoutEquals,
                                              NoResult::EmptyArgument};

/// A value, or the reason there is none: Result<int>{NoResult::EmptyInput}.has_value() -> false.
template <typename T>
class [[nodiscard]] Result {
public:
    // Implicit, so that a function returns either a value or a reason as it is.
    // cppcheck-suppress noExplicitConstructor
    Result(T value) : state_(std::move(value)) {}
    // cppcheck-suppress noExplicitConstructor
    Result(NoResult reason) : state_(reason) {}

    [[nodiscard]] bool has_value() const { return state_.index() == 0; }
    explicit operator bool() const { return has_value(); }
    /// Only when has_value().
    [[nodiscard]] const T& value() const& { return std::get<0>(state_); }
    [[nodiscard]] T&& value() && { return std::get<0>(std::move(state_)); }
    /// Only when !has_value().
    [[nodiscard]] NoResult reason() const { return std::get<1>(state_); }

private:
    std::variant<T, NoResult> state_;
};

/// The first stage's result: the trimmed address, which starts with the address part and "?".
template <typename CharT>
struct Trimmed {
    std::basic_string<CharT> trimmed; // the address part, "?", the surviving arguments
    std::size_t addressLength = 0;    // of the address part; trimmed[addressLength] is its "?"

    /// The text in front of the first "?": {"page?a=1", 4}.addressPart() -> "page".
    [[nodiscard]] std::basic_string_view<CharT> addressPart() const
    {
        return std::basic_string_view<CharT>(trimmed).substr(0, addressLength);
    }
    bool operator==(const Trimmed&) const = default;
};

/// What the second stage does: TrimOnly stops after trimming, PathForm is New Mode.
enum class Mode { TrimOnly, PathForm };

// Each operation comes in one overload per code unit, sharing one
// implementation.

/// Both stages, as the window runs them: Convert("page?a=1&b=", Mode::PathForm) -> "page//a/1".
[[nodiscard]] Result<std::string> Convert(std::string_view input, Mode mode);
[[nodiscard]] Result<std::u16string> Convert(std::u16string_view input, Mode mode);
/// Appends the conversion to `out`, which the caller reuses; returns how many units it appended, or why there
/// is no result, leaving `out` as it was: AppendConverted("page?a=1&b=", Mode::PathForm, out) -> 9, out ==
/// "...page//a/1".
[[nodiscard]] Result<std::size_t> AppendConverted(std::string_view input, Mode mode, std::string& out);
[[nodiscard]] Result<std::size_t> AppendConverted(std::u16string_view input, Mode mode, std::u16string& out);
/// The same as Convert, freeing the input once it is converted, for huge inputs:
/// ConvertConsuming(std::move(text), mode).
[[nodiscard]] Result<std::string> ConvertConsuming(std::string&& input, Mode mode);
[[nodiscard]] Result<std::u16string> ConvertConsuming(std::u16string&& input, Mode mode);

/// Drops every argument ending in "=": "page?a=1&b=&c=3" -> {"page?a=1&c=3", "page"}.
[[nodiscard]] Result<Trimmed<char>> TrimEmptyArguments(std::string_view input);
[[nodiscard]] Result<Trimmed<char16_t>> TrimEmptyArguments(std::u16string_view input);

/// Rewrites a trimmed address into a path: {"page?a=1&c=x%20y", 4} -> "page//a/1/c/x+y".
[[nodiscard]] Result<std::string> RewriteToPathForm(const Trimmed<char>& trimmed);
[[nodiscard]] Result<std::u16string> RewriteToPathForm(const Trimmed<char16_t>& trimmed);
/// The same for any text and address part: ("page?a=1&c=x%20y", "page") -> "page//a/1/c/x+y".
[[nodiscard]] Result<std::string> RewriteToPathForm(std::string_view trimmed, std::string_view addressPart);
[[nodiscard]] Result<std::u16string> RewriteToPathForm(std::u16string_view trimmed,
                                                       std::u16string_view addressPart);

/// The pieces between delimiters; the empty text has none: SplitText("a&&b", '&') -> {"a", "", "b"}.
[[nodiscard]] std::vector<std::string> SplitText(std::string_view text, char delimiter);
[[nodiscard]] std::vector<std::u16string> SplitText(std::u16string_view text, char16_t delimiter);

/// Replaces left to right, never rescanning inserted text: ReplaceAll("aaa", "aa", "b") -> "ba".
[[nodiscard]] std::string ReplaceAll(std::string_view text, std::string_view find,
                                     std::string_view replacement);
[[nodiscard]] std::u16string ReplaceAll(std::u16string_view text, std::u16string_view find,
                                        std::u16string_view replacement);

/// Escapes square brackets: "f[x]" -> "f%5Bx%5D".
[[nodiscard]] std::string EncodeBrackets(std::string_view text);
[[nodiscard]] std::u16string EncodeBrackets(std::u16string_view text);

// What the user reads.

/// A sentence for the user, the same in every front end: EmptyInput -> "There is no address to convert.".
[[nodiscard]] std::string_view Describe(NoResult reason);

/// Something about an input that the rules take literally and a user may not expect.
enum class InputNote {
    None,
    SeveralLines,    // a line break with text after it: all lines are one address
    EndsInLineBreak, // the last argument ends in the line break, not in "="
    EndsInSpace,     // the last argument ends in a space or a tab
};

/// Every note worth a word, in declaration order: kEveryInputNote[0] -> InputNote::SeveralLines.
inline constexpr InputNote kEveryInputNote[] = {InputNote::SeveralLines, InputNote::EndsInLineBreak,
                                                InputNote::EndsInSpace};

/// The note on an input: "p?a=1\n" -> EndsInLineBreak, "p?a=1\nq" -> SeveralLines, "p?a=1" -> None.
[[nodiscard]] InputNote NoteOn(std::string_view input);
[[nodiscard]] InputNote NoteOn(std::u16string_view input);

/// One short sentence for a note; None has none: EndsInSpace -> "The space at the end counts as ...".
[[nodiscard]] std::string_view Describe(InputNote note);

} // namespace morvane
