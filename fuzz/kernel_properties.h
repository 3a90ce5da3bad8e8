// What each kernel must share with the portable one, whatever the input:
// the same masks for its windows, and the same results from every
// conversion that takes a kernel. Nothing here follows the rules step by
// step, so that an input costs a few conversions and a run reaches many
// times the inputs the targets checked against the step-by-step form do.
#pragma once

#include "properties.h"
#include "simd/scan.h"
#include "simd/trim_runs.h"
#include "walk/internal.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace morvane::fuzz {

using scan::Kernel;

// Windows from every few units, the stride odd so that their starts fall
// at every offset within a vector.
constexpr std::size_t kWindowStride = 61;

template <typename CharT>
void CheckWindows(const Kernel& kernel, std::basic_string_view<CharT> text)
{
    using scan::kWindowUnits;
    for (std::size_t at = 0; at + kWindowUnits <= text.size(); at += kWindowStride) {
        Require(scan::Classify(kernel, text.data() + at) == scan::Classify(scan::kPortable, text.data() + at),
                "a window's masks are the portable kernel's");
        scan::Classes masks;
        std::uint64_t marked = 0;
        scan::ClassifyMarkedInto(kernel, text.data() + at, masks, marked);
        scan::Classes portableMasks;
        std::uint64_t portableMarked = 0;
        scan::ClassifyMarkedInto(scan::kPortable, text.data() + at, portableMasks, portableMarked);
        Require(marked == portableMarked, "a window's marks are the portable kernel's");
        Require(masks == scan::Classify(scan::kPortable, text.data() + at),
                "a window's masks, classified with its marks, are the portable kernel's");
        Require(scan::Lowered(kernel, text.data() + at) == scan::Lowered(scan::kPortable, text.data() + at),
                "a window's lowered letters are the portable kernel's");
    }
    if (text.size() >= kWindowUnits) {
        for (std::size_t from = 0; from <= text.size(); from += kWindowStride / 4) {
            Require(scan::FirstMarked(kernel, text.data(), from, text.size()) ==
                        scan::FirstMarked(scan::kPortable, text.data(), from, text.size()),
                    "the first mark is the portable kernel's");
        }
    }
}

// The same units, compared as bytes: memcmp is not traced unit by unit as
// a comparison compiled here would be.
template <typename CharT>
bool Same(std::basic_string_view<CharT> one, std::basic_string_view<CharT> two)
{
    return one.size() == two.size() &&
           (one.empty() || std::memcmp(one.data(), two.data(), one.size() * sizeof(CharT)) == 0);
}

template <typename CharT>
void CheckConversions(const Kernel& kernel, std::basic_string_view<CharT> text, Mode mode)
{
    using Text = std::basic_string<CharT>;
    using View = std::basic_string_view<CharT>;
    // Appended behind what a caller converting many texts has left there, of
    // a length that changes from one input to the next, into a string that
    // keeps its room.
    static Text fast;
    static Text slow;
    fast.assign(1 + fast.size() % 7, CharT('#'));
    slow = fast;
    const std::size_t before = fast.size();
    const auto appended = internal::AppendConvertedWith(kernel, text, mode, fast);
    const auto expected = internal::AppendConvertedWith(scan::kPortable, text, mode, slow);
    RequireSame(appended, expected, "appending agrees with the portable kernel");
    Require(Same(View(fast), View(slow)), "appending writes what the portable kernel writes");

    // Into memory of exactly the bound, so that AddressSanitizer sees any
    // write beyond it.
    const auto into = std::make_unique_for_overwrite<CharT[]>(ConvertedBound(text.size(), mode));
    const auto written = internal::ConvertIntoWith(kernel, text, mode, into.get());
    RequireSame(written, expected, "the form into memory agrees with the portable kernel");
    if (written) {
        Require(Same(View(into.get(), written.value()), View(slow).substr(before)),
                "the form into memory writes what the portable kernel writes");
    }

    // Read in place from memory of exactly the text and its padding, the padding holding what the rules
    // act on, none of which may count.
    const auto padded = std::make_unique_for_overwrite<CharT[]>(text.size() + kPaddingUnits);
    if (!text.empty()) {
        std::memcpy(padded.get(), text.data(), text.size() * sizeof(CharT));
    }
    for (std::size_t i = 0; i < kPaddingUnits; ++i) {
        padded[text.size() + i] = CharT("=&?%[]#5D"[(i + text.size()) % 9]);
    }
    const PaddedView<CharT> inPlace(View(padded.get(), text.size() + kPaddingUnits), text.size());
    const auto writtenInPlace = internal::ConvertIntoWith(kernel, inPlace, mode, into.get());
    RequireSame(writtenInPlace, expected, "a padded text read in place agrees with the portable kernel");
    if (writtenInPlace) {
        Require(Same(View(into.get(), writtenInPlace.value()), View(slow).substr(before)),
                "a padded text read in place converts as it does unpadded");
    }
}

// What a told trimming shows: every window, with the counts before it.
struct Shown {
    std::vector<std::uint64_t> windows;
    static void Record(void* context, scan::WindowsTold& told, const scan::ToldWindow& window)
    {
        auto& shown = static_cast<Shown*>(context)->windows;
        shown.insert(shown.end(), {window.base, window.ampersand, window.equals, window.drops,
                                   window.withValues, window.marked, told.counted.arguments,
                                   told.counted.dropped, told.counted.withValue, told.counted.lastAmpersand});
    }
};

// The told trimming behind the text's first "&", showing every window or none, writes and shows what the
// portable kernel's does.
template <typename CharT>
void CheckTold(const Kernel& kernel, std::basic_string_view<CharT> text)
{
    const std::size_t from = text.find(CharT('&'));
    if (from == std::basic_string_view<CharT>::npos) {
        return;
    }
    for (const bool every : {true, false}) {
        std::basic_string<CharT> out[2];
        Shown shown[2];
        const Kernel* kernels[] = {&kernel, &scan::kPortable};
        for (int k = 0; k < 2; ++k) {
            scan::WindowsTold told;
            told.context = &shown[k];
            told.window = &Shown::Record;
            if (!every) {
                told.marks = 0;
                told.values = 0;
                told.callAt = std::basic_string_view<CharT>::npos;
            }
            out[k].resize(ConvertedBound(text.size(), Mode::TrimOnly));
            bool anySurvivor = every;
            const CharT* end = scan::TrimLaterTold(*kernels[k], text.data(), from, text.size(), out[k].data(),
                                                   anySurvivor, told);
            out[k].resize(static_cast<std::size_t>(end - out[k].data()));
            Shown::Record(&shown[k], told, {});
        }
        Require(out[0] == out[1], "a told trimming writes what the portable kernel writes");
        Require(shown[0].windows == shown[1].windows, "a told trimming shows what the portable kernel shows");
    }
}

/// The kernel agrees with the portable one on `text`, in its masks and in both modes.
template <typename CharT>
void CheckKernel(const Kernel& kernel, std::basic_string_view<CharT> text)
{
    CheckWindows(kernel, text);
    CheckTold(kernel, text);
    CheckConversions(kernel, text, Mode::TrimOnly);
    CheckConversions(kernel, text, Mode::PathForm);
}

} // namespace morvane::fuzz
