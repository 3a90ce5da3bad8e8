// Which kernel runs: decided once, from what the processor offers, and
// overridable through MORVANE_KERNEL so that tests and fuzz runs exercise
// every kernel the machine has.
#include "simd/scan.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace morvane::scan {
namespace {

#if defined(__x86_64__)
// LZCNT, which not every compiler's __builtin_cpu_supports names.
bool HasLzcnt()
{
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    return __get_cpuid(0x80000001U, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_LZCNT) != 0;
}
#endif

std::vector<const Kernel*> Detect()
{
    std::vector<const Kernel*> kernels{&kPortable};
#if defined(__x86_64__)
    kernels.push_back(&kSse2);
    __builtin_cpu_init();
    // The bit instructions walking the masks uses, which every processor
    // with AVX2 has (Kernel::bitInstructions).
    const bool bits = __builtin_cpu_supports("popcnt") && HasLzcnt() && __builtin_cpu_supports("bmi") &&
                      __builtin_cpu_supports("bmi2");
    // AVX2 is preferred to AVX-512: with nothing but compares to do, the
    // 512-bit kernel measured slower on a processor that lowers its clock
    // for 512-bit instructions.
    if (bits && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")) {
        kernels.push_back(&kAvx512);
    }
    if (bits && __builtin_cpu_supports("avx2")) {
        kernels.push_back(&kAvx2);
    }
    // Preferred to both where it runs: its trimming writes a window in one
    // compress, and on the processor measured, which has it, its New Mode ran
    // as fast as AVX2's.
    if (bits && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vbmi2")) {
        kernels.push_back(&kAvx512Vbmi2);
    }
#endif
#if defined(__wasm_simd128__)
    // A module built with these instructions loads only where they run.
    kernels.push_back(&kSimd128);
#endif
    return kernels;
}

const Kernel& Choose(std::span<const Kernel* const> kernels)
{
    // Read once, before any thread of the caller's can be converting.
    // NOLINTNEXTLINE(concurrency-mt-unsafe)
    if (const char* forced = std::getenv("MORVANE_KERNEL")) {
        const auto named = std::find_if(kernels.begin(), kernels.end(),
                                        [forced](const Kernel* kernel) { return kernel->name == forced; });
        if (named != kernels.end()) {
            return **named;
        }
    }
    return *kernels.back();
}

} // namespace

std::span<const Kernel* const> Supported()
{
    static const std::vector<const Kernel*> kernels = Detect();
    return kernels;
}

const Kernel& Active()
{
    static const Kernel& kernel = Choose(Supported());
    return kernel;
}

} // namespace morvane::scan
