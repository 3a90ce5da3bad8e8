// The AVX-512 kernel with VBMI2: the trimming loop writes each window's kept
// units in one compress, with no branch for a run.
#include <immintrin.h>

#include <bit>
#include <cstdint>
#include <string_view>

// With the bit instructions, the bit deposits the loop uses among them, which
// every processor with VBMI2 has.
#define MORVANE_KERNEL_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi2,popcnt,lzcnt,bmi,bmi2")))
#include "simd/avx512_vectors.h"
#include "simd/scan_kernel.h"

namespace morvane::scan {
namespace {

struct Avx512Vbmi2 : Avx512Vectors {
    static constexpr std::string_view kName = "avx512vbmi2";

    // The units of `window` whose bits `kept` sets, one behind the other from `to`, and anything behind them
    // up to a window from `to`.
    MORVANE_KERNEL_TARGET static void Compress(char* to, const char* window, std::uint64_t kept)
    {
        _mm512_storeu_si512(to, _mm512_maskz_compress_epi8(kept, _mm512_loadu_si512(window)));
    }
    // Half a window at a time: a vector holds 32 units of UTF-16. A compress
    // straight into memory measured ten times slower than into a register
    // and stored.
    MORVANE_KERNEL_TARGET static void Compress(char16_t* to, const char16_t* window, std::uint64_t kept)
    {
        const auto low = static_cast<__mmask32>(kept);
        _mm512_storeu_si512(to, _mm512_maskz_compress_epi16(low, _mm512_loadu_si512(window)));
        _mm512_storeu_si512(
            to + std::popcount(low),
            _mm512_maskz_compress_epi16(static_cast<__mmask32>(kept >> 32), _mm512_loadu_si512(window + 32)));
    }
    // The bits of `bits` that `mask` selects, packed low; and the low bits of `bits` spread over those of
    // `mask`: Extract(0b1010, 0b1110) -> 0b101, Deposit(0b101, 0b1110) -> 0b1010.
    MORVANE_KERNEL_TARGET static std::uint64_t Extract(std::uint64_t bits, std::uint64_t mask)
    {
        return _pext_u64(bits, mask);
    }
    MORVANE_KERNEL_TARGET static std::uint64_t Deposit(std::uint64_t bits, std::uint64_t mask)
    {
        return _pdep_u64(bits, mask);
    }
};

} // namespace

const Kernel kAvx512Vbmi2 = KernelOf<Avx512Vbmi2>();

} // namespace morvane::scan
