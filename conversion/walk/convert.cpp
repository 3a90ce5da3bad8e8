// The conversion's entry points, each the one walk (walk.h) with no
// observer. Both stages run in that walk: each surviving argument's path
// form is written as soon as it is read, and a dropped one is never written.
// Trimming and then rewriting give the same text, because the trimmed
// address is the address part, "?" and the survivors joined by "&", which
// the path form splits again at the same places.
#include "simd/trim_runs.h"
#include "walk/internal.h"
#include "walk/walk.h"

namespace morvane {
namespace {

// Units behind a padded view's text that the walk may read: none unless it is padded.
template <typename CharT>
std::size_t ReadablePast(PaddedView<CharT> input)
{
    return input.padded() ? kPaddingUnits : 0;
}

template <typename CharT>
Result<std::size_t> AppendPathForm(const scan::Kernel& kernel, View<CharT> input, Text<CharT>& out,
                                   std::size_t readablePast)
{
    query::Unobserved none;
    return walk::PathForm<Writer<CharT>>(kernel, input, out, none, readablePast);
}

// Straight into the caller's memory, which ConvertedBound bounds.
template <typename CharT>
Result<std::size_t> PathFormInto(const scan::Kernel& kernel, View<CharT> input, CharT* out,
                                 std::size_t readablePast)
{
    query::Unobserved none;
    return walk::PathForm<Direct<CharT>>(kernel, input, out, none, readablePast);
}

template <typename CharT>
Result<std::size_t> IntoWith(const scan::Kernel& kernel, View<CharT> input, Mode mode, CharT* out,
                             std::size_t readablePast = 0)
{
    // The conversion's own trimming is compiled apart (trim.cpp), and dispatched there.
    if (mode == Mode::TrimOnly && readablePast == 0) {
        return walk::TrimInto(kernel, input, out);
    }
    return walk::Dispatched(kernel, [&kernel, input, mode, out, readablePast]() MORVANE_WALK_BODY {
        if (mode == Mode::PathForm) {
            return PathFormInto(kernel, input, out, readablePast);
        }
        query::Unobserved none;
        return walk::TrimInto(kernel, input, out, none, readablePast);
    });
}

template <typename CharT>
Result<std::size_t> AppendWith(const scan::Kernel& kernel, View<CharT> input, Mode mode, Text<CharT>& out,
                               std::size_t readablePast = 0)
{
    if (mode == Mode::TrimOnly && readablePast == 0) {
        return walk::AppendTrimmed(kernel, input, out);
    }
    if (mode == Mode::PathForm && input.size() <= walk::kShortInputUnits) {
        // A walk of its own, so that no other call sets up the frame of its block.
        return walk::Dispatched(kernel, [&kernel, input, &out, readablePast]() MORVANE_WALK_BODY {
            query::Unobserved none;
            return walk::AppendShortPathForm(kernel, input, out, none, readablePast);
        });
    }
    return walk::Dispatched(kernel, [&kernel, input, mode, &out, readablePast]() MORVANE_WALK_BODY {
        if (mode == Mode::PathForm) {
            return AppendPathForm(kernel, input, out, readablePast);
        }
        query::Unobserved none;
        return walk::AppendTrimmed(kernel, input, out, none, readablePast);
    });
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

// The scratch behind a result holds a trimming's run copies and a path
// form's, in either code unit.
static_assert(kScratchUnits * sizeof(char) >= scan::kTrimSlackBytes);
static_assert(kScratchUnits * sizeof(char) >= scan::kRunStepBytes);
// A padded text is read in place as far as the walk reads past its end.
static_assert(kPaddingUnits >= scan::kPaddedReadUnits);

} // namespace

std::size_t ConvertedBound(std::size_t units, Mode mode)
{
    return internal::BoundOf(units, mode);
}

Result<std::size_t> ConvertInto(std::string_view input, Mode mode, char* out)
{
    return IntoWith(scan::Active(), input, mode, out);
}
Result<std::size_t> ConvertInto(std::u16string_view input, Mode mode, char16_t* out)
{
    return IntoWith(scan::Active(), input, mode, out);
}
Result<std::size_t> ConvertInto(PaddedView<char> input, Mode mode, char* out)
{
    return IntoWith(scan::Active(), input.text(), mode, out, ReadablePast(input));
}
Result<std::size_t> ConvertInto(PaddedView<char16_t> input, Mode mode, char16_t* out)
{
    return IntoWith(scan::Active(), input.text(), mode, out, ReadablePast(input));
}
Result<std::size_t> internal::ConvertIntoWith(const scan::Kernel& kernel, std::string_view input, Mode mode,
                                              char* out)
{
    return IntoWith(kernel, input, mode, out);
}
Result<std::size_t> internal::ConvertIntoWith(const scan::Kernel& kernel, std::u16string_view input,
                                              Mode mode, char16_t* out)
{
    return IntoWith(kernel, input, mode, out);
}
Result<std::size_t> internal::ConvertIntoWith(const scan::Kernel& kernel, PaddedView<char> input, Mode mode,
                                              char* out)
{
    return IntoWith(kernel, input.text(), mode, out, ReadablePast(input));
}
Result<std::size_t> internal::ConvertIntoWith(const scan::Kernel& kernel, PaddedView<char16_t> input,
                                              Mode mode, char16_t* out)
{
    return IntoWith(kernel, input.text(), mode, out, ReadablePast(input));
}

Result<std::size_t> internal::AppendConvertedWith(const scan::Kernel& kernel, std::string_view input,
                                                  Mode mode, std::string& out)
{
    return AppendWith(kernel, input, mode, out);
}
Result<std::size_t> internal::AppendConvertedWith(const scan::Kernel& kernel, std::u16string_view input,
                                                  Mode mode, std::u16string& out)
{
    return AppendWith(kernel, input, mode, out);
}
Result<std::size_t> internal::AppendConvertedWith(const scan::Kernel& kernel, PaddedView<char> input,
                                                  Mode mode, std::string& out)
{
    return AppendWith(kernel, input.text(), mode, out, ReadablePast(input));
}
Result<std::size_t> internal::AppendConvertedWith(const scan::Kernel& kernel, PaddedView<char16_t> input,
                                                  Mode mode, std::u16string& out)
{
    return AppendWith(kernel, input.text(), mode, out, ReadablePast(input));
}

Result<std::size_t> AppendConverted(std::string_view input, Mode mode, std::string& out)
{
    return AppendWith(scan::Active(), input, mode, out);
}
Result<std::size_t> AppendConverted(std::u16string_view input, Mode mode, std::u16string& out)
{
    return AppendWith(scan::Active(), input, mode, out);
}
Result<std::size_t> AppendConverted(PaddedView<char> input, Mode mode, std::string& out)
{
    return AppendWith(scan::Active(), input.text(), mode, out, ReadablePast(input));
}
Result<std::size_t> AppendConverted(PaddedView<char16_t> input, Mode mode, std::u16string& out)
{
    return AppendWith(scan::Active(), input.text(), mode, out, ReadablePast(input));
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
