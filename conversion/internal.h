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

} // namespace morvane
