/*
 * Carries text between Python objects and the UTF-16 or one-byte strings of the core. Inbound,
 * Hold or View yields a TextView onto the object's own memory, AppendUnits turns it into UTF-16,
 * and IndexOf maps an offset in those units back to a character. Outbound, StorageOf finds the
 * width a text needs, and StrFromUnits or StrFromNarrowed fills a new str of that width without
 * checking that the text fits it. Owned turns a failed CPython call into a C++ exception.
 */
#include "text.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <numeric>
#include <utility>

namespace morvane::python {

std::optional<TextView> View(PyObject* object)
{
    if (PyBytes_Check(object)) {
        return TextView{PyBytes_AS_STRING(object), static_cast<std::size_t>(PyBytes_GET_SIZE(object)),
                        Storage::Bytes};
    }
    // Kind and data may be read only once PyUnicode_READY has succeeded.
    if (!PyUnicode_Check(object) || PyUnicode_READY(object) != 0) {
        return std::nullopt;
    }
    const auto length = static_cast<std::size_t>(PyUnicode_GET_LENGTH(object));
    switch (PyUnicode_KIND(object)) {
    case PyUnicode_1BYTE_KIND:
        return TextView{PyUnicode_DATA(object), length,
                        PyUnicode_IS_ASCII(object) ? Storage::Ascii : Storage::Latin1};
    case PyUnicode_2BYTE_KIND:
        return TextView{PyUnicode_DATA(object), length, Storage::Ucs2};
    default:
        return TextView{PyUnicode_DATA(object), length, Storage::Ucs4};
    }
}

void detail::ReleaseBuffer::operator()(Py_buffer* buffer) const
{
    // The release ends the export but does not free the Py_buffer itself, hence the delete after
    // it.
    PyBuffer_Release(buffer);
    delete buffer;
}

std::variant<HeldText, std::string> Hold(PyObject* object)
{
    if (const auto view = View(object)) {
        return HeldText{*view, nullptr};
    }
    const std::string type = Py_TYPE(object)->tp_name;
    if (!PyObject_CheckBuffer(object)) {
        return type;
    }
    // Asked for its shape and format as they are, so that another shape is told rather than copied.
    auto asked = std::make_unique<Py_buffer>();
    if (PyObject_GetBuffer(object, asked.get(), PyBUF_RECORDS_RO) != 0) {
        // The failure is told by the returned type name, so no Python exception may stay set
        // behind it.
        PyErr_Clear();
        return type;
    }
    // Only a filled buffer may be released, so the releasing deleter takes over after
    // PyObject_GetBuffer has succeeded.
    std::unique_ptr<Py_buffer, detail::ReleaseBuffer> buffer(asked.release());
    // In the buffer protocol a null format means unsigned bytes. The whole format is kept for the
    // message: "<i" is tested as "i" but quoted as "<i".
    const std::string_view given = buffer->format == nullptr ? "B" : buffer->format;
    std::string_view format = given;
    // A byte order means nothing for one byte.
    if (format.size() == 2 && std::string_view("@=<>!").find(format[0]) != std::string_view::npos) {
        format.remove_prefix(1);
    }
    if (format != "B" && format != "b" && format != "c") {
        return type + " of format '" + std::string(given) + "'";
    }
    if (buffer->ndim != 1) {
        return type + " of " + std::to_string(buffer->ndim) + " dimensions";
    }
    // A slice such as memoryview(b"abcd")[::2] steps over bytes, which a pointer and a length
    // cannot express.
    if (PyBuffer_IsContiguous(buffer.get(), 'C') == 0) {
        return type + " with gaps between its bytes";
    }
    // Items are one byte each, so len is also their count. The view is taken before the buffer is
    // moved from.
    const TextView view{buffer->buf, static_cast<std::size_t>(buffer->len), Storage::Bytes};
    return HeldText{view, std::move(buffer)};
}

void AppendUnits(const TextView& str, std::u16string& out)
{
    const std::size_t start = out.size();
    switch (str.storage) {
    case Storage::Bytes:
    case Storage::Ascii:
    case Storage::Latin1: {
        const auto* characters = static_cast<const Py_UCS1*>(str.data);
        out.resize(start + str.length);
        for (std::size_t i = 0; i < str.length; ++i) {
            out[start + i] = static_cast<char16_t>(characters[i]);
        }
        return;
    }
    case Storage::Ucs2:
        out.resize(start + str.length);
        std::memcpy(out.data() + start, str.data, str.length * sizeof(char16_t));
        return;
    case Storage::Ucs4: {
        const auto* characters = static_cast<const Py_UCS4*>(str.data);
        out.reserve(start + str.length + str.length / 4);
        for (std::size_t i = 0; i < str.length; ++i) {
            const Py_UCS4 c = characters[i];
            if (c > 0xFFFF) {
                // U+1F600 less 0x10000 is 0xF600: its upper bits, 0x3D, give 0xD83D and its low
                // ten, 0x200, give 0xDE00.
                out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
                out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
            } else {
                out += static_cast<char16_t>(c);
            }
        }
        return;
    }
    }
}

std::size_t IndexOf(const TextView& str, std::size_t unitOffset)
{
    if (str.storage != Storage::Ucs4) {
        return unitOffset;
    }
    // Only characters beyond the first plane take two units.
    const auto* characters = static_cast<const Py_UCS4*>(str.data);
    std::size_t index = 0;
    // For "a\U0001F600b" and offset 3, units goes 1, 3 and the index is 2. Offset 2, inside the
    // pair, also gives 2; an offset past the end gives the length.
    for (std::size_t units = 0; units < unitOffset && index < str.length; ++index) {
        units += characters[index] > 0xFFFF ? 2 : 1;
    }
    return index;
}

Storage StorageOf(std::u16string_view units)
{
    // Both limits are powers of two, so the OR of all units is below one exactly when every unit
    // is. No units give 0, hence Ascii.
    const char16_t all = std::accumulate(units.begin(), units.end(), char16_t{0}, std::bit_or<char16_t>{});
    if (all < 0x80) {
        return Storage::Ascii;
    }
    if (all < 0x100) {
        return Storage::Latin1;
    }
    const bool surrogate =
        std::any_of(units.begin(), units.end(), [](char16_t unit) { return (unit & 0xF800) == 0xD800; });
    return surrogate ? Storage::Ucs4 : Storage::Ucs2;
}

void AppendNarrowed(std::u16string_view units, std::string& out)
{
    const std::size_t start = out.size();
    out.resize(start + units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        // Keeps only the low byte, so units must be below 0x100.
        out[start + i] = static_cast<char>(units[i]);
    }
}

pybind11::object StrFromUnits(std::u16string_view units, Storage storage)
{
    const auto length = static_cast<Py_ssize_t>(units.size());
    switch (storage) {
    case Storage::Bytes:
    case Storage::Ascii:
    case Storage::Latin1: {
        pybind11::object str = Owned(PyUnicode_New(length, storage == Storage::Latin1 ? 0xFF : 0x7F));
        auto* characters = PyUnicode_1BYTE_DATA(str.ptr());
        for (std::size_t i = 0; i < units.size(); ++i) {
            characters[i] = static_cast<Py_UCS1>(units[i]);
        }
        return str;
    }
    case Storage::Ucs2: {
        pybind11::object str = Owned(PyUnicode_New(length, 0xFFFF));
        std::memcpy(PyUnicode_2BYTE_DATA(str.ptr()), units.data(), units.size() * sizeof(char16_t));
        return str;
    }
    case Storage::Ucs4:
        break;
    }
    // A surrogate pair is one character, a lone surrogate one of its own.
    int order = std::endian::native == std::endian::little ? -1 : 1;
    // Naming the byte order keeps a leading U+FEFF as text; with order 0 the decoder would take it
    // for a byte order mark and drop it. The size is in bytes, two per unit.
    return Owned(PyUnicode_DecodeUTF16(reinterpret_cast<const char*>(units.data()), length * 2,
                                       "surrogatepass", &order));
}

pybind11::object StrFromNarrowed(std::string_view characters, Storage storage)
{
    pybind11::object str = Owned(
        PyUnicode_New(static_cast<Py_ssize_t>(characters.size()), storage == Storage::Latin1 ? 0xFF : 0x7F));
    std::memcpy(PyUnicode_1BYTE_DATA(str.ptr()), characters.data(), characters.size());
    return str;
}

pybind11::object SentenceFromBytes(std::string_view sentence)
{
    return Owned(
        PyUnicode_DecodeUTF8(sentence.data(), static_cast<Py_ssize_t>(sentence.size()), "backslashreplace"));
}

pybind11::object SentenceFromUnits(std::u16string_view sentence)
{
    // The core isolates each quote in UTF-16, for a text box that lays it out beside the words. A message is
    // read as characters, where the isolates are only noise; and every isolate in the sentence is a quote's,
    // since the input's own are quoted as escapes, as is every other control of direction.
    std::u16string read(sentence);
    std::erase_if(read, [](char16_t unit) { return unit == u'\u2068' || unit == u'\u2069'; });
    // The storage is chosen after the isolates are gone: they lie above 0xFF and would make a
    // plain ASCII sentence look like Ucs2.
    return StrFromUnits(read);
}

pybind11::object Owned(PyObject* made)
{
    if (made == nullptr) {
        throw pybind11::error_already_set();
    }
    // Takes over the caller's new reference without adding one, so a borrowed reference must not
    // be passed.
    return pybind11::reinterpret_steal<pybind11::object>(made);
}

} // namespace morvane::python
