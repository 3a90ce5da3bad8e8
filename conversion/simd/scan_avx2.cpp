// The AVX2 kernel: thirty-two bytes a compare.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

// With the bit instructions every processor with AVX2 has, which walking the
// masks uses at each argument.
#define MORVANE_KERNEL_TARGET __attribute__((target("avx2,popcnt,lzcnt,bmi,bmi2")))
#include "simd/scan_kernel.h"

namespace morvane::scan {
namespace {

struct Avx2 {
    static constexpr std::string_view kName = "avx2";
    static constexpr bool kBitInstructions = true;
    static constexpr std::size_t kUnits = 32;
    using Bytes = __m256i;
    using Matches = __m256i;

    MORVANE_KERNEL_TARGET static Bytes Load(const char* units)
    {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(units));
    }
    // Packed with unsigned saturation, as in the SSE2 kernel; packing works
    // within each 128-bit half, so the 64-bit quarters are put back in order
    // afterwards.
    MORVANE_KERNEL_TARGET static Bytes Load(const char16_t* units)
    {
        const auto* vectors = reinterpret_cast<const __m256i*>(units);
        return _mm256_permute4x64_epi64(
            _mm256_packus_epi16(_mm256_loadu_si256(vectors), _mm256_loadu_si256(vectors + 1)), 0xD8);
    }
    MORVANE_KERNEL_TARGET static Matches Eq(Bytes bytes, char unit)
    {
        return _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(unit));
    }
    MORVANE_KERNEL_TARGET static Matches Or(Matches one, Matches two) { return _mm256_or_si256(one, two); }
    MORVANE_KERNEL_TARGET static std::uint64_t Bits(Matches matches)
    {
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(matches));
    }

    static constexpr std::size_t kCopyBytes = 32;
    static constexpr std::size_t kStepBytes = 64;
    MORVANE_KERNEL_TARGET static void Copy(void* to, const void* from)
    {
        _mm256_storeu_si256(static_cast<__m256i*>(to), _mm256_loadu_si256(static_cast<const __m256i*>(from)));
    }
};

} // namespace

const Kernel kAvx2 = KernelOf<Avx2>();

} // namespace morvane::scan
