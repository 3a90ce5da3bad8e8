// The units the random tests draw from, derived from the rules' table so that
// a row added there is drawn here too. Only the tests read it; the
// step-by-step form of the rules states them on its own.
#pragma once

#include "rules/rule_table.h"

#include <algorithm>
#include <string>
#include <vector>

namespace morvane::test {

/// Every unit of every match, the units that end or decide an argument, the lower-case forms the rules leave
/// alone, a plain letter and a line break: "a\n&=?[%5B]D...".
inline std::string RuleAlphabet()
{
    std::string units = "a\n";
    const auto add = [&units](char unit) {
        if (units.find(unit) == std::string::npos) {
            units += unit;
        }
    };
    for (const char unit : {rules::kAmpersand, rules::kEquals, rules::kQuestion}) {
        add(unit);
    }
    for (const rules::Row& row : rules::kRows) {
        for (const char unit : row.match) {
            add(unit);
            add(unit >= 'A' && unit <= 'Z' ? static_cast<char>(unit - 'A' + 'a') : unit);
        }
    }
    return units;
}

/// The units a kernel marks and their neighbours in code (a kernel comparing one unit off would mark those),
/// NUL, which pads the last window, and bytes with the top bit set; in UTF-16 also units whose low or high
/// byte is a marked one, that saturate when packed into bytes, and lone surrogates.
template <typename CharT>
std::vector<CharT> KernelAlphabet()
{
    std::vector<CharT> units;
    const auto add = [&units](unsigned code) {
        const auto unit = static_cast<CharT>(code);
        if (std::find(units.begin(), units.end(), unit) == units.end()) {
            units.push_back(unit);
        }
    };
    for (const char looked : rules::kLookedFor) {
        const auto code = static_cast<unsigned>(static_cast<unsigned char>(looked));
        add(code);
        add(code - 1);
        add(code + 1);
    }
    for (const unsigned code : {0x00U, 0x7FU, 0x80U, 0xFFU}) {
        add(code);
    }
    if constexpr (sizeof(CharT) == 2) {
        for (const char looked : rules::kLookedFor) {
            const auto code = static_cast<unsigned>(static_cast<unsigned char>(looked));
            add(0x100U | code);
            add(code << 8);
            add(code << 8 | code);
            add(0x8000U | code);
        }
        for (const unsigned code : {0x0100U, 0x7FFFU, 0xFF3FU, 0xFFFFU, 0xD83DU, 0xDE00U}) {
            add(code);
        }
    }
    return units;
}

} // namespace morvane::test
