// How GoogleTest prints the core's values in a failure message, and compares
// a result with the step-by-step form's.
#pragma once

#include <morvane/conversion.h>

#include <gtest/gtest.h>

#include <ostream>

namespace morvane {

inline void PrintTo(const Where& where, std::ostream* os)
{
    *os << "{argument " << where.argument << ", at " << where.offset << ", " << where.length << " units}";
}

inline void PrintTo(const Failure& failure, std::ostream* os)
{
    *os << "no result (" << Describe(failure.reason) << ") ";
    PrintTo(failure.where, os);
}

inline void PrintTo(const Note& note, std::ostream* os)
{
    *os << "note " << static_cast<int>(note.kind) << " x" << note.count << " ";
    PrintTo(note.where, os);
}

template <typename T>
void PrintTo(const Result<T>& result, std::ostream* os)
{
    if (result) {
        *os << ::testing::PrintToString(*result);
    } else {
        PrintTo(result.error(), os);
    }
}

} // namespace morvane

/// The units a conversion wrote behind `from`, as the text they are, or its failure:
/// Appended(Result<std::size_t>{2}, "xxab", 2) -> "ab".
template <typename CharT>
morvane::Result<std::basic_string<CharT>> Appended(const morvane::Result<std::size_t>& count,
                                                   const std::basic_string<CharT>& text, std::size_t from)
{
    if (!count) {
        return count.error();
    }
    return text.substr(from, *count);
}

/// Whether the core's result is the step-by-step form's: the same value, or none for the same reason (the
/// step-by-step form says where no failure applies): ASSERT_TRUE(SameResult(fast, slow)).
template <typename T>
::testing::AssertionResult SameResult(const morvane::Result<T>& fast, const morvane::Result<T>& slow)
{
    const bool same =
        fast.has_value() == slow.has_value() && (fast ? *fast == *slow : fast.reason() == slow.reason());
    if (same) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << ::testing::PrintToString(fast) << ", the step-by-step form " << ::testing::PrintToString(slow);
}
