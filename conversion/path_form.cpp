// The second stage, New Mode: rewrites a trimmed address's query into path
// segments, key and value of each argument separated by "/".
#include "pair_writer.h"
#include "report.h"

#include <morvane/conversion.h>

namespace morvane {
namespace {

// The path form of `query`, the text between the first "?" and the next "?"
// or the end, behind the address part.
template <typename CharT>
Result<Text<CharT>> WritePath(View<CharT> query, View<CharT> addressPart)
{
    Text<CharT> out;
    // Every "&" read becomes one "/" written; see WritePair for the rest.
    BoundedWriter<CharT> to(out, addressPart.size() + 2 + query.size() + kSlack<CharT>);
    to.Put(addressPart);
    to.Put(CharT('/'));
    to.Put(CharT('/'));
    // The empty query has no pairs at all; any other has one more than it has "&".
    if (!query.empty()) {
        scan::Cursor<CharT> cursor(scan::Active(), query, 0);
        Text<CharT> scratch;
        for (std::size_t i = 0;;) {
            const PairEnd pair = WritePair(to, cursor, query, i, scratch);
            if (pair.status != PairStatus::Written) {
                return pair.status == PairStatus::Empty ? NoResult::EmptyArgument
                                                        : NoResult::ArgumentWithoutEquals;
            }
            if (pair.stop == query.size()) {
                break;
            }
            to.Put(CharT('/'));
            i = pair.stop + 1;
        }
    }
    to.Finish();
    return out;
}

// The query of a text whose first "?" stands at `question`: up to the next "?", which ends it.
template <typename CharT>
View<CharT> QueryAfter(View<CharT> text, std::size_t question)
{
    const std::size_t end = scan::FindFirst(scan::Active(), text, CharT('?'), question + 1);
    return text.substr(question + 1, end == npos ? npos : end - question - 1);
}

template <typename CharT>
Result<Text<CharT>> Located(View<CharT> text, Result<Text<CharT>> result)
{
    if (!result) {
        return Locate(text, Stages::PathOnly, result.reason());
    }
    return result;
}

template <typename CharT>
Result<Text<CharT>> RewriteText(View<CharT> trimmed, View<CharT> addressPart)
{
    // A trimmed address always holds a "?"; any other text is refused
    // rather than read past its end.
    if (trimmed.empty()) {
        return NoResult::EmptyInput;
    }
    const std::size_t question = scan::FindFirst(scan::Active(), trimmed, CharT('?'), 0);
    if (question == npos) {
        return NoResult::NoQuestionMark;
    }
    return Located(trimmed, WritePath(QueryAfter(trimmed, question), addressPart));
}

// The first stage already knows where its "?" stands; a value that was put
// together otherwise and does not hold it there is read as any text.
template <typename CharT>
Result<Text<CharT>> RewriteTrimmed(const Trimmed<CharT>& trimmed)
{
    const View<CharT> text = trimmed.trimmed;
    if (trimmed.addressLength >= text.size() || text[trimmed.addressLength] != CharT('?')) {
        return RewriteText(text, trimmed.addressPart());
    }
    return Located(text, WritePath(QueryAfter(text, trimmed.addressLength), trimmed.addressPart()));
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
