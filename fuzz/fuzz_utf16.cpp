// Both stages over UTF-16 text, the window's path: the input bytes are read
// as little-endian code units, so any unit, lone surrogates included, occurs.
#include "properties.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::u16string text(size / 2, u'\0');
    if (!text.empty()) {
        std::memcpy(text.data(), data, text.size() * 2);
    }
    (void)morvane::fuzz::CheckBothStages(std::u16string_view(text));
    return 0;
}
