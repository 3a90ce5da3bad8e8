// How GoogleTest prints the core's values in a failure message.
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
