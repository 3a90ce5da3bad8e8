// What every operation of the conversion core returns: a value, or why there
// is none and where in the text given.
#pragma once

#include <cassert>
#include <cstddef>
#include <string_view>
#include <utility>
#include <variant>

namespace morvane {

/// Why a conversion has no result: TrimEmptyArguments(u"page?a=") -> NothingSurvives.
enum class NoResult {
    EmptyInput,            // the input text is empty
    NoQuestionMark,        // no "?" in front of the first "&" (or the end)
    NothingSurvives,       // every argument ends in "="
    ArgumentWithoutEquals, // path form needs "key=value", got "flag"
    EmptyArgument,         // path form met an empty argument, as in "&&"
};

/// Every reason, in declaration order: kEveryNoResult[0] -> NoResult::EmptyInput.
inline constexpr NoResult kEveryNoResult[] = {NoResult::EmptyInput, NoResult::NoQuestionMark,
                                              NoResult::NothingSurvives, NoResult::ArgumentWithoutEquals,
                                              NoResult::EmptyArgument};

/// A value of an enum and its name as the front ends spell it (Python's enums, among others).
template <typename Enum>
struct EnumName {
    Enum value;
    std::string_view name;
};

namespace detail {
// True when `names` lists `every` value, in its order.
template <typename Enum, std::size_t count>
constexpr bool NamesEvery(const EnumName<Enum> (&names)[count], const Enum (&every)[count])
{
    for (std::size_t i = 0; i < count; ++i) {
        if (names[i].value != every[i]) {
            return false;
        }
    }
    return true;
}
} // namespace detail

/// Each reason's name, in declaration order: kNoResultNames[0] -> {NoResult::EmptyInput, "EmptyInput"}.
inline constexpr EnumName<NoResult> kNoResultNames[] = {
    {NoResult::EmptyInput, "EmptyInput"},
    {NoResult::NoQuestionMark, "NoQuestionMark"},
    {NoResult::NothingSurvives, "NothingSurvives"},
    {NoResult::ArgumentWithoutEquals, "ArgumentWithoutEquals"},
    {NoResult::EmptyArgument, "EmptyArgument"},
};
static_assert(detail::NamesEvery(kNoResultNames, kEveryNoResult),
              "a reason without its name, or out of order");

/// The exact case of a reason, which its sentence tells: "p?a=1&&b=2" fails with EmptyArgument,
/// EmptyBetweenAmpersands.
enum class FailureKind {
    Plain,                 // only the reason is known: its sentence names no argument
    EveryValueEmpty,       // NothingSurvives: each argument is a key and "=", or empty ("p?a=&b=")
    SomeValueEndsInEquals, // NothingSurvives: an argument with a value dropped for its last "=" ("p?t=YQ==")
    WithoutEquals,         // ArgumentWithoutEquals: the argument named, "flag"
    EmptyBeforeQuestion,   // EmptyArgument: ends at a "?" ("p?a=1&?b=2")
    EmptyAfterQuestion,    // EmptyArgument: the first, between the "?" and an "&" ("p?&a=1")
    EmptyAfterLastAmpersand, // EmptyArgument: behind an "&" that ends the text ("p?a=1&")
    EmptyBetweenAmpersands,  // EmptyArgument: between two "&" ("p?a=1&&b=2")
};

/// Where a reason or a note applies in the text given: in "p?a=1&flag", {2, 6, 4} is argument 2, "flag".
struct Where {
    std::size_t argument = 0; // counting from 1 among the text's arguments; 0 when none is meant
    std::size_t offset = 0;   // of the text meant, in code units from the start of the text given
    std::size_t length = 0;   // in code units
    bool operator==(const Where&) const = default;
};

/// Why there is no result, where, and its exact case: Convert("p?a=1&flag", PathForm).error() ->
/// {ArgumentWithoutEquals, {2, 6, 4}, WithoutEquals}.
struct Failure {
    NoResult reason = NoResult::EmptyInput;
    Where where;
    FailureKind kind = FailureKind::Plain;
    bool operator==(const Failure&) const = default;
};

/// A value, or why there is none, shaped like std::expected: Result<int>{NoResult::EmptyInput}.has_value() ->
/// false. Reading the value of a Result without one, or the error of one with a value, is a bug that debug
/// builds stop at; nothing here throws.
template <typename T>
class [[nodiscard]] Result {
public:
    // Implicit, so that a function returns either a value or a reason as it is.
    // cppcheck-suppress noExplicitConstructor
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    // cppcheck-suppress noExplicitConstructor
    Result(NoResult reason) : state_(std::in_place_index<1>, Failure{reason, {}}) {}
    // cppcheck-suppress noExplicitConstructor
    Result(Failure failure) : state_(std::in_place_index<1>, failure) {}

    [[nodiscard]] bool has_value() const { return state_.index() == 0; }
    explicit operator bool() const { return has_value(); }

    /// Only when has_value().
    [[nodiscard]] const T& value() const& { return *Value(); }
    [[nodiscard]] T& value() & { return *Value(); }
    [[nodiscard]] T&& value() && { return std::move(*Value()); }
    [[nodiscard]] const T& operator*() const& { return *Value(); }
    [[nodiscard]] T& operator*() & { return *Value(); }
    [[nodiscard]] T&& operator*() && { return std::move(*Value()); }
    [[nodiscard]] const T* operator->() const { return Value(); }
    [[nodiscard]] T* operator->() { return Value(); }

    /// The value, or `fallback` when there is none: Result<int>{NoResult::EmptyInput}.value_or(7) -> 7.
    template <typename U>
    [[nodiscard]] T value_or(U&& fallback) const&
    {
        return has_value() ? *Value() : static_cast<T>(std::forward<U>(fallback));
    }
    template <typename U>
    [[nodiscard]] T value_or(U&& fallback) &&
    {
        return has_value() ? std::move(*Value()) : static_cast<T>(std::forward<U>(fallback));
    }

    /// Only when !has_value().
    [[nodiscard]] const Failure& error() const
    {
        const Failure* failure = std::get_if<1>(&state_);
        assert(failure != nullptr && "error() of a Result that holds a value");
        return *failure;
    }
    /// Only when !has_value(): the same as error().reason.
    [[nodiscard]] NoResult reason() const { return error().reason; }

    friend bool operator==(const Result& a, const Result& b) { return a.state_ == b.state_; }
    friend bool operator==(const Result& a, const T& value) { return a.has_value() && *a.Value() == value; }
    /// True when there is no result for that reason, wherever it applies.
    friend bool operator==(const Result& a, NoResult reason)
    {
        return !a.has_value() && a.reason() == reason;
    }

private:
    std::variant<T, Failure> state_;

    const T* Value() const
    {
        const T* value = std::get_if<0>(&state_);
        assert(value != nullptr && "value of a Result without one");
        return value;
    }
    T* Value()
    {
        T* value = std::get_if<0>(&state_);
        assert(value != nullptr && "value of a Result without one");
        return value;
    }
};

} // namespace morvane
