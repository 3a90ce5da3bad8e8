// Speed of the conversion core, with the figures that matter reported as
// ratios to baselines measured in the same run: copying the same text, and
// the step-by-step form of the rules.
#include "step_by_step.h"
#include <morvane/conversion.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <map>
#include <string>

namespace {

using Text = std::u16string;
using View = std::u16string_view;

const Text kTypical = u"https://shop.example.com/search/results?q=red%20shoes&sort=&page=2&f[size]=42"
                      u"&ref=&utm_source=mail&x=%2Fa";

// About one argument in every 5.7 code units, a third of them empty, keys
// with brackets, values with %20, %2F and %26.
Text Dense(std::size_t codeUnits)
{
    static const View kCycle[] = {u"a=", u"b[]=1", u"c=%20", u"d=", u"e%5B=%2F", u"f=%26x"};
    Text text = u"https://example.com/p?";
    for (std::size_t i = 0; text.size() + 32 < codeUnits; ++i) {
        text += kCycle[i % std::size(kCycle)];
        text += u'&';
    }
    // A last argument long enough to fill the size exactly.
    text += u"z=";
    text.resize(codeUnits, u'z');
    return text;
}

const Text& Dense1MiB()
{
    static const Text text = Dense((1U << 20) / sizeof(char16_t));
    return text;
}
const Text& Dense8MiB()
{
    static const Text text = Dense((8U << 20) / sizeof(char16_t));
    return text;
}

void BothStages(benchmark::State& state, const Text& input)
{
    // Every input here has a result; a failure would time the wrong path.
    const auto check = morvane::TrimEmptyArguments(input);
    if (!check || !morvane::RewriteToPathForm(check.value().trimmed, check.value().addressPart())) {
        state.SkipWithError("the input has no result");
        return;
    }
    for (auto _ : state) {
        auto trimmed = morvane::TrimEmptyArguments(input);
        auto path = morvane::RewriteToPathForm(trimmed.value().trimmed, trimmed.value().addressPart());
        benchmark::DoNotOptimize(path);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size() * sizeof(char16_t)));
}

void StepByStep(benchmark::State& state, const Text& input)
{
    for (auto _ : state) {
        auto trimmed = morvane::step_by_step::Trim(View(input));
        auto path = morvane::step_by_step::Rewrite(View(trimmed.value().trimmed),
                                                   View(trimmed.value().addressPart()));
        benchmark::DoNotOptimize(path);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size() * sizeof(char16_t)));
}

// cppcheck-suppress constParameterCallback
void CopyToNewString(benchmark::State& state, const Text& input)
{
    for (auto _ : state) {
        Text copy(input);
        benchmark::DoNotOptimize(copy);
    }
}

void Memcpy(benchmark::State& state, const Text& input)
{
    Text target(input.size(), u'\0');
    for (auto _ : state) {
        std::memcpy(target.data(), input.data(), input.size() * sizeof(char16_t));
        benchmark::DoNotOptimize(target);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size() * sizeof(char16_t)));
}

// Keeps each run's time per iteration, in seconds, by name.
class Collector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                seconds[run.benchmark_name()] =
                    run.real_accumulated_time / static_cast<double>(run.iterations);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

void PrintRatio(const Collector& collector, const char* what, const char* numerator, const char* denominator,
                const char* comparison, double target)
{
    const auto top = collector.seconds.find(numerator);
    const auto bottom = collector.seconds.find(denominator);
    if (top == collector.seconds.end() || bottom == collector.seconds.end()) {
        return;
    }
    const double ratio = top->second / bottom->second;
    const bool met = comparison[0] == '<' ? ratio <= target : ratio >= target;
    std::printf("%-46s %10.3f   target %s %g   %s\n", what, ratio, comparison, target,
                met ? "met" : "MISSED");
}

} // namespace

BENCHMARK_CAPTURE(BothStages, typical, kTypical);
BENCHMARK_CAPTURE(CopyToNewString, typical, kTypical);
BENCHMARK_CAPTURE(BothStages, dense_1MiB, Dense1MiB())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(StepByStep, dense_1MiB, Dense1MiB())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Memcpy, dense_1MiB, Dense1MiB())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BothStages, dense_8MiB, Dense8MiB())->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // Freed buffers stay with the process, as they do in a program that has
    // run for a while, so that every case times its own work rather than the
    // kernel clearing fresh pages for each megabyte allocated (otherwise over
    // half of the dense cases' time); the memcpy baseline allocates nothing.
    mallopt(M_MMAP_THRESHOLD, 32 << 20); // the largest it takes
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    std::printf("\nRatios from this run:\n");
    PrintRatio(collector, "typical address / copying it", "BothStages/typical", "CopyToNewString/typical",
               "<=", 4);
    PrintRatio(collector, "step-by-step / core, dense 1 MiB", "StepByStep/dense_1MiB",
               "BothStages/dense_1MiB", ">=", 10);
    PrintRatio(collector, "core throughput / memcpy's, dense 1 MiB", "Memcpy/dense_1MiB",
               "BothStages/dense_1MiB", ">=", 0.03);
    PrintRatio(collector, "dense 8 MiB / dense 1 MiB", "BothStages/dense_8MiB", "BothStages/dense_1MiB",
               "<=", 9);
    return 0;
}
