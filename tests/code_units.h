// Test tables written in UTF-8 and run over both code units: the bytes as they
// stand, and their UTF-16 decoding.
#pragma once

#include "step_by_step.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

template <typename CharT>
class CodeUnitTest : public ::testing::Test {
protected:
    using Text = std::basic_string<CharT>;
    using View = std::basic_string_view<CharT>;
    static Text U(std::string_view utf8) { return morvane::step_by_step::Utf8To<CharT>(utf8); }
    static constexpr bool kUtf16 = sizeof(CharT) == 2;
};
using CodeUnits = ::testing::Types<char, char16_t>;
