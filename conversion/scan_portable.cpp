// The portable kernel: one unit at a time. Always compiled and tested, so
// that every other kernel has a reference to agree with.
#include "scan.h"

namespace morvane::scan {
namespace {

template <typename CharT>
Classes ClassifyPortable(const CharT* window)
{
    Classes classes;
    for (std::size_t k = 0; k < kWindowUnits; ++k) {
        const std::uint64_t bit = std::uint64_t{1} << k;
        const CharT unit = window[k];
        const auto mark = [&](std::uint64_t& mask, char looked) {
            if (unit == static_cast<CharT>(looked)) {
                mask |= bit;
            }
        };
        mark(classes.ampersand, rules::kAmpersand);
        mark(classes.question, rules::kQuestion);
        mark(classes.equals, rules::kEquals);
        for (const char looked : rules::kLookedFor) {
            mark(classes.special, looked);
        }
    }
    return classes;
}

Classes Bytes(const char* window)
{
    return ClassifyPortable(window);
}
Classes Utf16(const char16_t* window)
{
    return ClassifyPortable(window);
}

// What the kernel gives: the masks written straight where they are kept.
void BytesInto(const char* window, Classes& masks)
{
    masks = Bytes(window);
}
void Utf16Into(const char16_t* window, Classes& masks)
{
    masks = Utf16(window);
}

} // namespace

const Kernel kPortable{"portable", &BytesInto, &Utf16Into};

} // namespace morvane::scan
