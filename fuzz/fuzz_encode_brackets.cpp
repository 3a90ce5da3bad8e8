// EncodeBrackets over bytes of any length: no bracket is left, every other
// byte keeps its order, and on valid UTF-8 both code units agree.
#include "properties.h"

#include <cstddef>
#include <cstdint>

using namespace morvane::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string encoded = morvane::EncodeBrackets(bytes);
    std::string expected;
    for (const char byte : bytes) {
        expected += byte == '[' ? "%5B" : byte == ']' ? "%5D" : std::string(1, byte);
    }
    Require(encoded == expected, "each bracket becomes its escape and nothing else changes");
    if (const auto utf16 = DecodeUtf8(bytes)) {
        Require(morvane::EncodeBrackets(*utf16) == AsUtf16(encoded), "both code units encode alike");
    }
    return 0;
}
