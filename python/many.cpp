#include "many.h"

#include "text.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace morvane::python {
namespace {

// Below this many texts for each, a thread costs more than it saves.
constexpr std::size_t kTextsPerThread = 2048;

// Where one text's result lies in its share's buffers, and how it is stored.
struct Converted {
    std::size_t offset = 0;
    std::size_t length = 0;
    Storage storage = Storage::Bytes;
    bool has = false;
};

// One thread's part of the texts: the results of bytes and of one-byte strs go
// to `narrow`, those of wider strs to `wide`.
struct Share {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string narrow;
    std::u16string wide;
    std::vector<Converted> converted;
    std::exception_ptr error;
};

// Runs without the GIL: it reads the texts through their views only.
void ConvertShare(const std::vector<TextView>& texts, Mode mode, Share& share) noexcept
{
    try {
        share.converted.reserve(share.end - share.begin);
        std::u16string units;
        std::u16string result;
        for (std::size_t i = share.begin; i < share.end; ++i) {
            const TextView& text = texts[i];
            Converted& converted = share.converted.emplace_back();
            if (text.storage == Storage::Bytes) {
                const std::string_view bytes(static_cast<const char*>(text.data), text.length);
                const std::size_t offset = share.narrow.size();
                const auto appended = AppendConverted(bytes, mode, share.narrow);
                if (appended) {
                    converted = {offset, *appended, Storage::Bytes, true};
                }
                continue;
            }
            units.clear();
            AppendUnits(text, units);
            result.clear();
            if (!AppendConverted(units, mode, result)) {
                continue;
            }
            // The result of an ASCII text is ASCII: it holds the text's units and ASCII delimiters only.
            const Storage storage = text.storage == Storage::Ascii ? Storage::Ascii : StorageOf(result);
            if (storage == Storage::Ascii || storage == Storage::Latin1) {
                converted = {share.narrow.size(), result.size(), storage, true};
                AppendNarrowed(result, share.narrow);
            } else {
                converted = {share.wide.size(), result.size(), storage, true};
                share.wide += result;
            }
        }
    } catch (...) {
        share.error = std::current_exception();
    }
}

pybind11::object Made(const Share& share, const Converted& converted)
{
    switch (converted.storage) {
    case Storage::Bytes:
        return Owned(PyBytes_FromStringAndSize(share.narrow.data() + converted.offset,
                                               static_cast<Py_ssize_t>(converted.length)));
    case Storage::Ascii:
    case Storage::Latin1:
        return StrFromNarrowed(std::string_view(share.narrow).substr(converted.offset, converted.length),
                               converted.storage);
    case Storage::Ucs2:
    case Storage::Ucs4:
        break;
    }
    return StrFromUnits(std::u16string_view(share.wide).substr(converted.offset, converted.length),
                        converted.storage);
}

} // namespace

pybind11::list ConvertMany(pybind11::handle texts, Mode mode, bool keep, std::size_t jobs)
{
    // A list or a tuple is read in place; any other iterable becomes a list
    // first, a pandas Series or a NumPy array through its own tolist(), many
    // times faster than walking it with its iterator.
    pybind11::object source = pybind11::reinterpret_borrow<pybind11::object>(texts);
    if (!PyList_Check(texts.ptr()) && !PyTuple_Check(texts.ptr()) && pybind11::hasattr(texts, "tolist")) {
        source = texts.attr("tolist")();
    }
    const pybind11::object sequence =
        Owned(PySequence_Fast(source.ptr(), "convert_many() takes an iterable of str or bytes"));
    const auto count = static_cast<std::size_t>(PySequence_Fast_GET_SIZE(sequence.ptr()));
    PyObject** const items = PySequence_Fast_ITEMS(sequence.ptr());
    std::vector<TextView> views;
    views.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto view = View(items[i]);
        if (!view) {
            throw pybind11::type_error("convert_many() takes str or bytes, not " +
                                       std::string(Py_TYPE(items[i])->tp_name) + " (item " +
                                       std::to_string(i) + ")");
        }
        views.push_back(*view);
    }

    const std::size_t threads = std::max<std::size_t>(1, std::min(jobs, count / kTextsPerThread));
    std::vector<Share> shares(threads);
    for (std::size_t t = 0; t < threads; ++t) {
        shares[t].begin = count * t / threads;
        shares[t].end = count * (t + 1) / threads;
    }
    {
        const pybind11::gil_scoped_release unlocked;
        std::vector<std::thread> running;
        running.reserve(threads);
        for (std::size_t t = 1; t < threads; ++t) {
            try {
                running.emplace_back(ConvertShare, std::cref(views), mode, std::ref(shares[t]));
            } catch (const std::system_error&) {
                ConvertShare(views, mode, shares[t]); // no thread to be had: this one does it
            }
        }
        ConvertShare(views, mode, shares[0]);
        for (std::thread& thread : running) {
            thread.join();
        }
    }
    for (const Share& share : shares) {
        if (share.error) {
            std::rethrow_exception(share.error);
        }
    }

    pybind11::list results(count);
    for (const Share& share : shares) {
        for (std::size_t i = share.begin; i < share.end; ++i) {
            const Converted& converted = share.converted[i - share.begin];
            PyObject* result =
                converted.has ? Made(share, converted).release().ptr() : (keep ? items[i] : Py_None);
            if (!converted.has) {
                Py_INCREF(result);
            }
            PyList_SET_ITEM(results.ptr(), static_cast<Py_ssize_t>(i), result);
        }
    }
    return results;
}

} // namespace morvane::python
