// The second stage, New Mode: rewrites a trimmed address's query into path
// segments, key and value of each argument separated by "/".
#include "walk/walk.h"
#include "write/pair_writer.h"

#include <morvane/conversion.h>

namespace morvane {
namespace {

// The path form of `text`, whose query starts at `question`, behind the address part.
template <typename CharT>
Result<Text<CharT>> WritePath(View<CharT> text, std::size_t question, View<CharT> addressPart)
{
    const scan::Kernel& kernel = scan::Active();
    return walk::Dispatched(kernel, [&]() MORVANE_WALK_BODY -> Result<Text<CharT>> {
        scan::Scanner<CharT> scanner(kernel, text);
        Text<CharT> out;
        // Every "&" read becomes one "/" written; spelling out is the only growth.
        Writer<CharT> to(out, addressPart.size() + 2 + text.size() - question);
        query::Unobserved none;
        const auto written =
            path_rules::WritePathForm(to, scanner, question, query::Reading::Path, addressPart, none);
        if (!written) {
            return written.error();
        }
        return out;
    });
}

template <typename CharT>
Result<Text<CharT>> RewriteText(View<CharT> trimmed, View<CharT> addressPart)
{
    // A trimmed address always holds a "?"; any other text is refused
    // rather than read past its end.
    scan::Scanner<CharT> scanner(scan::Active(), trimmed);
    std::size_t question = 0;
    if (const auto none = query::FindQuery(scanner, query::Reading::Path, question)) {
        return *none;
    }
    return WritePath(trimmed, question, addressPart);
}

// A trimmed address knows where its first "?" stands.
template <typename CharT>
Result<Text<CharT>> RewriteTrimmed(const Trimmed<CharT>& trimmed)
{
    const View<CharT> text = trimmed.address();
    const std::size_t question = trimmed.addressPart().size();
    if (text.empty()) {
        return NoResult::EmptyInput;
    }
    if (question == text.size()) {
        return NoResult::NoQuestionMark;
    }
    return WritePath(text, question, trimmed.addressPart());
}

} // namespace

Result<std::string> RewriteToPathForm(const Trimmed<char>& trimmed)
{
    return RewriteTrimmed(trimmed);
}
Result<std::u16string> RewriteToPathForm(const Trimmed<char16_t>& trimmed)
{
    return RewriteTrimmed(trimmed);
}

Result<std::string> RewriteToPathForm(std::string_view trimmed, std::string_view addressPart)
{
    return RewriteText(trimmed, addressPart);
}
Result<std::u16string> RewriteToPathForm(std::u16string_view trimmed, std::u16string_view addressPart)
{
    return RewriteText(trimmed, addressPart);
}

} // namespace morvane
