// The conversion of inputs into results and messages, kept until they are written.
#pragma once

#include "buffer.h"

#include <morvane/conversion.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace morvane::cli {

/// What the filter does with each input, from its options.
struct Settings {
    Mode mode = Mode::PathForm;
    bool keep = false;  // an input without a result is written as it is, with no message
    bool notes = false; // what an input loses beyond its empty arguments is told
};

/// One message; its text is Batch::texts up to `end`, from the end of the one before.
struct Message {
    std::size_t number = 0; // of the input it is about, counting from 1 in its Batch; 0: none
    std::size_t end = 0;
};

/// The results and messages of some inputs, in input order.
struct Batch {
    Buffer results; // written into by the conversions themselves
    std::string texts;
    std::vector<Message> messages;
    std::size_t inputs = 0;
    bool someWithoutResult = false;
    bool lastLineUnended = false; // the last input was a line without an ending
    bool outOfMemory = false;     // memory ran out on the input after these: the rest is not converted

    /// How far it reaches, to go back to: what an input adds before memory runs out is dropped.
    struct Mark {
        std::size_t results = 0;
        std::size_t texts = 0;
        std::size_t messages = 0;
        std::size_t inputs = 0;
        bool someWithoutResult = false;
        bool lastLineUnended = false;
    };

    /// Adds a message about input `number`: Say(2, "no result: ...").
    void Say(std::size_t number, std::string_view text);
    /// The same in two parts, joined where the message is kept: Say(2, "no result: ", sentence).
    void Say(std::size_t number, std::string_view lead, std::string_view text);
    /// Empties it for the next inputs, keeping the memory unless a huge line left a lot.
    void Clear(std::size_t blockSize);
    /// Where it ends now: a results of "a\n" -> Mark{.results = 2, ...}.
    [[nodiscard]] Mark Here() const;
    /// Drops what was added after `mark`, without allocating: BackTo(Mark{.results = 2}) on "a\nb" -> "a\n".
    void BackTo(const Mark& mark);
};

/// Converts `input` onto out.results as the input numbered `number`, with its messages:
/// ("p?a=1&b=", 1) -> results "p//a/1".
void ConvertInput(std::string_view input, std::size_t number, const Settings& settings, Batch& out);

/// Converts each Line of `lines`, each result followed by the line's own ending, a blank line kept blank,
/// the lines numbered from 1: "p?a=1\r\n\nq" -> "p//a/1\r\n\n" and one for "q". When memory runs out on a
/// line, out holds the lines before it and says outOfMemory.
void ConvertLines(std::string_view lines, const Settings& settings, Batch& out);
/// The same for lines whose memory goes on behind them, each read in place where kPaddingUnits of it follow:
/// (PaddedView<char>(block, 8), ...) converts the first 8 bytes of block.
void ConvertLines(PaddedView<char> padded, const Settings& settings, Batch& out);

} // namespace morvane::cli
