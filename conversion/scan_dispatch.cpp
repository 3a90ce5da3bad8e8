// Which kernel runs: decided once, from what the processor offers, and
// overridable through MORVANE_KERNEL so that tests and fuzz runs exercise
// every kernel the machine has.
#include "scan.h"

#include <cstdlib>
#include <vector>

namespace morvane::scan {
namespace {

std::vector<const Kernel*> Detect()
{
    std::vector<const Kernel*> kernels{&kPortable};
#if defined(__x86_64__)
    kernels.push_back(&kSse2);
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) {
        kernels.push_back(&kAvx2);
    }
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")) {
        kernels.push_back(&kAvx512);
    }
#endif
    return kernels;
}

const Kernel& Choose(std::span<const Kernel* const> kernels)
{
    // Read once, before any thread of the caller's can be converting.
    // NOLINTNEXTLINE(concurrency-mt-unsafe)
    if (const char* forced = std::getenv("MORVANE_KERNEL")) {
        for (const Kernel* kernel : kernels) {
            if (kernel->name == forced) {
                return *kernel;
            }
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
