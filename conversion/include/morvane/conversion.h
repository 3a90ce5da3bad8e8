// Morvane's conversion core: trims empty query arguments from an address and
// rewrites the query into path form. Standard library only.
//
// Every function is generic over the code unit: char16_t for UTF-16 text (the
// window's), char for bytes (the command line's). All delimiters and patterns
// are ASCII and no multi-byte UTF-8 sequence contains an ASCII byte, so the
// byte form of a result is exactly the UTF-8 form of the UTF-16 result, and
// bytes that are not valid UTF-8 pass through untouched.
#pragma once

// The interface is C++20 throughout (defaulted comparisons among others): an
// older standard gets this one line instead of errors from deep inside.
#if __cplusplus < 202002L
#error "<morvane/conversion.h> needs C++20 or later: compile with -std=c++20"
#else

#include <morvane/result.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morvane {

/// The first stage's result: the trimmed address, which starts with the address part and "?".
template <typename CharT>
class Trimmed {
public:
    /// Any text, whose address part is all in front of its first "?": Trimmed("page?a=1").addressPart() ->
    /// "page".
    explicit Trimmed(std::basic_string<CharT> address);

    /// The address part, "?", the surviving arguments: Trimmed("page?a=1").address() -> "page?a=1".
    [[nodiscard]] const std::basic_string<CharT>& address() const& { return address_; }
    [[nodiscard]] std::basic_string<CharT>&& address() && { return std::move(address_); }
    /// The text in front of the first "?", or all of it: Trimmed("page?a=1").addressPart() -> "page".
    [[nodiscard]] std::basic_string_view<CharT> addressPart() const
    {
        return std::basic_string_view<CharT>(address_).substr(0, addressLength_);
    }
    bool operator==(const Trimmed&) const = default;

private:
    std::basic_string<CharT> address_;
    std::size_t addressLength_;
};

extern template class Trimmed<char>;
extern template class Trimmed<char16_t>;

/// What the second stage does: TrimOnly stops after trimming, PathForm is New Mode.
enum class Mode { TrimOnly, PathForm };

/// Units past its end that a PaddedView's memory must be readable for the conversion to read it in place,
/// whatever they hold: PaddedView<char>(memory, 5).padded() -> true for a memory of 5 + kPaddingUnits bytes.
inline constexpr std::size_t kPaddingUnits = 128;

/// A text in memory that may be readable past its end, as the rest of a block of lines or a buffer made
/// larger is: what lies there is never read as text, and never changes the result. With kPaddingUnits of it,
/// the conversion loads whole blocks of units where the text ends instead of copying its tail:
/// PaddedView<char>("ab&c", 2).text() -> "ab".
template <typename CharT>
class PaddedView {
public:
    /// The first `units` of `memory` (all of it, if it is shorter), the rest of it readable past them:
    /// PaddedView<char>("ab&c", 2).memory() -> "ab&c".
    constexpr PaddedView(std::basic_string_view<CharT> memory, std::size_t units)
        : memory_(memory), size_(units < memory.size() ? units : memory.size())
    {
    }
    /// The text alone: PaddedView<char>("ab&c", 2).text() -> "ab".
    [[nodiscard]] constexpr std::basic_string_view<CharT> text() const { return memory_.substr(0, size_); }
    /// The text and what may be read past it: PaddedView<char>("ab&c", 2).memory() -> "ab&c".
    [[nodiscard]] constexpr std::basic_string_view<CharT> memory() const { return memory_; }
    /// Whether kPaddingUnits past the text are readable, so that it is read in place:
    /// PaddedView<char>("ab&c", 2).padded() -> false.
    [[nodiscard]] constexpr bool padded() const { return memory_.size() - size_ >= kPaddingUnits; }

private:
    std::basic_string_view<CharT> memory_;
    std::size_t size_;
};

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
/// Units ConvertInto may write behind its result as scratch, in either code unit: its copies move whole
/// blocks of units at a time.
inline constexpr std::size_t kScratchUnits = 64;
/// The most units ConvertInto writes for an input of `units` code units, kScratchUnits included:
/// ConvertedBound(8, Mode::TrimOnly) -> 72. Where that many cannot be counted in a size_t, SIZE_MAX, which no
/// memory holds.
[[nodiscard]] std::size_t ConvertedBound(std::size_t units, Mode mode);
/// Writes the conversion straight into `out`, which has room for ConvertedBound(input.size(), mode) units;
/// returns how many units the result is (what lies behind them is scratch), or why there is none:
/// ConvertInto("page?a=1&b=", Mode::PathForm, out) -> 9, out starts with "page//a/1".
[[nodiscard]] Result<std::size_t> ConvertInto(std::string_view input, Mode mode, char* out);
[[nodiscard]] Result<std::size_t> ConvertInto(std::u16string_view input, Mode mode, char16_t* out);
/// The same from a padded text, read in place where it is padded(); the same result as from its text():
/// ConvertInto(PaddedView<char>(block, 11), Mode::PathForm, out) -> 9 for a block starting "page?a=1&b=".
[[nodiscard]] Result<std::size_t> ConvertInto(PaddedView<char> input, Mode mode, char* out);
[[nodiscard]] Result<std::size_t> ConvertInto(PaddedView<char16_t> input, Mode mode, char16_t* out);
/// AppendConverted from a padded text, read in place where it is padded(): AppendConverted(PaddedView<char>(
/// block, 11), Mode::PathForm, out) -> 9, out == "...page//a/1" for a block starting "page?a=1&b=".
[[nodiscard]] Result<std::size_t> AppendConverted(PaddedView<char> input, Mode mode, std::string& out);
[[nodiscard]] Result<std::size_t> AppendConverted(PaddedView<char16_t> input, Mode mode, std::u16string& out);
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

/// Escapes square brackets: "f[x]" -> "f%5Bx%5D".
[[nodiscard]] std::string EncodeBrackets(std::string_view text);
[[nodiscard]] std::u16string EncodeBrackets(std::u16string_view text);

// What the user reads. A sentence quotes the input with every character that could hide or reorder the
// words around it shown as an escape: "\n", "\t", "\x1B" for ASCII controls, "\u202E" for C1 controls,
// bidirectional controls and the line and paragraph separators, and, in bytes, "\xFF" for each byte that
// is not part of UTF-8. In UTF-16 each quote is also isolated (U+2068 ... U+2069), so that a right-to-left
// quote cannot reorder the sentence around it.

/// A sentence for the user, the same in every front end: EmptyInput -> "There is no address to convert.".
[[nodiscard]] std::string_view Describe(NoResult reason);
/// The sentence that also names the argument: ({ArgumentWithoutEquals, {2, 6, 4}}, "p?a=1&flag") ->
/// "Argument 2 (\"flag\") has no \"=\", so it has no path form."
[[nodiscard]] std::string Describe(const Failure& failure, std::string_view input);
[[nodiscard]] std::u16string Describe(const Failure& failure, std::u16string_view input);

/// What the rules do with an input that a user may not expect; none of it changes the result. A line
/// ends at "\n" ("\r\n" is one break); in UTF-16, the text of a text box, also at U+2028 and U+2029,
/// which such a box shows as line breaks. A lone "\r" ends no line, as it ends none in a stream of lines.
enum class InputNote {
    SeveralLines,         // text after a line break: all lines are one address; `count` lines
    LineBreaksAtEnd,      // the last argument ends in `count` line breaks, not in "="
    SpacesAtStart,        // `count` spaces in front of the address belong to it
    TabsAtStart,          // the same for tabs
    SpacesAndTabsAtStart, // the same for both mixed
    SpacesAtEnd,          // the last argument ends in `count` spaces, not in "="
    TabsAtEnd,            // the same for tabs
    SpacesAndTabsAtEnd,   // the same for both mixed
    QueryInFragment,      // a "#" in front of the first "?": the query read lies inside the fragment
    FirstCutShort,        // a second "?" cuts the first argument short; what follows up to the "&" is lost
    QueryEndsEarly,       // path form: the "?" in a later argument ends the query there
    LostAfterEquals,      // path form: a value's text from a second "=" on is left out ("a=x=y" loses "=y")
    FragmentCarried,      // a "#" fragment is carried along inside an argument, as far as it survives
    FragmentKeepsEmpty,   // "b=#top": the fragment keeps an argument with an empty value
    FragmentDropped,      // "b=2#x=": the fragment ends in "=", so its whole argument is dropped
    ValueEndsInEquals,    // "t=YWJjZA==": dropped for its last "=", although its value is not empty
    LowerCaseEscape,      // path form: "%2f", "%5b", "%5d", "%26" or "%20" in lower case stays as it is
};

/// Every note, in declaration order: kEveryInputNote[0] -> InputNote::SeveralLines.
inline constexpr InputNote kEveryInputNote[] = {
    InputNote::SeveralLines,      InputNote::LineBreaksAtEnd,      InputNote::SpacesAtStart,
    InputNote::TabsAtStart,       InputNote::SpacesAndTabsAtStart, InputNote::SpacesAtEnd,
    InputNote::TabsAtEnd,         InputNote::SpacesAndTabsAtEnd,   InputNote::QueryInFragment,
    InputNote::FirstCutShort,     InputNote::QueryEndsEarly,       InputNote::LostAfterEquals,
    InputNote::FragmentCarried,   InputNote::FragmentKeepsEmpty,   InputNote::FragmentDropped,
    InputNote::ValueEndsInEquals, InputNote::LowerCaseEscape};

/// Each note's name, in declaration order: kInputNoteNames[0] -> {InputNote::SeveralLines, "SeveralLines"}.
inline constexpr EnumName<InputNote> kInputNoteNames[] = {
    {InputNote::SeveralLines, "SeveralLines"},
    {InputNote::LineBreaksAtEnd, "LineBreaksAtEnd"},
    {InputNote::SpacesAtStart, "SpacesAtStart"},
    {InputNote::TabsAtStart, "TabsAtStart"},
    {InputNote::SpacesAndTabsAtStart, "SpacesAndTabsAtStart"},
    {InputNote::SpacesAtEnd, "SpacesAtEnd"},
    {InputNote::TabsAtEnd, "TabsAtEnd"},
    {InputNote::SpacesAndTabsAtEnd, "SpacesAndTabsAtEnd"},
    {InputNote::QueryInFragment, "QueryInFragment"},
    {InputNote::FirstCutShort, "FirstCutShort"},
    {InputNote::QueryEndsEarly, "QueryEndsEarly"},
    {InputNote::LostAfterEquals, "LostAfterEquals"},
    {InputNote::FragmentCarried, "FragmentCarried"},
    {InputNote::FragmentKeepsEmpty, "FragmentKeepsEmpty"},
    {InputNote::FragmentDropped, "FragmentDropped"},
    {InputNote::ValueEndsInEquals, "ValueEndsInEquals"},
    {InputNote::LowerCaseEscape, "LowerCaseEscape"},
};
static_assert(detail::NamesEvery(kInputNoteNames, kEveryInputNote),
              "a note without its name, or out of order");

/// One note: what, where (the first time), how many (lines, breaks, blanks, or arguments), and whether it
/// explains why the counts differ from what the input seems to hold: an argument that looks empty but is
/// kept, or looks kept but is dropped, or arguments the query leaves out.
struct Note {
    InputNote kind = InputNote::SeveralLines;
    Where where;
    std::size_t count = 1;
    bool explainsCounts = false;
    bool operator==(const Note&) const = default;
};

/// What a conversion keeps and drops, and its notes: first those that explain the counts, then the others;
/// each group in input order.
struct Report {
    std::size_t kept = 0;             // arguments in the result (pairs, in path form)
    std::size_t dropped = 0;          // arguments dropped for ending in "="
    std::size_t droppedWithValue = 0; // of those, the ones whose value is not empty, as "t=YWJjZA=="
    std::vector<Note> notes{};
    bool operator==(const Report&) const = default;
};

/// A result with the report on it. Without a result the report is empty, but when every argument was dropped
/// it tells the drops and why.
template <typename CharT>
struct Explained {
    Result<std::basic_string<CharT>> result;
    Report report;
};

/// The result, as Convert gives it, and the report, from one walk over the input:
/// Explain("p?a=1&b=&c=x=y", PathForm) -> {"p//a/1/c/x", {2, 1, {{LostAfterEquals, {3, 12, 2}}}}}.
[[nodiscard]] Explained<char> Explain(std::string_view input, Mode mode);
[[nodiscard]] Explained<char16_t> Explain(std::u16string_view input, Mode mode);

/// One sentence for a note, quoting the text it is about: ({LostAfterEquals, {3, 12, 2}}, "p?a=1&b=&c=x=y")
/// -> "Argument 3 loses \"=y\" behind a second \"=\"."
[[nodiscard]] std::string Describe(const Note& note, std::string_view input);
[[nodiscard]] std::u16string Describe(const Note& note, std::u16string_view input);

/// The summary of a result, telling how many of the dropped arguments had a value: {kept 2, dropped 1} ->
/// "Dropped 1 empty argument; kept 2.", {kept 1, dropped 2, 1 with a value} -> "Dropped 2 (1 with a value);
/// kept 1."
/// Summarize<char16_t>(report) gives the same in UTF-16.
template <typename CharT = char>
[[nodiscard]] std::basic_string<CharT> Summarize(const Report& report);
extern template std::string Summarize<char>(const Report& report);
extern template std::u16string Summarize<char16_t>(const Report& report);

} // namespace morvane

#endif // C++20
