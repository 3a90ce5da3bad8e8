// The first stage's trimming loop, stated once for every kernel. A kernel
// file includes it inside its own unnamed namespace, after defining
//   MORVANE_TRIM_TARGET       its target attribute (empty for the baseline),
//   AmpersandsAndEquals(w)    the TwoMasks of the 64 units from `w`,
//   kCopyBytes, CopyVector    its widest copy, 16 or 32 bytes, unaligned,
//   kStepBytes                a run copy's step, whole copies, at most 64,
// so that each instantiation is compiled for that file's instruction set and
// none is shared with another kernel's.
// NOLINTBEGIN(misc-include-cleaner, misc-definitions-in-headers)

// The first and the last sizeof(Word) of `bytes` >= sizeof(Word) bytes,
// which cover them all when `bytes` is at most twice that.
template <typename Word>
MORVANE_TRIM_TARGET void CopyEnds(char* to, const char* from, std::size_t bytes)
{
    Word first;
    Word last;
    std::memcpy(&first, from, sizeof(Word));
    std::memcpy(&last, from + bytes - sizeof(Word), sizeof(Word));
    std::memcpy(to, &first, sizeof(Word));
    std::memcpy(to + bytes - sizeof(Word), &last, sizeof(Word));
}

// Exactly `bytes` bytes, with no call: the runs near the end of a short text.
MORVANE_TRIM_TARGET void CopyExactly(char* to, const char* from, std::size_t bytes)
{
    if (bytes >= kCopyBytes) {
        for (std::size_t k = 0; k + kCopyBytes < bytes; k += kCopyBytes) {
            CopyVector(to + k, from + k);
        }
        CopyVector(to + bytes - kCopyBytes, from + bytes - kCopyBytes);
        // Where the widest copy is sixteen bytes, sixteen are copied above.
        // cppcheck-suppress knownConditionTrueFalse
    } else if (kCopyBytes > 16 && bytes >= 16) {
        CopyEnds<__m128i>(to, from, bytes);
    } else if (bytes >= 8) {
        CopyEnds<std::uint64_t>(to, from, bytes);
    } else if (bytes >= 4) {
        CopyEnds<std::uint32_t>(to, from, bytes);
    } else if (bytes >= 2) {
        CopyEnds<std::uint16_t>(to, from, bytes);
    } else if (bytes == 1) {
        *to = *from;
    }
}

template <typename CharT>
inline constexpr std::size_t kStep = kStepBytes / sizeof(CharT);
static_assert(kStepBytes <= kTrimSlackBytes && kStepBytes % kCopyBytes == 0);

// One step of a run copy, each of its vectors' copies written out: so it
// compiles as if written by hand, which a loop over them does not quite.
template <typename CharT, std::size_t... part>
MORVANE_TRIM_TARGET void CopyStep(CharT* out, const CharT* from, std::size_t k,
                                  std::index_sequence<part...> /*parts*/)
{
    constexpr std::size_t kUnits = kCopyBytes / sizeof(CharT);
    (CopyVector(out + k + part * kUnits, from + k + part * kUnits), ...);
}

// Copies a run a step at a time, writing less than a step beyond it: one
// step holds most runs, so the number of steps is rarely mispredicted.
// Reads as far, so the text must be readable kStep beyond the run.
template <typename CharT>
MORVANE_TRIM_TARGET CharT* CopySteps(CharT* out, const CharT* from, std::size_t length)
{
    for (std::size_t k = 0; k < length; k += kStep<CharT>) {
        CopyStep(out, from, k, std::make_index_sequence<kStepBytes / kCopyBytes>{});
    }
    return out + length;
}

// The same where the text is readable that far beyond it, else exactly.
template <typename CharT>
MORVANE_TRIM_TARGET CharT* CopyRun(CharT* out, const CharT* from, std::size_t length, std::size_t readable)
{
    if (readable < length + kStep<CharT>) {
        CopyExactly(reinterpret_cast<char*>(out), reinterpret_cast<const char*>(from),
                    length * sizeof(CharT));
        return out + length;
    }
    return CopySteps(out, from, length);
}

// The runs of the full window at `base`; `checked` when the text may end
// less than a step behind it.
template <bool checked, typename CharT>
MORVANE_TRIM_TARGET CharT* TrimWindow(TrimRuns<CharT>& runs, const CharT* text, std::size_t base,
                                      std::size_t size, CharT* out)
{
    const TwoMasks masks = AmpersandsAndEquals(text + base);
    runs.Window(base, masks.ampersand, masks.equals);
    Run run;
    while (runs.Next(run)) {
        out = checked ? CopyRun(out, text + run.from, run.length, size - run.from)
                      : CopySteps(out, text + run.from, run.length);
    }
    return out;
}

// The arguments behind the first, trimmed with the two masks computed here,
// window by window. The last window of a text at least a window long is the
// one that ends with it, its masks shifted past the units already walked;
// of a shorter text it is read from a copy padded with NUL.
template <typename CharT>
MORVANE_TRIM_TARGET CharT* TrimLater(const CharT* text, std::size_t from, std::size_t size, CharT* out,
                                     bool& anySurvivor)
{
    TrimRuns<CharT> runs(text, from, size, anySurvivor);
    Run run;
    std::size_t base = from + 1;
    // A run ends inside its window, so a step past its end stays in the text.
    for (; base + kWindowUnits + kStep<CharT> <= size; base += kWindowUnits) {
        out = TrimWindow<false>(runs, text, base, size, out);
    }
    for (; base + kWindowUnits <= size; base += kWindowUnits) {
        out = TrimWindow<true>(runs, text, base, size, out);
    }
    if (base < size) {
        TwoMasks masks{};
        if (size >= kWindowUnits) {
            const std::size_t shift = base - (size - kWindowUnits);
            masks = AmpersandsAndEquals(text + size - kWindowUnits);
            masks.ampersand >>= shift;
            masks.equals >>= shift;
        } else {
            CharT padded[kWindowUnits] = {};
            std::memcpy(padded, text + base, (size - base) * sizeof(CharT));
            masks = AmpersandsAndEquals(static_cast<const CharT*>(padded));
        }
        runs.Window(base, masks.ampersand, masks.equals);
        while (runs.Next(run)) {
            out = CopyRun(out, text + run.from, run.length, size - run.from);
        }
    }
    if (runs.Last(run)) {
        out = CopyRun(out, text + run.from, run.length, size - run.from);
    }
    anySurvivor = runs.AnySurvivor();
    return out;
}

MORVANE_TRIM_TARGET char* TrimBytes(const char* text, std::size_t from, std::size_t size, char* out,
                                    bool& anySurvivor)
{
    return TrimLater(text, from, size, out, anySurvivor);
}
MORVANE_TRIM_TARGET char16_t* TrimUtf16(const char16_t* text, std::size_t from, std::size_t size,
                                        char16_t* out, bool& anySurvivor)
{
    return TrimLater(text, from, size, out, anySurvivor);
}

// NOLINTEND(misc-include-cleaner, misc-definitions-in-headers)
