// The AVX-512 (F and BW) vectors of a kernel, shared by the kernels that
// build on them. A kernel file defines MORVANE_KERNEL_TARGET first, so that
// each compiles its own copy for its own instruction set.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#ifndef MORVANE_KERNEL_TARGET
#error "a kernel file defines MORVANE_KERNEL_TARGET before it includes avx512_vectors.h"
#endif

// NOLINTBEGIN(misc-include-cleaner)
namespace morvane::scan {
namespace {

// All of a kernel's wrapper but its name.
struct Avx512Vectors {
    static constexpr bool kBitInstructions = true;
    static constexpr std::size_t kUnits = 64;
    using Bytes = __m512i;
    using Matches = std::uint64_t;

    MORVANE_KERNEL_TARGET static Bytes Load(const char* units) { return _mm512_loadu_si512(units); }
    // Packed with unsigned saturation, as in the SSE2 kernel; packing works
    // within each 128-bit lane, so the 64-bit quarters are put back in order
    // afterwards (the masked form, as the plain one leaves GCC 12 warning
    // about its own undefined operand).
    MORVANE_KERNEL_TARGET static Bytes Load(const char16_t* units)
    {
        return _mm512_maskz_permutexvar_epi64(
            0xFF, _mm512_set_epi64(7, 5, 3, 1, 6, 4, 2, 0),
            _mm512_packus_epi16(_mm512_loadu_si512(units), _mm512_loadu_si512(units + 32)));
    }
    MORVANE_KERNEL_TARGET static Matches Eq(Bytes bytes, char unit)
    {
        return _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(unit));
    }
    MORVANE_KERNEL_TARGET static Matches Or(Matches one, Matches two) { return one | two; }
    MORVANE_KERNEL_TARGET static std::uint64_t Bits(Matches matches) { return matches; }

    // A 256-bit copy, as sixty-four-byte stores gain nothing on runs this
    // short.
    static constexpr std::size_t kCopyBytes = 32;
    static constexpr std::size_t kStepBytes = 64;
    MORVANE_KERNEL_TARGET static void Copy(void* to, const void* from)
    {
        _mm256_storeu_si256(static_cast<__m256i*>(to), _mm256_loadu_si256(static_cast<const __m256i*>(from)));
    }
};

} // namespace
} // namespace morvane::scan
// NOLINTEND(misc-include-cleaner)
