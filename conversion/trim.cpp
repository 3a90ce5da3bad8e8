// The first stage: drops every argument whose last character is "=".
#include "bounded_writer.h"
#include "conversion_with.h"
#include "report.h"
#include "scan.h"

#include <morvane/conversion.h>

namespace morvane {
namespace {

// The piece of `text` from `start` up to the next `delimiter` or the end.
template <typename CharT>
View<CharT> PieceAt(const scan::Kernel& kernel, View<CharT> text, std::size_t start, CharT delimiter)
{
    const std::size_t end = scan::FindFirst(kernel, text, delimiter, start);
    return text.substr(start, end == npos ? npos : end - start);
}

} // namespace

template <typename CharT>
Result<std::size_t> AppendTrimmed(const scan::Kernel& kernel, View<CharT> input, Text<CharT>& trimmed)
{
    if (input.empty()) {
        return NoResult::EmptyInput;
    }
    // The first segment runs up to the first "&" and holds the address part,
    // a "?" and the first argument; a second "?" cuts that argument short.
    const std::size_t firstAmpersand = scan::FindFirst(kernel, input, CharT('&'), 0);
    const View<CharT> head = input.substr(0, firstAmpersand);
    const std::size_t question = scan::FindFirst(kernel, head, CharT('?'), 0);
    if (question == npos) {
        return NoResult::NoQuestionMark;
    }

    // The trimmed address is never longer than the input, so it is written
    // through a pointer, the runs moved in whole chunks.
    BoundedWriter<CharT> to(trimmed, input.size() + 2 * BoundedWriter<CharT>::kOvershoot);
    const CharT* const readableEnd = input.data() + input.size();
    auto copy = [&](std::size_t from, std::size_t length) {
        to.PutRun(input.data() + from, length, readableEnd);
    };
    copy(0, question + 1);
    bool anySurvivor = false;
    // Only the last character decides, so an empty argument survives.
    const View<CharT> first = PieceAt(kernel, head, question + 1, CharT('?'));
    if (first.empty() || first.back() != CharT('=')) {
        copy(question + 1, first.size());
        anySurvivor = true;
    }
    if (firstAmpersand != npos) {
        // Survivors next to each other stand in the input just as they are
        // joined, "&" included, so the later arguments are copied a run at a
        // time, with the "&" in front of the run unless nothing came before.
        std::size_t runStart = npos;
        auto keepRun = [&](std::size_t runEnd) {
            const std::size_t from = anySurvivor ? runStart - 1 : runStart;
            copy(from, runEnd - from);
            anySurvivor = true;
            runStart = npos;
        };
        std::size_t start = firstAmpersand + 1; // of the current argument
        auto endArgument = [&](std::size_t end) {
            if (end > start && input[end - 1] == CharT('=')) {
                if (runStart != npos) {
                    keepRun(start - 1);
                }
            } else if (runStart == npos) {
                runStart = start;
            }
            start = end + 1;
            return true;
        };
        scan::ForEachMarked(kernel, input, start, &scan::Ampersands, endArgument);
        endArgument(input.size());
        if (runStart != npos) {
            keepRun(input.size());
        }
    }
    if (!anySurvivor) {
        to.Abandon();
        return NoResult::NothingSurvives;
    }
    return to.Finish();
}

template Result<std::size_t> AppendTrimmed(const scan::Kernel&, View<char>, Text<char>&);
template Result<std::size_t> AppendTrimmed(const scan::Kernel&, View<char16_t>, Text<char16_t>&);

namespace {

template <typename CharT>
Result<Trimmed<CharT>> TrimImpl(View<CharT> input)
{
    Text<CharT> trimmed;
    const auto appended = AppendTrimmed(scan::Active(), input, trimmed);
    if (!appended) {
        return Locate(input, Stages::Trim, appended.reason());
    }
    // The address part is all in front of the first "?", which the trimmed address keeps.
    const std::size_t question = trimmed.find(CharT('?'));
    return Trimmed<CharT>{std::move(trimmed), question};
}

} // namespace

Result<Trimmed<char>> TrimEmptyArguments(std::string_view input)
{
    return TrimImpl(input);
}
Result<Trimmed<char16_t>> TrimEmptyArguments(std::u16string_view input)
{
    return TrimImpl(input);
}

} // namespace morvane
