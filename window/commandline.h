#pragma once

#include <optional>

/// Answers the command line on the terminal, where it asks for help, the
/// version, or anything the window does not take, and gives the exit status;
/// nothing when the window is to open: {"morvane", "--bogus"} -> 2.
[[nodiscard]] std::optional<int> AnswerCommandLine(int argc, char* argv[]);
