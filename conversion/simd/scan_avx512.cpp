// The AVX-512 kernel (F and BW): a compare straight into a mask register.

// With the bit instructions every processor with AVX-512 has.
#define MORVANE_KERNEL_TARGET __attribute__((target("avx512f,avx512bw,popcnt,lzcnt,bmi,bmi2")))
#include "simd/avx512_vectors.h"
#include "simd/scan_kernel.h"

#include <string_view>

namespace morvane::scan {
namespace {

struct Avx512 : Avx512Vectors {
    // Read by KernelOf, which cppcheck does not follow into.
    // cppcheck-suppress unusedStructMember
    static constexpr std::string_view kName = "avx512";
};

} // namespace

const Kernel kAvx512 = KernelOf<Avx512>();

} // namespace morvane::scan
