/*
 * Turns converted batches into calls of two caller-supplied write functions, one for results and
 * one for messages. A batch's messages are gathered in text_ and go out in one call, after its
 * results. A running line count carries the numbering from batch to batch.
 */
#include "output.h"

#include <charconv>
#include <utility>

namespace morvane::cli {
namespace {

// The word a message begins its label with.
std::string_view Word(Label label)
{
    switch (label) {
    case Label::Line:
        return "line";
    case Label::Address:
        // Not "argument": the sentences after it count the query's arguments.
        return "address";
    case Label::StandardInput:
        return "standard input";
    }
    return "input";
}

void AppendNumber(std::string& text, std::size_t number)
{
    // The largest 64-bit size_t has 20 digits, so to_chars cannot run out of room here.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    text.append(digits, end);
}

} // namespace

Output::Output(WriteFunction results, WriteFunction messages)
    : results_(std::move(results)), messages_(std::move(messages))
{
}

int Output::Write(const Batch& batch, Label label)
{
    // A failed write returns before the line count changes or any message is told.
    if (!batch.results.Empty()) {
        if (const int error = results_(batch.results.View()); error != 0) {
            return error;
        }
    }
    someWithoutResult_ = someWithoutResult_ || batch.someWithoutResult;
    const std::size_t first = label == Label::Line ? lines_ : 0;
    if (label == Label::Line && batch.inputs != 0) {
        lines_ += batch.inputs;
        lastLineUnended_ = batch.lastLineUnended;
    }
    if (batch.messages.empty()) {
        return 0;
    }
    text_.clear();
    std::size_t start = 0;
    for (const Message& message : batch.messages) {
        // Number 0 stays 0, which leaves the number out of the label. Texts lie end to end: ends 5
        // and 12 give units 0-4 and 5-11.
        Append(label, message.number == 0 ? 0 : first + message.number,
               std::string_view(batch.texts).substr(start, message.end - start));
        start = message.end;
    }
    (void)messages_(text_);
    return 0;
}

void Output::Tell(std::string_view text)
{
    text_.assign("morvane-cli: ").append(text).push_back('\n');
    (void)messages_(text_);
}

void Output::Tell(Label label, std::size_t number, std::string_view text)
{
    text_.clear();
    Append(label, label == Label::Line ? lines_ + number : number, text);
    (void)messages_(text_);
}

void Output::Append(Label label, std::size_t number, std::string_view text)
{
    text_.append("morvane-cli: ").append(Word(label));
    if (number != 0) {
        text_.push_back(' ');
        AppendNumber(text_, number);
    }
    text_.append(": ").append(text).push_back('\n');
}

} // namespace morvane::cli
