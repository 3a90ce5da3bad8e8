#include "conversion.h"

#include <array>
#include <cstddef>
#include <span>

namespace morvane {
namespace {

template <typename CharT>
using View = std::basic_string_view<CharT>;
template <typename CharT>
using Text = std::basic_string<CharT>;

constexpr std::size_t npos = std::string_view::npos;

// The patterns are ASCII, so each code unit type gets the same spelling.
template <typename CharT, std::size_t N>
constexpr std::array<CharT, N - 1> Ascii(const char (&text)[N])
{
    std::array<CharT, N - 1> units{};
    for (std::size_t i = 0; i + 1 < N; ++i) {
        units[i] = static_cast<CharT>(text[i]);
    }
    return units;
}

template <typename CharT, std::size_t N>
constexpr View<CharT> ViewOf(const std::array<CharT, N>& units)
{
    return View<CharT>(units.data(), N);
}

template <typename CharT>
struct Step {
    View<CharT> find;
    View<CharT> replacement;
};

template <typename CharT>
struct Rules {
    static constexpr CharT kAmpersand = '&';
    static constexpr CharT kQuestion = '?';
    static constexpr CharT kEquals = '=';
    static constexpr CharT kSlash = '/';

    static constexpr auto kOpen = Ascii<CharT>("[");
    static constexpr auto kOpenEscaped = Ascii<CharT>("%5B");
    static constexpr auto kClose = Ascii<CharT>("]");
    static constexpr auto kCloseEscaped = Ascii<CharT>("%5D");
    static constexpr auto kDash = Ascii<CharT>("-");
    static constexpr auto kNothing = Ascii<CharT>("");
    static constexpr auto kSpace = Ascii<CharT>("%20");
    static constexpr auto kPlus = Ascii<CharT>("+");
    static constexpr auto kSlashEscaped = Ascii<CharT>("%2F");
    static constexpr auto kSlashSpelled = Ascii<CharT>("-percent-2F");
    static constexpr auto kAmpEscaped = Ascii<CharT>("%26");
    static constexpr auto kAmpSpelled = Ascii<CharT>("-percent-26");

    // Keys lose their brackets, then both kinds of segment get "%2F" and "%26"
    // spelled out. The spelling-out is specified over the whole joined path,
    // but neither pattern contains "/", so no match can straddle the "/"
    // between segments and running it per segment gives the same text.
    static constexpr std::array<Step<CharT>, 6> kKeySteps{{
        {ViewOf(kOpen), ViewOf(kDash)},
        {ViewOf(kOpenEscaped), ViewOf(kDash)},
        {ViewOf(kClose), ViewOf(kNothing)},
        {ViewOf(kCloseEscaped), ViewOf(kNothing)},
        {ViewOf(kSlashEscaped), ViewOf(kSlashSpelled)},
        {ViewOf(kAmpEscaped), ViewOf(kAmpSpelled)},
    }};
    static constexpr std::array<Step<CharT>, 3> kValueSteps{{
        {ViewOf(kSpace), ViewOf(kPlus)},
        {ViewOf(kSlashEscaped), ViewOf(kSlashSpelled)},
        {ViewOf(kAmpEscaped), ViewOf(kAmpSpelled)},
    }};
};

// The piece of `text` from `start` up to the next `delimiter` or the end.
template <typename CharT>
View<CharT> PieceAt(View<CharT> text, std::size_t start, CharT delimiter)
{
    const std::size_t end = text.find(delimiter, start);
    return text.substr(start, end == npos ? npos : end - start);
}

// Appends `text` with every non-overlapping `find`, left to right, replaced;
// inserted text is not scanned again. `first` is the first match, already found.
template <typename CharT>
void AppendReplaced(Text<CharT>& out, View<CharT> text, std::size_t first, Step<CharT> step)
{
    std::size_t pos = 0;
    for (std::size_t hit = first; hit != npos; hit = text.find(step.find, pos)) {
        out.append(text.substr(pos, hit - pos));
        out.append(step.replacement);
        pos = hit + step.find.size();
    }
    out.append(text.substr(pos));
}

// Appends `text` after running each step over the previous step's output.
// Segments are short and most match no step, so a step without a match costs
// one search and no copy; the two scratch buffers are reused across segments.
template <typename CharT, std::size_t N>
void AppendAfterSteps(Text<CharT>& out, View<CharT> text, const std::array<Step<CharT>, N>& steps,
                      std::array<Text<CharT>, 2>& scratch)
{
    View<CharT> current = text;
    std::size_t next = 0;
    for (const Step<CharT>& step : steps) {
        const std::size_t first = current.find(step.find);
        if (first == npos) {
            continue;
        }
        Text<CharT>& target = scratch[next];
        target.clear();
        AppendReplaced(target, current, first, step);
        current = target;
        next ^= 1U;
    }
    out.append(current);
}

template <typename CharT>
std::vector<Text<CharT>> SplitTextImpl(View<CharT> text, CharT delimiter)
{
    std::vector<Text<CharT>> pieces;
    if (text.empty()) {
        return pieces;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t hit = text.find(delimiter, start);
        if (hit == npos) {
            pieces.emplace_back(text.substr(start));
            return pieces;
        }
        pieces.emplace_back(text.substr(start, hit - start));
        start = hit + 1;
    }
}

template <typename CharT>
Text<CharT> ReplaceAllImpl(View<CharT> text, View<CharT> find, View<CharT> replacement)
{
    // An empty find text would match everywhere without advancing.
    const std::size_t first = find.empty() ? npos : text.find(find);
    Text<CharT> out;
    out.reserve(text.size());
    AppendReplaced(out, text, first, Step<CharT>{find, replacement});
    return out;
}

template <typename CharT>
Result<Trimmed<CharT>> TrimImpl(View<CharT> input)
{
    using R = Rules<CharT>;
    if (input.empty()) {
        return NoResult::EmptyInput;
    }
    // The first segment runs up to the first "&" and holds the address part,
    // a "?" and the first argument; a second "?" cuts that argument short.
    const std::size_t firstAmpersand = input.find(R::kAmpersand);
    const View<CharT> head = input.substr(0, firstAmpersand);
    const std::size_t question = head.find(R::kQuestion);
    if (question == npos) {
        return NoResult::NoQuestionMark;
    }
    const View<CharT> addressPart = head.substr(0, question);

    Text<CharT> trimmed;
    trimmed.reserve(input.size());
    trimmed.append(addressPart);
    trimmed.push_back(R::kQuestion);
    bool anySurvivor = false;
    // Only the last character decides, so an empty argument survives.
    auto keep = [&](View<CharT> argument) {
        if (!argument.empty() && argument.back() == R::kEquals) {
            return;
        }
        if (anySurvivor) {
            trimmed.push_back(R::kAmpersand);
        }
        trimmed.append(argument);
        anySurvivor = true;
    };

    keep(PieceAt(head, question + 1, R::kQuestion));
    for (std::size_t start = firstAmpersand; start != npos;) {
        ++start; // past the "&"
        const std::size_t end = input.find(R::kAmpersand, start);
        keep(input.substr(start, end == npos ? npos : end - start));
        start = end;
    }
    if (!anySurvivor) {
        return NoResult::NothingSurvives;
    }
    return Trimmed<CharT>{std::move(trimmed), Text<CharT>(addressPart)};
}

template <typename CharT>
Result<Text<CharT>> RewriteImpl(View<CharT> trimmed, View<CharT> addressPart)
{
    using R = Rules<CharT>;
    // A trimmed address always holds a "?"; any other text is refused
    // rather than read past its end.
    if (trimmed.empty()) {
        return NoResult::EmptyInput;
    }
    const std::size_t question = trimmed.find(R::kQuestion);
    if (question == npos) {
        return NoResult::NoQuestionMark;
    }
    // The query ends at the next "?"; what follows it is not part of the path.
    const View<CharT> query = PieceAt(trimmed, question + 1, R::kQuestion);

    Text<CharT> out;
    out.reserve(addressPart.size() + 2 + query.size() + query.size() / 4);
    out.append(addressPart);
    out.push_back(R::kSlash);
    out.push_back(R::kSlash);
    std::array<Text<CharT>, 2> scratch;
    for (std::size_t start = 0; start < query.size();) {
        const std::size_t end = query.find(R::kAmpersand, start);
        const View<CharT> pair = query.substr(start, end == npos ? npos : end - start);
        if (pair.empty()) {
            return NoResult::EmptyArgument;
        }
        const std::size_t equals = pair.find(R::kEquals);
        if (equals == npos) {
            return NoResult::ArgumentWithoutEquals;
        }
        // Only the piece between the first and second "=" is the value.
        AppendAfterSteps(out, pair.substr(0, equals), R::kKeySteps, scratch);
        out.push_back(R::kSlash);
        AppendAfterSteps(out, PieceAt(pair, equals + 1, R::kEquals), R::kValueSteps, scratch);
        if (end == npos) {
            break;
        }
        // A trailing "&" leaves an empty last pair, which has no path form.
        if (end + 1 == query.size()) {
            return NoResult::EmptyArgument;
        }
        out.push_back(R::kSlash);
        start = end + 1;
    }
    return out;
}

template <typename CharT>
Text<CharT> EncodeBracketsImpl(View<CharT> text)
{
    using R = Rules<CharT>;
    Text<CharT> out;
    out.reserve(text.size());
    for (const CharT unit : text) {
        if (unit == R::kOpen[0]) {
            out.append(ViewOf(R::kOpenEscaped));
        } else if (unit == R::kClose[0]) {
            out.append(ViewOf(R::kCloseEscaped));
        } else {
            out.push_back(unit);
        }
    }
    return out;
}

} // namespace

std::string_view Describe(NoResult reason)
{
    switch (reason) {
    case NoResult::EmptyInput:
        return "There is no address to convert.";
    case NoResult::NoQuestionMark:
        return "The address has no \"?\" before its first \"&\", so it has no arguments to trim.";
    case NoResult::NothingSurvives:
        return "Every argument has an empty value, so no argument is left.";
    case NoResult::ArgumentWithoutEquals:
        return "An argument has no \"=\", so it cannot be written as a path.";
    case NoResult::EmptyArgument:
        return "An argument is empty (as in \"&&\" or a trailing \"&\"), so it cannot be written as a path.";
    }
    return "The address could not be converted.";
}

std::vector<std::string> SplitText(std::string_view text, char delimiter)
{
    return SplitTextImpl(text, delimiter);
}
std::vector<std::u16string> SplitText(std::u16string_view text, char16_t delimiter)
{
    return SplitTextImpl(text, delimiter);
}

std::string ReplaceAll(std::string_view text, std::string_view find, std::string_view replacement)
{
    return ReplaceAllImpl(text, find, replacement);
}
std::u16string ReplaceAll(std::u16string_view text, std::u16string_view find,
                          std::u16string_view replacement)
{
    return ReplaceAllImpl(text, find, replacement);
}

Result<Trimmed<char>> TrimEmptyArguments(std::string_view input)
{
    return TrimImpl(input);
}
Result<Trimmed<char16_t>> TrimEmptyArguments(std::u16string_view input)
{
    return TrimImpl(input);
}

Result<std::string> RewriteToPathForm(std::string_view trimmed, std::string_view addressPart)
{
    return RewriteImpl(trimmed, addressPart);
}
Result<std::u16string> RewriteToPathForm(std::u16string_view trimmed, std::u16string_view addressPart)
{
    return RewriteImpl(trimmed, addressPart);
}

std::string EncodeBrackets(std::string_view text)
{
    return EncodeBracketsImpl(text);
}
std::u16string EncodeBrackets(std::u16string_view text)
{
    return EncodeBracketsImpl(text);
}

} // namespace morvane
