// Results to standard output and messages to standard error, a batch at a time.
#pragma once

#include "converted.h"
#include "io.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace morvane::cli {

/// The label a message about an input starts with: "line 7", "address 2", "standard input".
enum class Label { Line, Address, StandardInput };

/// Writes batches of results, each followed by its messages, so that there is one write per batch rather
/// than per line. Lines are numbered on across batches.
class Output {
public:
    Output(WriteFunction results, WriteFunction messages);

    /// Writes `batch`: its results, then "morvane-cli: line 7: no result: ..." for each message.
    /// Returns 0, or the errno of a failed write of the results (a failure on standard error has nowhere
    /// to be told).
    [[nodiscard]] int Write(const Batch& batch, Label label);
    /// Writes "morvane-cli: " and `text` as a line of its own to standard error.
    void Tell(std::string_view text);
    /// Tells `text` about input `number`, numbered as in a batch (for lines, 1 is the line after those
    /// written): Tell(Label::Line, 1, "out of memory") after 6 lines -> "morvane-cli: line 7: out of
    /// memory".
    void Tell(Label label, std::size_t number, std::string_view text);
    /// True when the last line written had no ending.
    [[nodiscard]] bool LastLineUnended() const { return lastLineUnended_; }
    /// True when some input written so far had no result.
    [[nodiscard]] bool SomeWithoutResult() const { return someWithoutResult_; }

private:
    WriteFunction results_;
    WriteFunction messages_;
    std::string text_;

    // Appends "morvane-cli: line 7: " and `text` as a line to text_.
    void Append(Label label, std::size_t number, std::string_view text);
    std::size_t lines_ = 0; // written so far
    bool lastLineUnended_ = false;
    bool someWithoutResult_ = false;
};

} // namespace morvane::cli
