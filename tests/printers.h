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
