// The portable kernel: one unit at a time. Always compiled and tested, so
// that every other kernel has a reference to agree with.
#include "simd/scan.h"
#include "simd/trim_runs.h"

#include <cstring>
#include <optional>

namespace morvane::scan {
namespace {

// Builds 64-bit masks of a text's windows with plain loops, bit k for unit k, and trims the
// arguments behind the first one. The classifying, marking and lowering templates each read a full
// window, so the caller must have that many units readable. Trimming instead takes the text's size
// and cuts its last window short: it hands two masks a window to TrimRuns, which chooses the runs
// to copy, and optionally feeds a ToldCounter. Thin functions fix the unit type as char or
// char16_t, and the table at the end gathers their addresses.
template <typename CharT>
Classes ClassifyPortable(const CharT* window)
{
    Classes classes;
    for (std::size_t k = 0; k < kWindowUnits; ++k) {
        const std::uint64_t bit = std::uint64_t{1} << k;
        const CharT unit = window[k];
        // Compares at the unit's full width, so a UTF-16 unit 0x0126 is not taken for "&" (0x26),
        // though their low bytes agree.
        const auto mark = [&](std::uint64_t& mask, char looked) {
            if (unit == static_cast<CharT>(looked)) {
                mask |= bit;
            }
        };
        mark(classes.ampersand, rules::kAmpersand);
        mark(classes.question, rules::kQuestion);
        mark(classes.equals, rules::kEquals);
        // The masks are independent: a unit already marked above can set its bit here too.
        for (const char looked : rules::kLookedFor) {
            mark(classes.special, looked);
        }
    }
    return classes;
}

Classes Bytes(const char* window)
{
    return ClassifyPortable(window);
}
Classes Utf16(const char16_t* window)
{
    return ClassifyPortable(window);
}

// What the kernel gives: the masks written straight where they are kept.
void BytesInto(const char* window, Classes& masks)
{
    masks = Bytes(window);
}
void Utf16Into(const char16_t* window, Classes& masks)
{
    masks = Utf16(window);
}

template <typename CharT>
CharT* TrimLaterPortable(const CharT* text, std::size_t from, std::size_t size, CharT* out, bool& anySurvivor,
                         WindowsTold* told = nullptr)
{
    // `anySurvivor` goes in as the state in front of `from` and comes out as the state behind the
    // text.
    TrimRuns<CharT> runs(text, from, size, anySurvivor);
    std::optional<ToldCounter> counter;
    if (told != nullptr) {
        counter.emplace(*told);
    }
    Run run;
    const auto copy = [&] {
        // Copies exactly the run, with no slack written behind it; `out` must not overlap the run,
        // as memcpy requires.
        std::memcpy(out, text + run.from, run.length * sizeof(CharT));
        out += run.length;
    };
    // `from` itself is not walked. With from 0 and size 101 the windows start at 1 and 65, and the
    // second holds 36 units, leaving bits 36 to 63 zero.
    for (std::size_t base = from + 1; base < size; base += kWindowUnits) {
        std::uint64_t ampersand = 0;
        std::uint64_t equals = 0;
        std::uint64_t marked = 0;
        for (std::size_t k = 0; k < kWindowUnits && base + k < size; ++k) {
            // Widened before the shift: a bool would promote to int, too narrow for shifts up to
            // 63.
            ampersand |= std::uint64_t{text[base + k] == CharT(rules::kAmpersand)} << k;
            equals |= std::uint64_t{text[base + k] == CharT(rules::kEquals)} << k;
            marked |= std::uint64_t{IsMarked(text[base + k])} << k;
        }
        // The window must be taken first: the drops, the last "&" and the runs asked for below all
        // follow from it.
        runs.Window(base, ampersand, equals);
        if (counter && counter->Shows(runs.Drops(), base, ampersand, equals, marked)) {
            counter->Show(runs.LastAmpersand());
        }
        // One window can give several runs or none. Positions count from the start of the text, so
        // a run begun in an earlier window is copied whole.
        while (runs.Next(run)) {
            copy();
        }
    }
    // Runs even if the loop had no window to walk, so the counts still reach `told`.
    if (counter) {
        counter->Flush(runs.LastAmpersand());
    }
    // What stands behind the last drop is ended by no window, so it is asked for separately.
    if (runs.Last(run)) {
        copy();
    }
    anySurvivor = runs.AnySurvivor();
    return out;
}

template <typename CharT>
std::uint64_t MarkedPortable(const CharT* window)
{
    std::uint64_t marked = 0;
    for (std::size_t k = 0; k < kWindowUnits; ++k) {
        marked |= std::uint64_t{IsMarked(window[k])} << k;
    }
    return marked;
}

void BytesMarkedInto(const char* window, Classes& masks, std::uint64_t& marked)
{
    // Walks the window twice, once for each result; neither pass depends on the other.
    masks = Bytes(window);
    marked = MarkedPortable(window);
}
void Utf16MarkedInto(const char16_t* window, Classes& masks, std::uint64_t& marked)
{
    masks = Utf16(window);
    marked = MarkedPortable(window);
}

char* TrimBytes(const char* text, std::size_t from, std::size_t size, char* out, bool& anySurvivor)
{
    return TrimLaterPortable(text, from, size, out, anySurvivor);
}
char16_t* TrimUtf16(const char16_t* text, std::size_t from, std::size_t size, char16_t* out,
                    bool& anySurvivor)
{
    return TrimLaterPortable(text, from, size, out, anySurvivor);
}

char* TrimBytesTold(const char* text, std::size_t from, std::size_t size, char* out, bool& anySurvivor,
                    WindowsTold& told)
{
    return TrimLaterPortable(text, from, size, out, anySurvivor, &told);
}
char16_t* TrimUtf16Told(const char16_t* text, std::size_t from, std::size_t size, char16_t* out,
                        bool& anySurvivor, WindowsTold& told)
{
    return TrimLaterPortable(text, from, size, out, anySurvivor, &told);
}

// The windows lie back to back, one mask each: a line feed at byte 70 sets bit 6 of masks[1]. A
// count of 0 writes nothing.
void LineFeeds(const char* windows, std::size_t count, std::uint64_t* masks)
{
    for (std::size_t w = 0; w < count; ++w) {
        std::uint64_t mask = 0;
        for (std::size_t k = 0; k < kWindowUnits; ++k) {
            mask |= std::uint64_t{windows[w * kWindowUnits + k] == rules::kLineFeed} << k;
        }
        masks[w] = mask;
    }
}

template <typename CharT>
std::uint64_t LoweredPortable(const CharT* window)
{
    std::uint64_t lowered = 0;
    for (std::size_t k = 0; k < kWindowUnits; ++k) {
        // Only reports which units are among the letters; the text stays unchanged.
        for (const char letter : rules::kLoweredLetters) {
            lowered |= std::uint64_t{window[k] == CharT(letter)} << k;
        }
    }
    return lowered;
}

template <typename CharT>
std::size_t FirstMarkedPortable(const CharT* text, std::size_t from, std::size_t size)
{
    // The bound is tested before the unit is read, so text[size] is never touched; `size` comes
    // back when nothing is marked.
    while (from < size && !IsMarked(text[from])) {
        ++from;
    }
    return from;
}

} // namespace

// Entries are matched to Kernel's members by position, so a change of their order there must be
// repeated here.
const Kernel kPortable{"portable",
                       &BytesInto,
                       &Utf16Into,
                       &BytesMarkedInto,
                       &Utf16MarkedInto,
                       &TrimBytes,
                       &TrimUtf16,
                       &TrimBytesTold,
                       &TrimUtf16Told,
                       &LineFeeds,
                       &LoweredPortable<char>,
                       &LoweredPortable<char16_t>,
                       &FirstMarkedPortable<char>,
                       &FirstMarkedPortable<char16_t>,
                       nullptr,
                       false};

} // namespace morvane::scan
