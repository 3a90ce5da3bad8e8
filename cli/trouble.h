// Why the filter as a whole stops, whichever of its parts finds it.
#pragma once

#include "output.h"

#include <cstddef>
#include <string_view>

namespace morvane::cli {

/// What Trouble::what says.
inline constexpr std::string_view kReadError = "read error";
inline constexpr std::string_view kWriteError = "write error";
inline constexpr std::string_view kOutOfMemory = "out of memory";

/// Why the filter could not go on: {"write error", ENOSPC}; error 0 when nothing went wrong. Memory that
/// ran out is {"out of memory", ENOMEM} with the input it ran out on, numbered as Output::Tell takes it.
struct Trouble {
    std::string_view what;
    int error = 0;
    Label label = Label::Line;
    std::size_t number = 0;
};

} // namespace morvane::cli
