// The query and its arguments: where the query starts, where each argument
// ends, which survive and where a "?" ends the query, and what a walk over
// them tells an observer. Every conversion walks the query through this one
// file, but for the arguments behind the first when trimming: a kernel's
// trimming loop decides those from its own masks (trim_runs.h), so that its
// copies stay as wide as its instruction set.
#pragma once

#include "simd/scan.h"

#include <morvane/conversion.h>

#include <optional>
#include <type_traits>

namespace morvane::query {

/// What is walked: the input as the first stage reads it (and the fused conversion after it), or any text
/// as the path form on its own reads it.
enum class Reading {
    Input, // the query starts at the first "?" in front of the first "&"; arguments end at "&"
    Path,  // the query starts at the first "?" anywhere and ends at the next; pairs end at "&"
};

/// Where the query starts: the position of its "?", or npos when there is none
/// (Input: "page&a=1?b" -> npos, Path: "page&a=1?b" -> 8).
template <typename CharT>
[[nodiscard]] std::size_t FindQuestion(scan::Scanner<CharT>& text, Reading reading)
{
    if (reading == Reading::Path) {
        const std::size_t question = text.Next(0, &scan::Classes::question);
        return question == text.Size() ? npos : question;
    }
    // The address part ends at the first "?", which must stand in front of
    // the first "&": the first of the two decides, from the masks of the
    // window that holds it, which mark nothing past the end of the text.
    const std::size_t size = text.Size();
    for (std::size_t at = 0; at < size; at += text.Reach(at)) {
        const scan::Classes ahead = text.From(at);
        if (const std::uint64_t stops = ahead.ampersand | ahead.question; stops != 0) {
            const auto first = static_cast<std::size_t>(std::countr_zero(stops));
            return ((ahead.question >> first) & 1) != 0 ? at + first : npos;
        }
    }
    return npos;
}

/// Why a text has no query, or nothing when it has one: ("", Input) -> EmptyInput, ("page&a=1?b", Input) ->
/// NoQuestionMark; `question` is then where it starts.
template <typename CharT>
[[nodiscard]] std::optional<NoResult> FindQuery(scan::Scanner<CharT>& text, Reading reading,
                                                std::size_t& question)
{
    if (text.Size() == 0) {
        return NoResult::EmptyInput;
    }
    question = FindQuestion(text, reading);
    if (question == npos) {
        return NoResult::NoQuestionMark;
    }
    return std::nullopt;
}

/// One argument of the query: in "p?a=1&b=&c", the second is {2, 6, 8, 8, 8, false, false}.
struct Argument {
    std::size_t number = 0; // counting from 1
    std::size_t start = 0;  // its first unit
    std::size_t end = 0;    // its "&", or the end of the text
    std::size_t stop = 0;   // where its path form ends: its first "?", or `end`
    std::size_t trimEnd =
        0;                  // where it ends to trimming, whose units decide: `stop` for the first, else `end`
    bool survives = true;   // its last unit is not "="
    bool endsQuery = false; // the path form reads nothing after `stop`
};

/// Only the last unit decides, so an empty argument survives: Survives("a=b=", 0, 4) -> false.
template <typename CharT>
[[nodiscard]] [[gnu::always_inline]] inline bool Survives(View<CharT> text, std::size_t start,
                                                          std::size_t end)
{
    return end == start || text[end - 1] != CharT(rules::kEquals);
}

/// The same for the argument [from, end) of a window, from the window's "=" mask: SurvivesInWindow(0b10, 0,
/// 2)
/// -> false.
[[nodiscard]] [[gnu::always_inline]] constexpr bool SurvivesInWindow(std::uint64_t equals, std::size_t from,
                                                                     std::size_t end)
{
    return end == from || ((equals >> (end - 1)) & 1) == 0;
}

/// Whether an argument dropped for its last "=" has an empty value, that "=" being its first:
/// ValueEmpty("a=", 0, 2) -> true, ValueEmpty("t=YQ==", 0, 6) -> false. From the masks of the window that
/// holds the argument, as most do.
template <typename CharT>
[[nodiscard]] [[gnu::always_inline]] inline bool ValueEmpty(scan::Scanner<CharT>& text, std::size_t start,
                                                            std::size_t end)
{
    const std::size_t length = end - start;
    if (length < scan::kWindowUnits) {
        const scan::Classes ahead = text.From(start);
        if (text.Reach(start) >= length) {
            const std::uint64_t equals = ahead.equals & scan::LowBits(length);
            return (equals & (equals - 1)) == 0;
        }
    }
    return text.Next(start, &scan::Classes::equals, end) + 1 == end;
}

/// The arguments of a query in order: Walker(text, 1, Input) over "p?a&b=" gives {1, 2, 3, 3, 3} and
/// {2, 4, 6, 6, 6, false}.
template <typename CharT>
class Walker {
public:
    /// `question` is what FindQuestion gave for `reading`.
    Walker(scan::Scanner<CharT>& text, std::size_t question, Reading reading)
        : text_(text), reading_(reading), start_(question + 1)
    {
    }

    /// The next argument, or false when the query has no more.
    [[gnu::always_inline]] bool Next(Argument& argument)
    {
        if (done_) {
            return false;
        }
        argument.number = ++number_;
        argument.start = start_;
        FindEnd(argument);
        if (reading_ == Reading::Path) {
            // Every pair counts; the first "?" ends the query.
            argument.survives = true;
            argument.trimEnd = argument.end;
            argument.endsQuery =
                argument.stop < text_.Size() && text_[argument.stop] == CharT(rules::kQuestion);
        } else if (number_ == 1) {
            // The first argument is element 0 of the input split at "&", behind
            // its "?": a second "?" cuts it short, and what follows up to the
            // "&" is lost. Only the units in front of the cut decide.
            argument.trimEnd = argument.stop;
            argument.survives = Survives(text_.Text(), argument.start, argument.trimEnd);
            argument.endsQuery = false;
        } else {
            // In a later argument a "?" is ordinary text to trimming, but ends
            // the query the path form reads.
            argument.trimEnd = argument.end;
            argument.survives = Survives(text_.Text(), argument.start, argument.trimEnd);
            argument.endsQuery = argument.stop < argument.end;
        }
        // The path form on its own reads nothing after the "?"; the first
        // stage reads on, and the fused conversion stops where its caller
        // sees endsQuery on a survivor.
        done_ = argument.end == text_.Size() || (reading_ == Reading::Path && argument.endsQuery);
        start_ = argument.end + 1;
        return true;
    }

    /// Whether arguments of the input behind the first are still to come.
    [[nodiscard]] bool InputAfterFirst() const
    {
        return reading_ == Reading::Input && number_ != 0 && !done_;
    }
    /// Where the next argument starts, and how many came before it.
    [[nodiscard]] std::size_t NextStart() const { return start_; }
    [[nodiscard]] std::size_t Count() const { return number_; }
    /// Goes on at `start`, behind `count` arguments that a caller decided itself; `done` when the text ended
    /// behind the last of them.
    void Resume(std::size_t start, std::size_t count, bool done)
    {
        start_ = start;
        number_ = count;
        done_ = done;
    }

private:
    // The first "&" and the first "?" from the argument's start, each found
    // in the window already classified when the argument lies inside it.
    [[gnu::always_inline]] void FindEnd(Argument& argument)
    {
        const std::size_t start = argument.start;
        const std::size_t size = text_.Size();
        if (start >= size) {
            argument.end = argument.stop = size;
            return;
        }
        scan::Classes ahead = text_.From(start);
        const std::size_t reach = text_.Reach(start);
        if (ahead.ampersand == 0 && reach < scan::kWindowUnits && reach < size - start) {
            // Not ending in this window: one from its start holds it if it is short.
            text_.Load(start);
            ahead = text_.From(start);
        }
        if (ahead.ampersand != 0) {
            argument.end = start + static_cast<std::size_t>(std::countr_zero(ahead.ampersand));
            const std::uint64_t question = ahead.question & scan::LowBits(argument.end - start);
            argument.stop =
                question != 0 ? start + static_cast<std::size_t>(std::countr_zero(question)) : argument.end;
        } else if (text_.Reach(start) >= size - start) {
            // The last argument, whose window reaches the end of the text and marks nothing past it.
            argument.end = size;
            argument.stop = ahead.question != 0
                                ? start + static_cast<std::size_t>(std::countr_zero(ahead.question))
                                : size;
        } else {
            argument.end = text_.Next(start, &scan::Classes::ampersand);
            argument.stop = text_.Next(start, &scan::Classes::question, argument.end);
        }
        if (reading_ == Reading::Path) {
            argument.end = argument.stop;
        }
    }

    scan::Scanner<CharT>& text_;
    Reading reading_;
    std::size_t start_;
    std::size_t number_ = 0;
    bool done_ = false;
};

/// Tells `seen` the later arguments of the input from the windows the trimming loop reads, behind the first
/// argument's "&" at `from` (see scan::WindowsTold): the loop counts on its own each window that `seen` has
/// no note for, and shows the teller the others, whose arguments it tells one at a time where `seen` asks for
/// it, and whose marked units it shows `seen`; Done() tells what the loop counted last, then the last
/// argument.
template <typename CharT, typename Observer>
class WindowTeller {
public:
    WindowTeller(View<CharT> input, std::size_t from, std::size_t count, Observer& seen)
        : input_(input), start_(from + 1), count_(count), seen_(seen)
    {
        told_.context = this;
        told_.window = &Take;
        Ask();
    }
    WindowTeller(const WindowTeller&) = delete;
    WindowTeller& operator=(const WindowTeller&) = delete;

    /// What the loop is to be given, which points back at this teller.
    [[nodiscard]] scan::WindowsTold& Told() { return told_; }

    /// The last argument, which the end of the text ends as an "&" would.
    void Done()
    {
        TakeCounted();
        const std::size_t size = input_.size();
        seen_.Walked({++count_, start_, size, size, size, Survives(input_, start_, size), false});
    }

private:
    static void Take(void* self, scan::WindowsTold& /*told*/, const scan::ToldWindow& window)
    {
        static_cast<WindowTeller*>(self)->Window(window);
    }

    // Rare: a window with a unit to look at, a first drop with a value, or the fragment's argument.
    [[gnu::noinline]] void Window(const scan::ToldWindow& window)
    {
        TakeCounted();
        for (std::uint64_t left = window.marked & told_.marks; left != 0 && seen_.Marking();
             left &= left - 1) {
            seen_.Marked(window.base + static_cast<std::size_t>(std::countr_zero(left)));
        }
        if (window.ampersand != 0) {
            const std::size_t last =
                window.base + 63 - static_cast<std::size_t>(std::countl_zero(window.ampersand));
            const auto withValue = static_cast<std::size_t>(std::popcount(window.withValues));
            if (seen_.Detailed(start_, last, withValue != 0)) {
                TellEach(window.base, window.ampersand, window.drops);
            } else {
                const auto arguments = static_cast<std::size_t>(std::popcount(window.ampersand));
                seen_.Counted(arguments, static_cast<std::size_t>(std::popcount(window.drops)), withValue);
                count_ += arguments;
                start_ = last + 1;
            }
        }
        Ask();
    }

    // The arguments of a window told one by one.
    void TellEach(std::size_t base, std::uint64_t ampersand, std::uint64_t drops)
    {
        for (std::uint64_t left = ampersand; left != 0; left &= left - 1) {
            const auto bit = static_cast<std::size_t>(std::countr_zero(left));
            const std::size_t end = base + bit;
            seen_.Walked({++count_, start_, end, end, end, ((drops >> bit) & 1) == 0, false});
            start_ = end + 1;
        }
    }

    // The arguments the loop counted since it last showed a window, all of them with no note.
    void TakeCounted()
    {
        scan::WindowsTold::Counts& counted = told_.counted;
        if (counted.arguments != 0) {
            seen_.Counted(counted.arguments, counted.dropped, counted.withValue);
            count_ += counted.arguments;
            start_ = counted.lastAmpersand + 1;
            counted.arguments = 0;
        }
    }

    // The windows to be shown from here on: any with a unit `seen` still looks for, any with a drop with a
    // value while `seen` has none noted, and each from the one that holds the fragment until the argument
    // that holds it is told.
    void Ask()
    {
        told_.marks = seen_.Marking() ? ~std::uint64_t{0} : 0;
        told_.values = seen_.ValuesUnnoted() ? ~std::uint64_t{0} : 0;
        const std::size_t fragment = seen_.Fragment();
        told_.callAt = fragment >= start_ ? fragment : npos;
    }

    View<CharT> input_;
    std::size_t start_; // of the argument not yet ended
    std::size_t count_; // of the arguments told
    Observer& seen_;
    scan::WindowsTold told_;
};

/// The failure of a query whose every argument is dropped, told by whether any of them had a value:
/// over "p?a=&b=" EveryValueEmpty, over "p?a=&t=YQ==" SomeValueEndsInEquals.
template <typename CharT>
[[nodiscard]] [[gnu::cold]] [[gnu::noinline]] Failure NothingSurvives(scan::Scanner<CharT>& text,
                                                                      std::size_t question, Reading reading)
{
    Walker<CharT> walker(text, question, reading);
    for (Argument argument; walker.Next(argument);) {
        if (!ValueEmpty(text, argument.start, argument.trimEnd)) {
            return {NoResult::NothingSurvives, {}, FailureKind::SomeValueEndsInEquals};
        }
    }
    return {NoResult::NothingSurvives, {}, FailureKind::EveryValueEmpty};
}

/// What a walk tells an observer: the query it found, each argument it reads, and each pair it writes, with
/// the stops it found in the pair when it has them. The
/// conversion's own observer takes nothing, so that every call to it compiles to nothing; Explain's records
/// its report.
struct Unobserved {
    static constexpr bool kWatching = false;
    template <typename CharT>
    void Start(scan::Scanner<CharT>& /*text*/)
    {
    }
    template <typename CharT>
    void Query(scan::Scanner<CharT>& /*text*/, std::size_t /*question*/)
    {
    }
    void Walked(const Argument& /*argument*/) {}
    void Wrote(const Argument& /*pair*/) {}
    template <typename Stops>
    void Wrote(const Argument& /*pair*/, Stops& /*stops*/)
    {
    }
};

/// The pairs the path form reads, in order: the surviving arguments up to the one whose "?" ends the query.
/// Over "p?a=1&b=&c=2?d&e" (Input) they are "a=1" and "c=2"; over "p?" there are none. `seen` is told every
/// argument walked.
template <typename CharT, typename Observer = Unobserved>
class Pairs {
public:
    Pairs(scan::Scanner<CharT>& text, std::size_t question, Reading reading, Observer& seen)
        : walker_(text, question, reading), seen_(seen)
    {
    }

    /// The next pair, or false when there is none.
    [[gnu::always_inline]] bool Next(Argument& pair)
    {
        if (held_) {
            held_ = false;
            pair = heldPair_;
            return true;
        }
        if (!NextSurvivor(pair)) {
            return false;
        }
        if (first_) {
            first_ = false;
            // The empty query has no pairs at all; an empty first pair in
            // front of another is a pair of its own.
            if (pair.start == pair.stop) {
                held_ = NextSurvivor(heldPair_);
                return held_;
            }
        }
        return true;
    }

    /// Whether any argument survived among those walked so far.
    [[nodiscard]] bool AnySurvivor() const { return !first_; }

    /// The walker, while what is left is later arguments of the input, which a caller may decide itself and
    /// hand back through Walker::Resume; else none.
    [[nodiscard]] Walker<CharT>* Later()
    {
        return !first_ && !held_ && !ended_ && walker_.InputAfterFirst() ? &walker_ : nullptr;
    }

    /// Tells the observer the arguments behind the pairs, which the path form leaves out.
    void WalkTheRest()
    {
        for (Argument argument; walker_.Next(argument);) {
            seen_.Walked(argument);
        }
    }

private:
    [[gnu::always_inline]] bool NextSurvivor(Argument& argument)
    {
        while (!ended_ && walker_.Next(argument)) {
            seen_.Walked(argument);
            if (argument.survives) {
                ended_ = argument.endsQuery;
                return true;
            }
        }
        return false;
    }

    Walker<CharT> walker_;
    // An observer that takes nothing is held as itself, so that no pointer to it is kept.
    [[no_unique_address]] std::conditional_t<Observer::kWatching, Observer&, Observer> seen_;
    Argument heldPair_;
    bool held_ = false;
    bool first_ = true;
    bool ended_ = false;
};

} // namespace morvane::query
