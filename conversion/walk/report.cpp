// What Explain tells about an input: the conversion's own walk, with a
// recorder that looks at each argument as the walk reads it and at each pair
// as it is written. The result is the one Convert gives, from the same code.
#include "walk/end_notes.h"
#include "walk/walk.h"

#include <morvane/conversion.h>

#include <algorithm>
#include <bit>
#include <vector>

namespace morvane {
namespace {

using detail::AddEndNotes;
using detail::FindLineEnd;
using detail::FindUnit;

// The report on one walk over an input in mode kMode.
template <typename CharT, Mode kMode>
class Recorder {
public:
    static constexpr bool kWatching = true;

    Recorder(const scan::Kernel& kernel, View<CharT> input, Report& report)
        : kernel_(kernel), input_(input), report_(report)
    {
    }

    // The text before the walk reads it: its first window's marks come with its masks where FirstLoaded().
    void Start(scan::Scanner<CharT>& text)
    {
        if (FirstLoaded() && text.Size() != 0) {
            firstMarked_ = text.LoadMarked(0);
        }
    }

    void Query(scan::Scanner<CharT>& text, std::size_t question)
    {
        text_ = &text;
        question_ = question;
        // Trimming's loop marks the units behind the first argument, the rest are looked for when it is read;
        // the path form's walk marks none, so they are all looked for here.
        if constexpr (kMode == Mode::PathForm) {
            LookInFront(input_.size());
        }
    }

    [[gnu::always_inline]] void Walked(const query::Argument& argument)
    {
        if constexpr (kMode == Mode::TrimOnly) {
            if (argument.number == 1) {
                LookInFront(argument.end);
            }
        }
        last_ = argument.number;
        const std::size_t end = argument.trimEnd;
        if (argument.number == 1 && argument.stop < argument.end) {
            // Only the units in front of the cut decide, which the whole may contradict.
            const bool wholeSurvives = query::Survives(input_, argument.start, argument.end);
            report_.notes.push_back({InputNote::FirstCutShort,
                                     {1, argument.stop, argument.end - argument.stop},
                                     1,
                                     wholeSurvives != argument.survives});
        }
        if (!argument.survives) {
            ++report_.dropped;
            const bool withValue = !query::ValueEmpty(*text_, argument.start, end);
            report_.droppedWithValue += withValue ? 1 : 0;
            // A value dropped with its argument looks kept; a fragment that ends in "=" tells why.
            if (queryEnd_ == npos && !NoteFragment(argument, end, false) && withValue) {
                Count(withValue_, {InputNote::ValueEndsInEquals,
                                   {argument.number, argument.start, end - argument.start},
                                   1,
                                   true});
            }
            return;
        }
        if constexpr (kMode == Mode::TrimOnly) {
            ++report_.kept;
            endSurvives_ = end == input_.size();
            NoteFragment(argument, end, true);
            return;
        }
        if (queryEnd_ == npos && argument.endsQuery) {
            // The path form ends its query at this "?"; the arguments behind it are left out, which the
            // counts do not show.
            queryEnd_ = argument.stop;
            report_.notes.push_back({InputNote::QueryEndsEarly,
                                     {argument.number, argument.stop, input_.size() - argument.stop},
                                     1,
                                     argument.end < input_.size()});
        }
    }

    // Whether units that trimming's loop marks are still looked for: the first "#", the first line end.
    [[nodiscard]] bool Marking() const { return hashSought_ || lineEndSought_; }
    // A unit the loop marked, in input order. The first "#" or line end behind those found is taken; any
    // other mark ends the looking, the rest of the input searched at once for what is still looked for.
    [[gnu::noinline]] void Marked(std::size_t at)
    {
        const CharT unit = input_[at];
        if (hashSought_ && unit == CharT(rules::kFragment)) {
            TakeFragment(at);
            hashSought_ = false;
        } else if (lineEndSought_ && detail::EndsLine(unit)) {
            lineEnd_ = at;
            lineEndSought_ = false;
        } else {
            SearchFrom(at);
        }
    }
    // Whether no argument dropped with a value has a note yet.
    [[nodiscard]] bool ValuesUnnoted() const { return withValue_ == npos; }
    // The "#" that starts the fragment, behind the "?", or npos.
    [[nodiscard]] std::size_t Fragment() const { return fragment_; }

    // Whether the arguments from `from` to the one that ends at `to` are to be told one by one: where one of
    // them may be noted, or ends the input.
    [[nodiscard]] bool Detailed(std::size_t from, std::size_t to, bool anyWithValue) const
    {
        return fragment_ - from <= to - from || (anyWithValue && withValue_ == npos) || to >= input_.size();
    }
    // Arguments counted at once, none of them noted.
    void Counted(std::size_t arguments, std::size_t dropped, std::size_t withValue)
    {
        last_ += arguments;
        report_.kept += arguments - dropped;
        report_.dropped += dropped;
        report_.droppedWithValue += withValue;
        if (withValue_ != npos) {
            report_.notes[withValue_].count += withValue;
        }
    }

    [[gnu::always_inline]] void Wrote(const query::Argument& pair)
    {
        ++report_.kept;
        // Its units as the pair writer finds them: from the masks of the window that holds the pair, as
        // most do, else through the scanner.
        const std::size_t length = pair.stop - pair.start;
        if (length < scan::kWindowUnits) {
            const scan::Classes ahead = text_->From(pair.start);
            if (text_->Reach(pair.start) >= length) {
                const std::uint64_t special = ahead.special & scan::LowBits(length);
                const std::uint64_t equals = ahead.equals & scan::LowBits(length);
                if (Plain(pair, special, equals)) [[likely]] {
                    endSurvives_ = pair.stop == input_.size();
                    return;
                }
                path_rules::WindowStops stops(pair.start, special, equals);
                LookAt(pair, stops);
                return;
            }
        }
        path_rules::ScannerStops<CharT> stops(*text_);
        LookAt(pair, stops);
    }
    template <typename Stops>
    [[gnu::always_inline]] void Wrote(const query::Argument& pair, Stops& stops)
    {
        ++report_.kept;
        LookAt(pair, stops);
    }

    // The arguments whose ends `decided` marks, which the window at `base` decided from its masks (bit 0
    // for `base`), the first of them numbered `before` + 1; `source` reads the window. Each holds an "=":
    // a dropped one ends in it, and a survivor without one goes back to the walker. Most windows hold no
    // "#", no argument with a second "=" and no escape that may be in lower case, and so nothing to note:
    // their arguments are only counted, those of the others told one by one.
    [[gnu::always_inline]] void Decided(std::size_t before, std::size_t base, const CharT* source,
                                        const scan::Classes& masks, std::uint64_t decided)
    {
        if (decided == 0) {
            return;
        }
        const auto last = static_cast<std::size_t>(63 - std::countl_zero(decided));
        const std::uint64_t inside = scan::LowBits(last);
        const std::uint64_t drops = decided & (masks.equals << 1);
        const std::size_t arguments = path_rules::detail::CountBits(decided);
        // With an "=" in each, one more means some argument holds two. Unsigned: a "#" in front wraps round.
        bool quiet =
            path_rules::detail::CountBits(masks.equals & inside) == arguments && fragment_ - base >= last;
        if (const std::uint64_t special = masks.special & ~(masks.equals | masks.ampersand) & inside;
            special != 0 && quiet) {
            quiet = (special & LoweredNear(source)) == 0;
        }
        if (quiet) [[likely]] {
            const std::size_t dropped = path_rules::detail::CountBits(drops);
            last_ = before + arguments;
            report_.kept += arguments - dropped;
            report_.dropped += dropped;
            if (const std::uint64_t kept = decided & ~drops; kept != 0) {
                endSurvives_ = (kept >> last) == 1 && base + last == input_.size();
            }
            return;
        }
        std::size_t number = before;
        std::size_t from = 0;
        for (std::uint64_t left = decided; left != 0; left &= left - 1) {
            const auto end = static_cast<std::size_t>(std::countr_zero(left));
            const std::uint64_t in = scan::LowBits(end) ^ scan::LowBits(from);
            const bool survives = ((drops >> end) & 1) == 0;
            // As the walker would give it: with no "?" inside, its path form ends where it does.
            const query::Argument argument{++number,   base + from, base + end, base + end,
                                           base + end, survives,    false};
            Walked(argument);
            if (survives) {
                path_rules::WindowStops stops(base, masks.special & in, masks.equals & in);
                Wrote(argument, stops);
            }
            from = end + 1;
        }
    }

    // Ends the report: its notes in input order, those that explain the counts first.
    void Done()
    {
        std::vector<Note>& notes = report_.notes;
        AddEndNotes(input_, last_, endSurvives_, notes, lineEnd_);
        // Most reports hold no note, or one.
        if (notes.size() > 1) {
            std::stable_sort(notes.begin(), notes.end(),
                             [](const Note& a, const Note& b) { return a.where.offset < b.where.offset; });
            std::stable_partition(notes.begin(), notes.end(),
                                  [](const Note& note) { return note.explainsCounts; });
        }
    }

private:
    const scan::Kernel& kernel_;
    View<CharT> input_;
    scan::Scanner<CharT>* text_ = nullptr;
    Report& report_;

    std::size_t question_ = 0;      // the "?" that starts the query
    std::size_t last_ = 0;          // the number of the last argument
    bool endSurvives_ = false;      // whether the input's last unit is in the result
    std::size_t queryEnd_ = npos;   // where a "?" ended the query of the path form
    std::size_t fragment_ = npos;   // the "#" that starts the fragment, behind the "?"
    std::size_t lostValue_ = npos;  // the note on the first value cut short by a second "="
    std::size_t withValue_ = npos;  // the note on the first argument dropped with a value
    std::size_t lowerCase_ = npos;  // the note on the first lower-case escape kept
    std::size_t lineEnd_ = npos;    // the first unit that ends a line
    std::uint64_t firstMarked_ = 0; // the marks of the first window, where FirstLoaded()
    bool hashSought_ = false;       // whether trimming's loop may still find the first "#"
    bool lineEndSought_ = false;    // and the first line end

    // Whether the walk loads the first window with its marks: where the units looked at in front of the first
    // argument lie in it, or most of them do. The path form looks at the whole input, which the kernel's
    // search reads for less where it is longer than a window.
    [[nodiscard]] bool FirstLoaded() const
    {
        return kMode == Mode::TrimOnly || input_.size() < scan::kWindowUnits;
    }

    // The units of the window at `source` from which a lowered letter of the table stands within a
    // match's length: where an escape in lower case may start.
    [[nodiscard]] std::uint64_t LoweredNear(const CharT* source) const
    {
        const std::uint64_t lowered = scan::Lowered(kernel_, source);
        std::uint64_t near = 0;
        for (std::size_t k = 0; k < rules::detail::kLongestMatch; ++k) {
            near |= lowered >> k;
        }
        return near;
    }

    // A fragment starts at the first "#"; in front of the "?", the query lies inside it.
    void TakeFragment(std::size_t hash)
    {
        if (hash < question_) {
            report_.notes.push_back({InputNote::QueryInFragment, {0, hash, question_ - hash}});
        } else {
            fragment_ = hash;
        }
    }

    // The first "#" and line end in front of `end`, marked as trimming's loop marks them behind it, if it
    // runs: those of the first window where its marks came with its masks, then the units up to `end`
    // through the kernel's loop, which stops at each mark.
    [[gnu::always_inline]] void LookInFront(std::size_t end)
    {
        hashSought_ = true;
        lineEndSought_ = true;
        std::size_t from = 0;
        if (FirstLoaded()) {
            const std::uint64_t inFirst =
                end >= scan::kWindowUnits ? firstMarked_ : firstMarked_ & scan::LowBits(end);
            for (std::uint64_t marked = inFirst; marked != 0 && Marking(); marked &= marked - 1) {
                Marked(static_cast<std::size_t>(std::countr_zero(marked)));
            }
            from = scan::kWindowUnits;
        }
        if (end > from && Marking()) {
            // A text that holds a window at least: a shorter one's first window was loaded.
            for (std::size_t at = scan::FirstMarked(kernel_, input_.data(), from, end); at < end && Marking();
                 at = scan::FirstMarked(kernel_, input_.data(), at + 1, end)) {
                Marked(at);
            }
        }
        if (end == input_.size()) {
            hashSought_ = false;
            lineEndSought_ = false;
        }
    }

    // What is still looked for, searched for from `from` on.
    void SearchFrom(std::size_t from)
    {
        const View<CharT> rest = input_.substr(from);
        if (hashSought_) {
            const std::size_t hash = FindUnit(rest, CharT(rules::kFragment));
            TakeFragment(hash == npos ? npos : from + hash);
            hashSought_ = false;
        }
        if (lineEndSought_) {
            const std::size_t end = FindLineEnd(rest);
            lineEnd_ = end == npos ? npos : from + end;
            lineEndSought_ = false;
        }
    }

    // Counts a note of one kind at `index`, or adds it there first.
    void Count(std::size_t& index, const Note& first)
    {
        if (index != npos) {
            ++report_.notes[index].count;
        } else {
            index = report_.notes.size();
            report_.notes.push_back(first);
        }
    }

    // Whether the pair, whose special units and "=" the masks mark (bit 0 for its start), has nothing to
    // note: a single "=", no "#", and no special unit that may spell an escape in lower case.
    [[nodiscard]] [[gnu::always_inline]] bool Plain(const query::Argument& pair, std::uint64_t special,
                                                    std::uint64_t equals) const
    {
        // Unsigned: a "#" in front of the pair wraps round.
        if ((equals & (equals - 1)) != 0 || fragment_ - pair.start < pair.stop - pair.start) {
            return false;
        }
        const View<CharT> upToStop(input_.data(), pair.stop);
        for (std::uint64_t left = special & ~equals; left != 0; left &= left - 1) {
            if (rules::MayBeLowerCaseAt(upToStop,
                                        pair.start + static_cast<std::size_t>(std::countr_zero(left)))) {
                return false;
            }
        }
        return true;
    }

    // A pair as written: its value ends at a second "=", and its escapes in lower case stay.
    template <typename Stops>
    [[gnu::always_inline]] void LookAt(const query::Argument& pair, Stops& stops)
    {
        const std::size_t keyEnd = stops.Equals(pair.start, pair.stop);
        const std::size_t valueEnd = stops.Equals(keyEnd + 1, pair.stop);
        NoteLowerCase(pair, stops, pair.start, keyEnd, rules::Piece::Key);
        NoteLowerCase(pair, stops, keyEnd + 1, valueEnd, rules::Piece::Value);
        if (valueEnd < pair.stop) {
            Count(lostValue_, {InputNote::LostAfterEquals, {pair.number, valueEnd, pair.stop - valueEnd}});
        }
        endSurvives_ = valueEnd == input_.size();
        NoteFragment(pair, valueEnd, true);
    }

    // An escape in lower case that the piece [from, to) keeps, where its upper-case spelling is rewritten.
    template <typename Stops>
    [[gnu::always_inline]] void NoteLowerCase(const query::Argument& pair, Stops& stops, std::size_t from,
                                              std::size_t to, rules::Piece piece)
    {
        auto specials = stops.Specials(from, to);
        for (std::size_t at = specials.Next(); at < to; at = specials.Next()) {
            if (const std::size_t length = rules::LowerCaseAt(View<CharT>(input_.data(), to), at, piece)) {
                Count(lowerCase_, {InputNote::LowerCaseEscape, {pair.number, at, length}});
            }
        }
    }

    // The fragment, when this argument holds its start, quoted as far as it survives, up to
    // `survivesTo`; in text that is left out anyway, the note on that tells it. Gives whether it noted.
    [[gnu::always_inline]] bool NoteFragment(const query::Argument& argument, std::size_t survivesTo,
                                             bool kept)
    {
        // Unsigned: a "#" in front of the argument wraps round and is left out too.
        if (fragment_ - argument.start >= survivesTo - argument.start) {
            return false;
        }
        NoteFragmentAt(argument, survivesTo, kept);
        return true;
    }

    [[gnu::noinline]] void NoteFragmentAt(const query::Argument& argument, std::size_t survivesTo, bool kept)
    {
        const std::size_t hash = fragment_;
        const Where where{argument.number, hash, survivesTo - hash};
        if (!kept) {
            report_.notes.push_back({InputNote::FragmentDropped, where, 1, true});
        } else if (hash > argument.start && input_[hash - 1] == CharT(rules::kEquals)) {
            report_.notes.push_back({InputNote::FragmentKeepsEmpty, where, 1, true});
        } else {
            report_.notes.push_back({InputNote::FragmentCarried, where});
        }
    }
};

// The walk in the mode, told to `seen`.
template <Mode kMode, typename CharT>
[[gnu::always_inline]] inline Result<std::size_t> AppendSeen(const scan::Kernel& kernel, View<CharT> input,
                                                             Text<CharT>& out, Recorder<CharT, kMode>& seen)
{
    if constexpr (kMode == Mode::TrimOnly) {
        return walk::AppendTrimmed(kernel, input, out, seen);
    } else {
        if (input.size() <= walk::kShortInputUnits) {
            return walk::AppendShortPathForm(kernel, input, out, seen);
        }
        return walk::PathForm<Writer<CharT>>(kernel, input, out, seen);
    }
}

template <Mode kMode, typename CharT>
[[gnu::always_inline]] inline Explained<CharT> ExplainWith(const scan::Kernel& kernel, View<CharT> input)
{
    // The result and the report are written where they are returned from, neither moved.
    Explained<CharT> explained{Text<CharT>(), Report{}};
    Text<CharT>& out = *explained.result;
    Recorder<CharT, kMode> seen(kernel, input, explained.report);
    const auto appended = AppendSeen(kernel, input, out, seen);
    // Without a result, only a query whose every argument was dropped has a report to tell why.
    if (appended || appended.reason() == NoResult::NothingSurvives) [[likely]] {
        seen.Done();
    } else {
        explained.report = Report{};
    }
    if (!appended) {
        explained.result = appended.error();
    }
    return explained;
}

// The walk and its report as one walk (walk::Dispatched), so that the report's set-up and its last notes
// run as compiled for the walk; a long input in New Mode then sets up the frame of the short input's block
// as well, a cost that is small beside its walk.
template <Mode kMode, typename CharT>
Explained<CharT> ExplainIn(View<CharT> input)
{
    const scan::Kernel& kernel = scan::Active();
    return walk::Dispatched(kernel, [&]() MORVANE_WALK_BODY { return ExplainWith<kMode>(kernel, input); });
}

template <typename CharT>
Explained<CharT> ExplainImpl(View<CharT> input, Mode mode)
{
    return mode == Mode::TrimOnly ? ExplainIn<Mode::TrimOnly>(input) : ExplainIn<Mode::PathForm>(input);
}

} // namespace

Explained<char> Explain(std::string_view input, Mode mode)
{
    return ExplainImpl(input, mode);
}
Explained<char16_t> Explain(std::u16string_view input, Mode mode)
{
    return ExplainImpl(input, mode);
}

} // namespace morvane
