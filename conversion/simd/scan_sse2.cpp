// The SSE2 kernel, the x86-64 baseline: sixteen bytes a compare.
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

// The baseline, which every function is compiled for anyway.
#define MORVANE_KERNEL_TARGET
#include "simd/scan_kernel.h"

namespace morvane::scan {
namespace {

struct Sse2 {
    static constexpr std::string_view kName = "sse2";
    static constexpr bool kBitInstructions = false;
    static constexpr std::size_t kUnits = 16;
    using Bytes = __m128i;
    using Matches = __m128i;

    static Bytes Load(const char* units) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(units)); }
    // Packed with unsigned saturation: a unit above 0xFF becomes 0xFF, or 0
    // when its sign bit is set, and the ASCII ones stay as they are.
    static Bytes Load(const char16_t* units)
    {
        const auto* vectors = reinterpret_cast<const __m128i*>(units);
        return _mm_packus_epi16(_mm_loadu_si128(vectors), _mm_loadu_si128(vectors + 1));
    }
    static Matches Eq(Bytes bytes, char unit) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(unit)); }
    static Matches Or(Matches one, Matches two) { return _mm_or_si128(one, two); }
    static std::uint64_t Bits(Matches matches)
    {
        return static_cast<std::uint16_t>(_mm_movemask_epi8(matches));
    }

    static constexpr std::size_t kCopyBytes = 16;
    // Two copies a step: four cost more than the steps they save.
    static constexpr std::size_t kStepBytes = 32;
    static void Copy(void* to, const void* from)
    {
        _mm_storeu_si128(static_cast<__m128i*>(to), _mm_loadu_si128(static_cast<const __m128i*>(from)));
    }
};

} // namespace

const Kernel kSse2 = KernelOf<Sse2>();

} // namespace morvane::scan
