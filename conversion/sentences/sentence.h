// A sentence in the input's code unit, as the user reads it: ASCII words and
// quoted pieces of the input. A quote cannot change what the words around it
// say: units that could hide or reorder text are shown as escapes, and in
// UTF-16 the quote is isolated from the text around it.
#pragma once

#include "rules/rule_table.h"

#include <morvane/conversion.h>

#include <algorithm>
#include <cstddef>
#include <string>

namespace morvane::detail {

// Quotes longer than this many units are cut, so that a sentence fits a line.
inline constexpr std::size_t kLongestQuote = 20;

// A sentence in the input's code unit: ASCII words and quoted input.
template <typename CharT>
class Sentence {
public:
    explicit Sentence(View<CharT> input) : input_(input) {}

    Sentence& operator<<(std::string_view ascii)
    {
        // Made long enough at once: a unit at a time, the text grew through several allocations.
        const std::size_t at = text_.size();
        text_.resize(at + ascii.size());
        std::copy(ascii.begin(), ascii.end(), text_.begin() + static_cast<std::ptrdiff_t>(at));
        return *this;
    }
    Sentence& operator<<(std::size_t number) { return *this << std::string_view(std::to_string(number)); }

    // The text `where` points at, in double quotes, with every character
    // that could break the line, hide or reorder the words around it shown
    // as an escape. A long text is cut where no character is split.
    Sentence& Quote(const Where& where)
    {
        const View<CharT> whole = input_.substr(std::min(where.offset, input_.size()), where.length);
        text_.push_back(CharT('"'));
        if constexpr (sizeof(CharT) == 2) {
            text_.push_back(CharT(kFirstStrongIsolate));
        }
        std::size_t at = 0;
        while (at < whole.size()) {
            const CodePoint next = Decode(whole, at);
            if (at + next.units > kLongestQuote) {
                break;
            }
            Put(whole.substr(at, next.units), next);
            at += next.units;
        }
        if constexpr (sizeof(CharT) == 2) {
            text_.push_back(CharT(kPopDirectionalIsolate));
        }
        if (at < whole.size()) {
            *this << "...";
        }
        text_.push_back(CharT('"'));
        return *this;
    }

    Text<CharT> Done() && { return std::move(text_); }

private:
    static constexpr char32_t kFirstStrongIsolate = 0x2068;
    static constexpr char32_t kPopDirectionalIsolate = 0x2069;

    View<CharT> input_;
    Text<CharT> text_;

    // One character of the input, or one unit that is not part of one.
    struct CodePoint {
        char32_t value = 0;
        std::size_t units = 1;
        bool valid = true;
    };

    static CodePoint Decode(View<CharT> text, std::size_t at)
    {
        const auto unit = static_cast<char32_t>(static_cast<std::make_unsigned_t<CharT>>(text[at]));
        if constexpr (sizeof(CharT) == 2) {
            // A surrogate pair; a surrogate on its own is shown by its number.
            if (unit >= 0xD800 && unit <= 0xDBFF && at + 1 < text.size() && text[at + 1] >= 0xDC00 &&
                text[at + 1] <= 0xDFFF) {
                return {0x10000 + ((unit - 0xD800) << 10) + (char32_t(text[at + 1]) - 0xDC00), 2};
            }
            return {unit, 1};
        } else {
            if (unit < 0x80) {
                return {unit, 1};
            }
            // UTF-8 as it is defined: no overlong forms, no surrogates, nothing beyond U+10FFFF.
            const std::size_t length = unit >= 0xC2 && unit <= 0xDF   ? 2
                                       : unit >= 0xE0 && unit <= 0xEF ? 3
                                       : unit >= 0xF0 && unit <= 0xF4 ? 4
                                                                      : 0;
            if (length == 0 || at + length > text.size()) {
                return {unit, 1, false};
            }
            char32_t value = unit & (0x7F >> length);
            for (std::size_t k = 1; k < length; ++k) {
                const auto next = static_cast<unsigned char>(text[at + k]);
                if ((next & 0xC0) != 0x80) {
                    return {unit, 1, false};
                }
                value = value << 6 | (next & 0x3F);
            }
            const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
            if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
                return {unit, 1, false};
            }
            return {value, length};
        }
    }

    // The characters shown by their numbers: C1 controls, the controls of
    // bidirectional text, and the line and paragraph separators.
    static bool ShownAsNumber(char32_t value)
    {
        return (value >= 0x80 && value <= 0x9F) || (value >= 0x202A && value <= 0x202E) ||
               (value >= 0x2066 && value <= 0x2069) || value == 0x200E || value == 0x200F ||
               value == 0x061C || value == 0x2028 || value == 0x2029 || (value >= 0xD800 && value <= 0xDFFF);
    }

    void PutHex(char32_t value, int digits)
    {
        static constexpr char kHex[] = "0123456789ABCDEF";
        for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
            text_.push_back(static_cast<CharT>(kHex[(value >> shift) & 0xF]));
        }
    }

    void Put(View<CharT> units, const CodePoint& code)
    {
        if (!code.valid) {
            *this << "\\x";
            PutHex(code.value, 2);
            return;
        }
        switch (code.value) {
        case '\n':
            *this << "\\n";
            return;
        case '\r':
            *this << "\\r";
            return;
        case '\t':
            *this << "\\t";
            return;
        default:
            break;
        }
        if (code.value < 0x20 || code.value == 0x7F) {
            *this << "\\x";
            PutHex(code.value, 2);
        } else if (ShownAsNumber(code.value)) {
            *this << "\\u";
            PutHex(code.value, 4);
        } else {
            text_.append(units);
        }
    }
};

} // namespace morvane::detail
