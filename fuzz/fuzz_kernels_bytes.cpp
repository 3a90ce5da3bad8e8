// The kernel in use (MORVANE_KERNEL picks it) held to the portable one over
// bytes, the command line's code unit.
#include "kernel_properties.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    morvane::fuzz::CheckKernel(morvane::scan::Active(),
                               std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
