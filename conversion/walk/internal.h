// Internal to the core, its tests and its benchmark, never installed: the
// conversion with a kernel of the caller's choice, which holds every kernel
// to the same results, and the bound of the output in any size type.
#pragma once

#include "simd/scan.h"
#include "write/pair_writer.h"

#include <morvane/conversion.h>

#include <limits>

namespace morvane::internal {

/// AppendConverted with `kernel` instead of the active one: (kPortable, "p?a=1", PathForm, out) -> 5.
[[nodiscard]] Result<std::size_t> AppendConvertedWith(const scan::Kernel& kernel, std::string_view input,
                                                      Mode mode, std::string& out);
[[nodiscard]] Result<std::size_t> AppendConvertedWith(const scan::Kernel& kernel, std::u16string_view input,
                                                      Mode mode, std::u16string& out);
[[nodiscard]] Result<std::size_t> AppendConvertedWith(const scan::Kernel& kernel, PaddedView<char> input,
                                                      Mode mode, std::string& out);
[[nodiscard]] Result<std::size_t> AppendConvertedWith(const scan::Kernel& kernel, PaddedView<char16_t> input,
                                                      Mode mode, std::u16string& out);

/// ConvertedBound counted in `Size`, SIZE's most where it does not fit: BoundOf<std::uint32_t>(1 << 30,
/// PathForm) -> 4294967295, not a count that wrapped round.
template <typename Size>
[[nodiscard]] constexpr Size BoundOf(Size units, Mode mode)
{
    constexpr Size kMost = std::numeric_limits<Size>::max();
    constexpr auto kScratch = static_cast<Size>(kScratchUnits);
    // Trimming writes at most its input.
    if (mode == Mode::TrimOnly) {
        return units > kMost - kScratch ? kMost : units + kScratch;
    }
    // The path form grows each unit, and writes what stands for the "?"
    // behind the address part.
    constexpr auto kGrowth = static_cast<Size>(path_rules::kPairGrowth);
    constexpr auto kAdded = static_cast<Size>(rules::kAfterAddress.size() + kScratchUnits);
    return units > (kMost - kAdded) / kGrowth ? kMost : kGrowth * units + kAdded;
}

/// ConvertInto with `kernel` instead of the active one: (kPortable, "p?a=1", PathForm, out) -> 5.
[[nodiscard]] Result<std::size_t> ConvertIntoWith(const scan::Kernel& kernel, std::string_view input,
                                                  Mode mode, char* out);
[[nodiscard]] Result<std::size_t> ConvertIntoWith(const scan::Kernel& kernel, std::u16string_view input,
                                                  Mode mode, char16_t* out);
[[nodiscard]] Result<std::size_t> ConvertIntoWith(const scan::Kernel& kernel, PaddedView<char> input,
                                                  Mode mode, char* out);
[[nodiscard]] Result<std::size_t> ConvertIntoWith(const scan::Kernel& kernel, PaddedView<char16_t> input,
                                                  Mode mode, char16_t* out);

} // namespace morvane::internal
