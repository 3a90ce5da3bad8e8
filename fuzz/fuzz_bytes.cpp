// Both stages over bytes, the command line's path. On valid UTF-8 the byte
// result must be exactly the UTF-8 form of the UTF-16 result.
#include "properties.h"

#include <cstddef>
#include <cstdint>

using namespace morvane::fuzz;

// Checks the input as bytes first, then, if it decodes as UTF-8, trims it in both code units and
// rewrites the UTF-16 one, comparing presence, reason and text after each stage, so that a
// disagreement shows at the stage where it begins.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Ahead of the decoding, so that malformed bytes are checked too.
    const auto path = CheckBothStages(bytes);
    const auto utf16 = DecodeUtf8(bytes);
    if (!utf16) {
        return 0;
    }
    const auto trimmed = morvane::TrimEmptyArguments(bytes);
    const auto trimmedUtf16 = morvane::TrimEmptyArguments(*utf16);
    Require(trimmed.has_value() == trimmedUtf16.has_value(), "both code units agree on a result");
    // Both lack a result here, so only the reasons can be compared; value() below needs one.
    if (!trimmed) {
        Require(trimmed.reason() == trimmedUtf16.reason(), "both code units give the same reason");
        return 0;
    }
    Require(AsUtf16(trimmed.value().address()) == trimmedUtf16.value().address(),
            "both code units trim alike");
    // Starts from the UTF-16 trimming, already shown equal to the byte one.
    const auto pathFromUtf16 =
        morvane::RewriteToPathForm(trimmedUtf16.value().address(), trimmedUtf16.value().addressPart());
    Require(path.has_value() == pathFromUtf16.has_value(), "both code units agree on a path");
    if (path) {
        Require(AsUtf16(path.value()) == pathFromUtf16.value(), "both code units give the same path");
    } else {
        Require(path.reason() == pathFromUtf16.reason(), "both code units give the same reason");
    }
    return 0;
}
