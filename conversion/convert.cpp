// Both stages in one walk over the input: each argument's path form is
// written as soon as it is read, and taken back when the argument turns out
// to end in "=". Trimming and then rewriting give the same text, because the
// trimmed address is the address part, "?" and the survivors joined by "&",
// which the path form splits again at the same places.
#include "conversion_with.h"
#include "pair_writer.h"
#include "report.h"

namespace morvane {
namespace {

template <typename CharT>
Result<std::size_t> AppendPathForm(const scan::Kernel& kernel, View<CharT> input, Text<CharT>& out)
{
    if (input.empty()) {
        return NoResult::EmptyInput;
    }
    // The address part ends at the first "?", which must stand in front of
    // the first "&".
    scan::Cursor<CharT> cursor(kernel, input, 0);
    std::size_t question = cursor.Next(0);
    while (question < input.size() && input[question] != CharT('?') && input[question] != CharT('&')) {
        question = cursor.Next(question + 1);
    }
    if (question == input.size() || input[question] == CharT('&')) {
        return NoResult::NoQuestionMark;
    }

    // "?" becomes "//", one unit more than it reads; every "&" read in front
    // of a survivor becomes one "/".
    BoundedWriter<CharT> to(out, input.size() + 1 + kSlack<CharT>);
    to.PutRun(input.data(), question, input.data() + input.size());
    to.Put(CharT('/'));
    to.Put(CharT('/'));
    Text<CharT> scratch;
    auto fail = [&](NoResult reason) {
        to.Abandon();
        return reason;
    };

    bool anySurvivor = false;
    // The first survivor was empty: the path has no pairs if it stays the
    // only one, and an empty first pair if another follows.
    bool emptyFirst = false;
    for (std::size_t start = question + 1;;) {
        const bool first = start == question + 1;
        const std::size_t mark = to.Used();
        if (anySurvivor) {
            to.Put(CharT('/'));
        }
        const PairEnd pair = WritePair(to, cursor, input, start, scratch);
        // A "?" cuts the first argument short, and what follows up to the
        // first "&" is lost. In a later argument it is ordinary text to the
        // first stage, but ends the query that the second one reads.
        std::size_t end = pair.stop;
        const bool cut = end < input.size() && input[end] == CharT('?');
        while (end < input.size() && input[end] != CharT('&')) {
            end = cursor.Next(end + 1);
        }
        const bool endsQuery = cut && !first;
        const std::size_t decidingEnd = first ? pair.stop : end;
        if (decidingEnd > start && input[decidingEnd - 1] == CharT('=')) {
            to.Truncate(mark); // only the last character decides, so an empty argument survives
        } else {
            if (emptyFirst) {
                return fail(NoResult::EmptyArgument);
            }
            if (pair.status == PairStatus::WithoutEquals) {
                return fail(NoResult::ArgumentWithoutEquals);
            }
            if (pair.status == PairStatus::Empty) {
                if (anySurvivor) {
                    return fail(NoResult::EmptyArgument);
                }
                emptyFirst = true;
            }
            anySurvivor = true;
            if (endsQuery) {
                break;
            }
        }
        if (end == input.size()) {
            break;
        }
        start = end + 1;
    }
    if (!anySurvivor) {
        return fail(NoResult::NothingSurvives);
    }
    return to.Finish();
}

template <typename CharT>
Result<std::size_t> AppendWith(const scan::Kernel& kernel, View<CharT> input, Mode mode, Text<CharT>& out)
{
    auto appended =
        mode == Mode::TrimOnly ? AppendTrimmed(kernel, input, out) : AppendPathForm(kernel, input, out);
    if (!appended) {
        return Locate(input, mode == Mode::TrimOnly ? Stages::Trim : Stages::Both, appended.reason());
    }
    return appended;
}

template <typename CharT>
Result<Text<CharT>> ConvertImpl(View<CharT> input, Mode mode)
{
    Text<CharT> out;
    const auto appended = AppendWith(scan::Active(), input, mode, out);
    if (!appended) {
        return appended.error();
    }
    return out;
}

template <typename CharT>
Result<Text<CharT>> ConsumeAndConvert(Text<CharT>&& input, Mode mode)
{
    auto result = ConvertImpl(View<CharT>(input), mode);
    // The result is built straight from the input, so a huge input needs
    // about twice its size at the peak, and gives its memory back before
    // the caller goes on.
    Text<CharT>().swap(input);
    return result;
}

} // namespace

Result<std::size_t> AppendConvertedWith(const scan::Kernel& kernel, std::string_view input, Mode mode,
                                        std::string& out)
{
    return AppendWith(kernel, input, mode, out);
}
Result<std::size_t> AppendConvertedWith(const scan::Kernel& kernel, std::u16string_view input, Mode mode,
                                        std::u16string& out)
{
    return AppendWith(kernel, input, mode, out);
}

Result<std::size_t> AppendConverted(std::string_view input, Mode mode, std::string& out)
{
    return AppendWith(scan::Active(), input, mode, out);
}
Result<std::size_t> AppendConverted(std::u16string_view input, Mode mode, std::u16string& out)
{
    return AppendWith(scan::Active(), input, mode, out);
}

Result<std::string> Convert(std::string_view input, Mode mode)
{
    return ConvertImpl(input, mode);
}
Result<std::u16string> Convert(std::u16string_view input, Mode mode)
{
    return ConvertImpl(input, mode);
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
