// The kernel in use (MORVANE_KERNEL picks it) held to the portable one over
// UTF-16, the window's code unit: the input bytes are read as little-endian
// code units, so any unit, lone surrogates included, occurs.
#include "kernel_properties.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Copied, not read in place, so that each unit is aligned.
    const std::size_t count = size / 2;
    const auto units = std::make_unique_for_overwrite<char16_t[]>(count);
    if (count != 0) {
        std::memcpy(units.get(), data, count * 2);
    }
    morvane::fuzz::CheckKernel(morvane::scan::Active(), std::u16string_view(units.get(), count));
    return 0;
}
