// The fuzz targets' properties on random inputs, and every kernel the module
// holds against the portable one, for a build that has no fuzzer: the WebAssembly modules, run under node.
// Usage: properties [INPUTS [SEED]].
#include "alphabet.h"
#include "properties.h"
#include "walk/internal.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace morvane;
using fuzz::Require;

// A text of random length drawn from `units`, most of them short and some
// longer than a few windows.
template <typename CharT>
std::basic_string<CharT> Draw(std::mt19937& random, const std::vector<CharT>& units)
{
    // About one draw in eight may run to 600 units, the others to 80 at most. The length itself is
    // drawn next, so a draw with the higher limit can still come out short.
    const std::size_t longest = random() % 8 == 0 ? 600 : 80;
    // The remainder runs from 0 to `longest` inclusive, so the empty text is drawn too.
    std::basic_string<CharT> text(random() % (longest + 1), CharT{});
    // `units` must not be empty, as its size is the divisor.
    std::generate(text.begin(), text.end(), [&] { return units[random() % units.size()]; });
    return text;
}

// Each kernel classifies every window and converts every text as the portable one does.
template <typename CharT>
void CheckKernels(const std::basic_string<CharT>& text)
{
    // Cut or padded with 'a' to exactly one window, whatever the text's length: only the first
    // kWindowUnits units of a longer text are classified here, while the conversion below takes
    // the whole text.
    std::basic_string<CharT> window = text;
    window.resize(scan::kWindowUnits, CharT('a'));
    scan::Classes expected;
    scan::ClassifyInto(scan::kPortable, window.data(), expected);
    for (const Mode mode : {Mode::TrimOnly, Mode::PathForm}) {
        std::vector<CharT> portable(ConvertedBound(text.size(), mode));
        const auto reference = internal::ConvertIntoWith(scan::kPortable, text, mode, portable.data());
        for (const scan::Kernel* kernel : scan::Supported()) {
            scan::Classes masks;
            scan::ClassifyInto(*kernel, window.data(), masks);
            Require(masks == expected, "a kernel classifies a window as the portable one does");
            std::vector<CharT> into(ConvertedBound(text.size(), mode));
            const auto written = internal::ConvertIntoWith(*kernel, text, mode, into.data());
            // Comes before the comparison of the output, which reads `*reference` on the strength
            // of `written` alone. Where neither has a result, the reasons are not compared.
            Require(written.has_value() == reference.has_value(), "a kernel agrees on a result");
            if (written) {
                // Only the units reported as written are compared; the rest of either buffer,
                // sized by ConvertedBound, is left out.
                Require(std::equal(into.begin(), into.begin() + static_cast<std::ptrdiff_t>(*written),
                                   portable.begin(),
                                   portable.begin() + static_cast<std::ptrdiff_t>(*reference)) &&
                            *written == *reference,
                        "a kernel converts as the portable one does");
            }
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    const unsigned long inputs = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 20000;
    const unsigned long seed = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1;
    // One generator feeds every draw, and lengths and units come from plain remainders, so a seed
    // repeats the same texts. An added or moved draw changes all that follow it.
    std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
    const std::string rules = test::RuleAlphabet();
    const std::vector<char> ruleBytes(rules.begin(), rules.end());
    const std::vector<char16_t> ruleUnits(rules.begin(), rules.end());
    const std::vector<char> kernelBytes = test::KernelAlphabet<char>();
    const std::vector<char16_t> kernelUnits = test::KernelAlphabet<char16_t>();
    for (unsigned long i = 0; i < inputs; ++i) {
        // Named because the view passed on needs its text alive; the temporary in the char16_t
        // call lasts until that call returns.
        const std::string bytes = Draw(random, ruleBytes);
        (void)fuzz::CheckBothStages(std::string_view(bytes));
        (void)fuzz::CheckBothStages(std::u16string_view(Draw(random, ruleUnits)));
        // The two widths get separate draws, so their texts differ.
        CheckKernels(Draw(random, kernelBytes));
        CheckKernels(Draw(random, kernelUnits));
    }
    std::printf("kernels:");
    for (const scan::Kernel* kernel : scan::Supported()) {
        // The precision printf takes here is an int, and it bounds the read, so the name needs no
        // terminating null.
        std::printf(" %.*s", static_cast<int>(kernel->name.size()), kernel->name.data());
    }
    // `inputs` counts rounds of four texts: the default 20000 makes 80000 in all.
    std::printf("; active: %.*s; %lu inputs of each kind held every property\n",
                static_cast<int>(scan::Active().name.size()), scan::Active().name.data(), inputs);
    return 0;
}
