// The portable kernel: one unit at a time. Always compiled and tested, so
// that every other kernel has a reference to agree with.
#include "scan.h"

namespace morvane::scan {
namespace {

template <typename CharT>
Masks ClassifyPortable(const CharT* block)
{
    Masks masks;
    for (std::size_t k = 0; k < kBlockUnits; ++k) {
        const std::uint64_t bit = std::uint64_t{1} << k;
        switch (block[k]) {
        case CharT('&'):
            masks.ampersand |= bit;
            break;
        case CharT('='):
            masks.equals |= bit;
            break;
        case CharT('?'):
            masks.question |= bit;
            break;
        case CharT('%'):
            masks.percent |= bit;
            break;
        case CharT('['):
        case CharT(']'):
            masks.bracket |= bit;
            break;
        default:
            break;
        }
    }
    return masks;
}

Masks Bytes(const char* block)
{
    return ClassifyPortable(block);
}
Masks Utf16(const char16_t* block)
{
    return ClassifyPortable(block);
}
std::uint64_t SpecialBytes(const char* block)
{
    return Specials(ClassifyPortable(block));
}
std::uint64_t SpecialUtf16(const char16_t* block)
{
    return Specials(ClassifyPortable(block));
}

} // namespace

const Kernel kPortable{"portable", &Bytes, &Utf16, &SpecialBytes, &SpecialUtf16};

} // namespace morvane::scan
