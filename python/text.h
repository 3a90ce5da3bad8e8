// Python's texts as the core reads them, and the core's texts back as Python
// objects. A str is read as UTF-16, as the window reads its text: a character
// beyond the first plane is a surrogate pair, and a lone surrogate is one unit
// and stays one. Bytes, and any other bytes-like object of one dimension of
// bytes, are read as they are.
#pragma once

#include <pybind11/pybind11.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace morvane::python {

/// How a text is stored: bytes, or a str's characters one, two or four bytes each; Ascii and Latin1 both take
/// one.
enum class Storage : unsigned char { Bytes, Ascii, Latin1, Ucs2, Ucs4 };

/// A str's characters or the bytes of bytes, readable without the GIL while the object lives: View(b"p?a=1")
/// -> {data, 5, Bytes}.
struct TextView {
    const void* data = nullptr;
    std::size_t length = 0; // characters of a str, bytes of bytes
    Storage storage = Storage::Bytes;
};

/// The view of a str or bytes, none for any other object: View(3.5) -> nullopt. Needs the GIL.
[[nodiscard]] std::optional<TextView> View(PyObject* object);

namespace detail {
struct ReleaseBuffer {
    void operator()(Py_buffer* buffer) const;
};
} // namespace detail

/// A text that stays readable without the GIL while this lives: the buffer of a bytes-like object is kept
/// exported, so that its bytes do not move (a bytearray cannot be resized). Needs the GIL to end.
struct HeldText {
    TextView view;
    std::unique_ptr<Py_buffer, detail::ReleaseBuffer> exported; // none for a str or bytes
};

/// The text of a str, bytes or any other bytes-like object of one dimension of contiguous bytes (format "B",
/// "b" or "c"), or what the object is instead: Hold(bytearray(b"p?a=1")) -> {data, 5, Bytes}; Hold(3.5) ->
/// "float"; Hold(memoryview(array("i"))) -> "memoryview of format 'i'". Needs the GIL.
[[nodiscard]] std::variant<HeldText, std::string> Hold(PyObject* object);

/// Appends a str's UTF-16 units: "a\U0001F600" -> u"a\xD83D\xDE00", "\udc80" -> u"\xDC80".
void AppendUnits(const TextView& str, std::u16string& out);

/// The index into a str of an offset into its UTF-16 units: ("a\U0001F600b", 3) -> 2.
[[nodiscard]] std::size_t IndexOf(const TextView& str, std::size_t unitOffset);

/// The narrowest storage of the str that UTF-16 units make: u"p//a" -> Ascii, u"caf\xE9" -> Latin1; Ucs4
/// stands for any text with a surrogate, whose pairs are read as one character.
[[nodiscard]] Storage StorageOf(std::u16string_view units);

/// Appends the units of an Ascii or Latin1 text one byte each: u"caf\xE9" -> "caf\xE9".
void AppendNarrowed(std::u16string_view units, std::string& out);

/// The str of UTF-16 units stored as StorageOf(units) says: u"p//a/1" -> "p//a/1". Needs the GIL.
[[nodiscard]] pybind11::object StrFromUnits(std::u16string_view units, Storage storage);
[[nodiscard]] inline pybind11::object StrFromUnits(std::u16string_view units)
{
    return StrFromUnits(units, StorageOf(units));
}
/// The str of Ascii or Latin1 characters one byte each: ("caf\xE9", Latin1) -> "café". Needs the GIL.
[[nodiscard]] pybind11::object StrFromNarrowed(std::string_view characters, Storage storage);

/// The core's sentence about bytes as a str, a byte that is not UTF-8 written as \xNN: "Argument 1 ..." ->
/// str.
[[nodiscard]] pybind11::object SentenceFromBytes(std::string_view sentence);
/// The core's sentence about a str as a str, without the isolates around its quotes:
/// u"Argument 2 (\"\u2068flag\u2069\") ..." -> 'Argument 2 ("flag") ...'. Needs the GIL.
[[nodiscard]] pybind11::object SentenceFromUnits(std::u16string_view sentence);

/// The object a CPython call made, or the exception it set thrown: Owned(PyBytes_FromStringAndSize(...)).
[[nodiscard]] pybind11::object Owned(PyObject* made);

} // namespace morvane::python
