#pragma once

#include <QApplication>

#include <memory>
#include <optional>

/// Gives each closed standard descriptor a stand-in that refuses its use,
/// so that nothing the program opens takes its place: with 1 closed, a write
/// to standard output fails with EBADF, as it would have.
void KeepClosedStandardDescriptorsClosed();

/// Answers the command line on the terminal, where it asks for help, the
/// version, or anything the window does not take, and gives the exit status;
/// nothing when the window is to open: {"morvane", "--bogus"} -> 2.
[[nodiscard]] std::optional<int> AnswerCommandLine(int argc, char* argv[]);

/// The application on the window system, or, when no display can be reached,
/// the program ends with status 2 and says how to get one: DISPLAY unset ->
/// "morvane: there is no display to show the window on (DISPLAY is not set). ...".
[[nodiscard]] std::unique_ptr<QApplication> OpenOnDisplay(int& argc, char* argv[]);
