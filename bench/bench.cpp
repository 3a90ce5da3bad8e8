// Speed of the conversion core, with the figures that matter reported as
// ratios to baselines measured in the same run: copying the same text, and
// the step-by-step form of the rules. The processor switches between speed
// states, so cases run interleaved, several times each, and the ratios are
// of medians; Explain's to Convert's is taken from the two run in alternate
// batches, side by side.
#include "step_by_step.h"
#include "walk/internal.h"
#include <morvane/conversion.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <map>
#include <string>
#include <vector>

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

// The typical address as bytes, the filter's code unit.
const std::string kTypicalBytes(kTypical.begin(), kTypical.end());

// A typical address whose keys are escaped array brackets, some values empty.
const Text kBracketKeys = u"https://shop.example.com/search/results?f%5Bsize%5D=42&f%5Bcolor%5D=red"
                          u"&f%5Bbrand%5D=&q=shoes&f%5Bprice%5D%5Bmax%5D=100&sort=&page=2";

// Both stages as a caller converting many addresses runs them: appended to
// one string that is reused, so nothing is allocated once it has grown.
template <typename CharT>
void AppendWith(benchmark::State& state, const morvane::scan::Kernel& kernel,
                const std::basic_string<CharT>& input, morvane::Mode mode)
{
    std::basic_string<CharT> out;
    // Every input here has a result; a failure would time the wrong path.
    if (!morvane::internal::AppendConvertedWith(kernel, input, mode, out)) {
        state.SkipWithError("the input has no result");
        return;
    }
    for (auto _ : state) {
        out.clear();
        auto appended = morvane::internal::AppendConvertedWith(kernel, input, mode, out);
        benchmark::DoNotOptimize(appended);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size() * sizeof(CharT)));
}

void AppendBoth(benchmark::State& state, const morvane::scan::Kernel& kernel, const Text& input)
{
    AppendWith(state, kernel, input, morvane::Mode::PathForm);
}

template <typename CharT>
void BothStages(benchmark::State& state, const std::basic_string<CharT>& input)
{
    AppendWith(state, morvane::scan::Active(), input, morvane::Mode::PathForm);
}

// The first stage alone, as the filter runs it without New Mode.
void TrimOnly(benchmark::State& state, const Text& input)
{
    AppendWith(state, morvane::scan::Active(), input, morvane::Mode::TrimOnly);
}

// Both stages or the first alone written straight into memory the caller
// sized once from the bound, as the filter writes into its output block.
template <typename CharT>
void Into(benchmark::State& state, const std::basic_string<CharT>& input, morvane::Mode mode)
{
    std::vector<CharT> out(morvane::ConvertedBound(input.size(), mode));
    if (!morvane::ConvertInto(input, mode, out.data())) {
        state.SkipWithError("the input has no result");
        return;
    }
    for (auto _ : state) {
        auto written = morvane::ConvertInto(input, mode, out.data());
        benchmark::DoNotOptimize(written);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size() * sizeof(CharT)));
}
template <typename CharT>
void BothStagesInto(benchmark::State& state, const std::basic_string<CharT>& input)
{
    Into(state, input, morvane::Mode::PathForm);
}
void TrimOnlyInto(benchmark::State& state, const Text& input)
{
    Into(state, input, morvane::Mode::TrimOnly);
}

// The same from memory readable past the input's end, as a block of lines is, read in place: appended, and
// into memory.
template <typename CharT>
std::basic_string<CharT> PaddedCopy(const std::basic_string<CharT>& input)
{
    return input + std::basic_string<CharT>(morvane::kPaddingUnits, CharT('x'));
}
template <typename CharT>
void BothStagesPadded(benchmark::State& state, const std::basic_string<CharT>& input)
{
    const std::basic_string<CharT> memory = PaddedCopy(input);
    const morvane::PaddedView<CharT> padded(memory, input.size());
    std::basic_string<CharT> out;
    if (!morvane::AppendConverted(padded, morvane::Mode::PathForm, out)) {
        state.SkipWithError("the input has no result");
        return;
    }
    for (auto _ : state) {
        out.clear();
        auto appended = morvane::AppendConverted(padded, morvane::Mode::PathForm, out);
        benchmark::DoNotOptimize(appended);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size() * sizeof(CharT)));
}
template <typename CharT>
void BothStagesPaddedInto(benchmark::State& state, const std::basic_string<CharT>& input)
{
    const std::basic_string<CharT> memory = PaddedCopy(input);
    const morvane::PaddedView<CharT> padded(memory, input.size());
    std::vector<CharT> out(morvane::ConvertedBound(input.size(), morvane::Mode::PathForm));
    if (!morvane::ConvertInto(padded, morvane::Mode::PathForm, out.data())) {
        state.SkipWithError("the input has no result");
        return;
    }
    for (auto _ : state) {
        auto written = morvane::ConvertInto(padded, morvane::Mode::PathForm, out.data());
        benchmark::DoNotOptimize(written);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size() * sizeof(CharT)));
}

// The same through Convert, which returns a new string each time.
void Convert(benchmark::State& state, const Text& input, morvane::Mode mode)
{
    for (auto _ : state) {
        auto path = morvane::Convert(input, mode);
        benchmark::DoNotOptimize(path);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size() * sizeof(char16_t)));
}

// The result and what the user is told about it, as the window asks for them.
void Explain(benchmark::State& state, const Text& input, morvane::Mode mode)
{
    for (auto _ : state) {
        auto explained = morvane::Explain(input, mode);
        benchmark::DoNotOptimize(explained);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size() * sizeof(char16_t)));
}

// The median of a list, or 0 when it is empty.
double MedianOf(std::vector<double> values)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The time of `measured` over that of `base` on an input of `units`, the two run in alternate batches of a
// few microseconds, each batch first in turn: the counter "ratio" is the median of the batches' ratios. A
// processor that changes speed between repetitions, or within one, then slows both sides of a ratio alike.
template <typename Measured, typename Base>
void Paired(benchmark::State& state, std::size_t units, Measured measured, Base base)
{
    using Clock = std::chrono::steady_clock;
    // Batches of about this many units, so that a short input's outlasts the clock's own cost.
    constexpr std::size_t kBatchUnits = 4096;
    const std::size_t calls = std::max<std::size_t>(1, kBatchUnits / std::max<std::size_t>(units, 1));
    const auto timed = [&](const auto& call) {
        const auto start = Clock::now();
        for (std::size_t k = 0; k < calls; ++k) {
            call();
        }
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    std::vector<double> ratios;
    bool baseFirst = true;
    for (auto _ : state) {
        double baseTime = 0;
        double measuredTime = 0;
        if (baseFirst) {
            baseTime = timed(base);
            measuredTime = timed(measured);
        } else {
            measuredTime = timed(measured);
            baseTime = timed(base);
        }
        baseFirst = !baseFirst;
        ratios.push_back(measuredTime / baseTime);
    }
    state.counters["ratio"] = MedianOf(std::move(ratios));
}

// Explain over Convert.
void ExplainOverConvert(benchmark::State& state, const Text& input, morvane::Mode mode)
{
    Paired(
        state, input.size(),
        [&] {
            auto explained = morvane::Explain(input, mode);
            benchmark::DoNotOptimize(explained);
        },
        [&] {
            auto path = morvane::Convert(input, mode);
            benchmark::DoNotOptimize(path);
        });
}

// Both stages, appended to a reused string or written into memory sized once, over copying the input into a
// new string.
template <typename CharT>
void Copied(const std::basic_string<CharT>& input)
{
    std::basic_string<CharT> copy(input);
    benchmark::DoNotOptimize(copy);
}
template <typename CharT>
void AppendedOverCopy(benchmark::State& state, const std::basic_string<CharT>& input)
{
    std::basic_string<CharT> out;
    Paired(
        state, input.size(),
        [&] {
            out.clear();
            auto appended = morvane::AppendConverted(input, morvane::Mode::PathForm, out);
            benchmark::DoNotOptimize(appended);
            benchmark::DoNotOptimize(out.data());
        },
        [&] { Copied(input); });
}
template <typename CharT>
void IntoOverCopy(benchmark::State& state, const std::basic_string<CharT>& input)
{
    std::vector<CharT> out(morvane::ConvertedBound(input.size(), morvane::Mode::PathForm));
    Paired(
        state, input.size(),
        [&] {
            auto written = morvane::ConvertInto(input, morvane::Mode::PathForm, out.data());
            benchmark::DoNotOptimize(written);
            benchmark::ClobberMemory();
        },
        [&] { Copied(input); });
}

void StepByStep(benchmark::State& state, const Text& input)
{
    for (auto _ : state) {
        auto trimmed = morvane::step_by_step::Trim(View(input));
        auto path = morvane::step_by_step::Rewrite(View(trimmed.value().address()),
                                                   View(trimmed.value().addressPart()));
        benchmark::DoNotOptimize(path);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size() * sizeof(char16_t)));
}

// cppcheck-suppress constParameterCallback
template <typename CharT>
void CopyToNewString(benchmark::State& state, const std::basic_string<CharT>& input)
{
    for (auto _ : state) {
        std::basic_string<CharT> copy(input);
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

// Keeps each repetition's time per iteration, in seconds, by case; shows
// only the summaries when there are repetitions.
class Collector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, std::vector<double>> seconds;
    std::map<std::string, std::vector<double>> ratios; // each repetition's counter "ratio", by case

    void ReportRuns(const std::vector<Run>& runs) override
    {
        std::vector<Run> shown;
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                seconds[run.run_name.str()].push_back(run.real_accumulated_time /
                                                      static_cast<double>(run.iterations));
                if (const auto ratio = run.counters.find("ratio"); ratio != run.counters.end()) {
                    ratios[run.run_name.str()].push_back(ratio->second.value);
                }
            }
            if (run.run_type == Run::RT_Aggregate || run.repetitions <= 1) {
                shown.push_back(run);
            }
        }
        ConsoleReporter::ReportRuns(shown);
    }

    /// The median time of a case, or 0 when it did not run.
    [[nodiscard]] double Median(const std::string& name) const { return MedianIn(seconds, name); }
    /// The median of a paired case's ratios, or 0 when it did not run.
    [[nodiscard]] double MedianRatio(const std::string& name) const { return MedianIn(ratios, name); }

private:
    static double MedianIn(const std::map<std::string, std::vector<double>>& values, const std::string& name)
    {
        const auto found = values.find(name);
        return found == values.end() ? 0 : MedianOf(found->second);
    }
};

// A ratio and its target (none where it is 0).
void PrintRatio(const std::string& what, double ratio, const char* comparison, double target)
{
    if (ratio == 0) {
        return;
    }
    if (target == 0) {
        std::printf("%-50s %10.3f\n", what.c_str(), ratio);
        return;
    }
    const bool met = comparison[0] == '<' ? ratio <= target : ratio >= target;
    std::printf("%-50s %10.3f   target %s %g   %s\n", what.c_str(), ratio, comparison, target,
                met ? "met" : "MISSED");
}

// The ratio of two cases' medians and its target.
void PrintRatio(const Collector& collector, const std::string& what, const std::string& numerator,
                const std::string& denominator, const char* comparison, double target)
{
    const double top = collector.Median(numerator);
    const double bottom = collector.Median(denominator);
    PrintRatio(what, top == 0 || bottom == 0 ? 0 : top / bottom, comparison, target);
}

} // namespace

BENCHMARK_CAPTURE(BothStages, typical, kTypical);
BENCHMARK_CAPTURE(CopyToNewString, typical, kTypical);
BENCHMARK_CAPTURE(Convert, typical, kTypical, morvane::Mode::PathForm);
BENCHMARK_CAPTURE(Explain, typical, kTypical, morvane::Mode::PathForm);
BENCHMARK_CAPTURE(Convert, typical_trim, kTypical, morvane::Mode::TrimOnly);
BENCHMARK_CAPTURE(Explain, typical_trim, kTypical, morvane::Mode::TrimOnly);
BENCHMARK_CAPTURE(Convert, dense_1MiB, Dense1MiB(), morvane::Mode::PathForm)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Explain, dense_1MiB, Dense1MiB(), morvane::Mode::PathForm)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Convert, dense_1MiB_trim, Dense1MiB(), morvane::Mode::TrimOnly)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Explain, dense_1MiB_trim, Dense1MiB(), morvane::Mode::TrimOnly)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Convert, dense_8MiB, Dense8MiB(), morvane::Mode::PathForm)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Explain, dense_8MiB, Dense8MiB(), morvane::Mode::PathForm)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Convert, dense_8MiB_trim, Dense8MiB(), morvane::Mode::TrimOnly)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Explain, dense_8MiB_trim, Dense8MiB(), morvane::Mode::TrimOnly)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ExplainOverConvert, typical, kTypical, morvane::Mode::PathForm);
BENCHMARK_CAPTURE(ExplainOverConvert, typical_trim, kTypical, morvane::Mode::TrimOnly);
BENCHMARK_CAPTURE(ExplainOverConvert, dense_1MiB, Dense1MiB(), morvane::Mode::PathForm)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ExplainOverConvert, dense_1MiB_trim, Dense1MiB(), morvane::Mode::TrimOnly)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ExplainOverConvert, dense_8MiB, Dense8MiB(), morvane::Mode::PathForm)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ExplainOverConvert, dense_8MiB_trim, Dense8MiB(), morvane::Mode::TrimOnly)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(AppendedOverCopy, typical, kTypical);
BENCHMARK_CAPTURE(AppendedOverCopy, typical_bytes, kTypicalBytes);
BENCHMARK_CAPTURE(AppendedOverCopy, bracket_keys, kBracketKeys);
BENCHMARK_CAPTURE(IntoOverCopy, typical, kTypical);
BENCHMARK_CAPTURE(IntoOverCopy, typical_bytes, kTypicalBytes);
BENCHMARK_CAPTURE(IntoOverCopy, bracket_keys, kBracketKeys);
BENCHMARK_CAPTURE(BothStages, typical_bytes, kTypicalBytes);
BENCHMARK_CAPTURE(CopyToNewString, typical_bytes, kTypicalBytes);
BENCHMARK_CAPTURE(BothStages, bracket_keys, kBracketKeys);
BENCHMARK_CAPTURE(CopyToNewString, bracket_keys, kBracketKeys);
BENCHMARK_CAPTURE(BothStages, dense_1MiB, Dense1MiB())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(TrimOnly, dense_1MiB, Dense1MiB())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(StepByStep, dense_1MiB, Dense1MiB())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Memcpy, dense_1MiB, Dense1MiB())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BothStages, dense_8MiB, Dense8MiB())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BothStagesInto, typical, kTypical);
BENCHMARK_CAPTURE(BothStagesInto, typical_bytes, kTypicalBytes);
BENCHMARK_CAPTURE(BothStagesInto, bracket_keys, kBracketKeys);
BENCHMARK_CAPTURE(BothStagesInto, dense_1MiB, Dense1MiB())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(TrimOnlyInto, dense_1MiB, Dense1MiB())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BothStagesPadded, typical, kTypical);
BENCHMARK_CAPTURE(BothStagesPadded, typical_bytes, kTypicalBytes);
BENCHMARK_CAPTURE(BothStagesPadded, bracket_keys, kBracketKeys);
BENCHMARK_CAPTURE(BothStagesPaddedInto, typical, kTypical);
BENCHMARK_CAPTURE(BothStagesPaddedInto, typical_bytes, kTypicalBytes);
BENCHMARK_CAPTURE(BothStagesPaddedInto, bracket_keys, kBracketKeys);

int main(int argc, char** argv)
{
    // Freed buffers stay with the process, as they do in a program that has
    // run for a while, so that every case times its own work rather than the
    // kernel clearing fresh pages for each megabyte allocated (otherwise over
    // half of the dense cases' time); the memcpy baseline allocates nothing.
    mallopt(M_MMAP_THRESHOLD, 32 << 20); // the largest it takes
    mallopt(M_TRIM_THRESHOLD, 512 << 20);

    // One case per kernel that this processor runs.
    std::vector<std::string> kernelNames;
    for (const morvane::scan::Kernel* kernel : morvane::scan::Supported()) {
        const std::string name(kernel->name);
        kernelNames.push_back(name);
        benchmark::RegisterBenchmark(("Kernel/typical/" + name).c_str(), [kernel](benchmark::State& state) {
            AppendBoth(state, *kernel, kTypical);
        });
        benchmark::RegisterBenchmark(("Kernel/dense_1MiB/" + name).c_str(), [kernel](
                                                                                benchmark::State& state) {
            AppendBoth(state, *kernel, Dense1MiB());
        })->Unit(benchmark::kMicrosecond);
    }

    // Interleaved repetitions unless the command line says otherwise; a
    // later flag overrides an earlier one.
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=9";
    std::string interleaving = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, {repetitions.data(), interleaving.data()});
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) {
        return 1;
    }
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    std::printf("\nRatios of medians from this run:\n");
    // Each ratio of this run's medians and its target (none where the comparison is empty).
    struct Ratio {
        const char* what;
        const char* numerator;
        const char* denominator;
        const char* comparison;
        double target;
    };
    static const Ratio kRatios[] = {
        {"typical address, appending / copying it", "BothStages/typical", "CopyToNewString/typical", "<=", 4},
        {"typical address, Convert / copying it", "Convert/typical", "CopyToNewString/typical", "", 0},
        {"typical address as bytes, appending / copying it", "BothStages/typical_bytes",
         "CopyToNewString/typical_bytes", "<=", 4},
        {"bracket keys, appending / copying it", "BothStages/bracket_keys", "CopyToNewString/bracket_keys",
         "<=", 5},
        {"step-by-step / core, dense 1 MiB", "StepByStep/dense_1MiB", "BothStages/dense_1MiB", ">=", 15},
        {"core throughput / memcpy's, dense 1 MiB", "Memcpy/dense_1MiB", "BothStages/dense_1MiB", ">=", 0.05},
        {"trim-only throughput / memcpy's, dense 1 MiB", "Memcpy/dense_1MiB", "TrimOnly/dense_1MiB",
         ">=", 0.25},
        {"typical address, into memory / copying it", "BothStagesInto/typical", "CopyToNewString/typical",
         "<=", 4},
        {"typical address as bytes, into memory / copying it", "BothStagesInto/typical_bytes",
         "CopyToNewString/typical_bytes", "<=", 4},
        {"bracket keys, into memory / copying it", "BothStagesInto/bracket_keys",
         "CopyToNewString/bracket_keys", "<=", 5},
        {"core into memory, throughput / memcpy's, dense 1 MiB", "Memcpy/dense_1MiB",
         "BothStagesInto/dense_1MiB", ">=", 0.05},
        {"trim-only into memory, throughput / memcpy's, dense 1 MiB", "Memcpy/dense_1MiB",
         "TrimOnlyInto/dense_1MiB", ">=", 0.25},
        // Read in place from padded memory, as the filter reads its lines.
        {"typical address, padded, appending / copying it", "BothStagesPadded/typical",
         "CopyToNewString/typical", "<=", 4},
        {"typical address as bytes, padded, appending / copying it", "BothStagesPadded/typical_bytes",
         "CopyToNewString/typical_bytes", "<=", 4},
        {"bracket keys, padded, appending / copying it", "BothStagesPadded/bracket_keys",
         "CopyToNewString/bracket_keys", "<=", 5},
        {"typical address, padded, into memory / copying it", "BothStagesPaddedInto/typical",
         "CopyToNewString/typical", "<=", 4},
        {"typical address as bytes, padded, into memory / copying it", "BothStagesPaddedInto/typical_bytes",
         "CopyToNewString/typical_bytes", "<=", 4},
        {"bracket keys, padded, into memory / copying it", "BothStagesPaddedInto/bracket_keys",
         "CopyToNewString/bracket_keys", "<=", 5},
        {"dense 8 MiB / dense 1 MiB", "BothStages/dense_8MiB", "BothStages/dense_1MiB", "<=", 9},
        // What the window runs, the same walk with its report recorded; the targets are on the same ratios
        // run side by side, below.
        {"typical address, Explain / Convert", "Explain/typical", "Convert/typical", "", 0},
        {"typical address, trim-only, Explain / Convert", "Explain/typical_trim", "Convert/typical_trim", "",
         0},
        {"dense 1 MiB, Explain / Convert", "Explain/dense_1MiB", "Convert/dense_1MiB", "", 0},
        {"dense 1 MiB, trim-only, Explain / Convert", "Explain/dense_1MiB_trim", "Convert/dense_1MiB_trim",
         "", 0},
        {"dense 8 MiB, Explain / Convert", "Explain/dense_8MiB", "Convert/dense_8MiB", "", 0},
        {"dense 8 MiB, trim-only, Explain / Convert", "Explain/dense_8MiB_trim", "Convert/dense_8MiB_trim",
         "", 0},
    };
    for (const Ratio& ratio : kRatios) {
        PrintRatio(collector, ratio.what, ratio.numerator, ratio.denominator, ratio.comparison, ratio.target);
    }
    // Some of the same, and Explain against Convert, run side by side.
    std::printf("\nRatios run side by side, in alternate batches:\n");
    struct PairedRatio {
        const char* what;
        const char* name;
        double target;
    };
    static const PairedRatio kPaired[] = {
        {"typical address, appending / copying it", "AppendedOverCopy/typical", 4},
        {"typical address as bytes, appending / copying it", "AppendedOverCopy/typical_bytes", 4},
        {"bracket keys, appending / copying it", "AppendedOverCopy/bracket_keys", 5},
        {"typical address, into memory / copying it", "IntoOverCopy/typical", 4},
        {"typical address as bytes, into memory / copying it", "IntoOverCopy/typical_bytes", 4},
        {"bracket keys, into memory / copying it", "IntoOverCopy/bracket_keys", 5},
        {"typical address, Explain / Convert", "ExplainOverConvert/typical", 1.3},
        {"typical address, trim-only, Explain / Convert", "ExplainOverConvert/typical_trim", 1.3},
        {"dense 1 MiB, Explain / Convert", "ExplainOverConvert/dense_1MiB", 1.3},
        {"dense 1 MiB, trim-only, Explain / Convert", "ExplainOverConvert/dense_1MiB_trim", 1.3},
        {"dense 8 MiB, Explain / Convert", "ExplainOverConvert/dense_8MiB", 1.3},
        {"dense 8 MiB, trim-only, Explain / Convert", "ExplainOverConvert/dense_8MiB_trim", 1.3},
    };
    for (const PairedRatio& paired : kPaired) {
        PrintRatio(paired.what, collector.MedianRatio(paired.name), "<=", paired.target);
    }
    for (const std::string& name : kernelNames) {
        // The wider target holds where AVX-512 is there to reach it.
        const double target = name.starts_with("avx512") ? 0.10 : name == "portable" ? 0 : 0.05;
        PrintRatio(collector, name + ": throughput / memcpy's, dense 1 MiB", "Memcpy/dense_1MiB",
                   "Kernel/dense_1MiB/" + name, ">=", target);
        PrintRatio(collector, name + ": typical address / copying it", "Kernel/typical/" + name,
                   "CopyToNewString/typical", "", 0);
    }
    return 0;
}
