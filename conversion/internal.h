// Internal to the core, its tests and its benchmark, never installed: the
// conversion with a kernel of the caller's choice, which holds every kernel
// to the same results.
#pragma once

#include "scan.h"

#include <morvane/conversion.h>

namespace morvane {

/// AppendConverted with `kernel` instead of the active one: (kPortable, "p?a=1", PathForm, out) -> 5.
[[nodiscard]] Result<std::size_t> AppendConvertedWith(const scan::Kernel& kernel, std::string_view input,
                                                      Mode mode, std::string& out);
[[nodiscard]] Result<std::size_t> AppendConvertedWith(const scan::Kernel& kernel, std::u16string_view input,
                                                      Mode mode, std::u16string& out);

/// ConvertInto with `kernel` instead of the active one: (kPortable, "p?a=1", PathForm, out) -> 5.
[[nodiscard]] Result<std::size_t> ConvertIntoWith(const scan::Kernel& kernel, std::string_view input,
                                                  Mode mode, char* out);
[[nodiscard]] Result<std::size_t> ConvertIntoWith(const scan::Kernel& kernel, std::u16string_view input,
                                                  Mode mode, char16_t* out);

/// The first stage into memory with room for ConvertedBound(input.size(), TrimOnly) units: (k, "p?a=1&b=",
/// out) -> 5, out starts "p?a=1".
template <typename CharT>
[[nodiscard]] Result<std::size_t> TrimInto(const scan::Kernel& kernel, View<CharT> input, CharT* out);

/// The first stage, appending the trimmed address to `trimmed`: (k, "p?a=1&b=", t) -> 5, t == "...p?a=1".
template <typename CharT>
[[nodiscard]] Result<std::size_t> AppendTrimmed(const scan::Kernel& kernel, View<CharT> input,
                                                Text<CharT>& trimmed);

} // namespace morvane
