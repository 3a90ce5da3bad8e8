#include "many.h"

#include "text.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

namespace morvane::python {
namespace {

// Below this many texts for each, a thread costs more than it saves.
constexpr std::size_t kTextsPerThread = 2048;
// Pieces small enough that the first is soon converted, large enough that
// taking one costs nothing beside it.
constexpr std::size_t kPiecesPerThread = 8;
constexpr std::size_t kTextsPerPiece = 256;

// Where one text's result lies in its piece's buffers, and how it is stored.
struct Placed {
    std::size_t offset = 0;
    std::size_t length = 0;
    Storage storage = Storage::Bytes;
    bool has = false;
};

// One piece of the texts: the results of bytes and of one-byte strs go
// to `narrow`, those of wider strs to `wide`.
struct Piece {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string narrow;
    std::u16string wide;
    std::vector<Placed> placed;
    std::exception_ptr error;
};

// Runs without the GIL: it reads the texts through their views only.
void ConvertPiece(const std::vector<TextView>& texts, Mode mode, Piece& piece) noexcept
{
    try {
        piece.placed.reserve(piece.end - piece.begin);
        std::u16string units;
        std::u16string result;
        for (std::size_t i = piece.begin; i < piece.end; ++i) {
            const TextView& text = texts[i];
            Placed& placed = piece.placed.emplace_back();
            if (text.storage == Storage::Bytes) {
                const std::string_view bytes(static_cast<const char*>(text.data), text.length);
                const std::size_t offset = piece.narrow.size();
                const auto appended = AppendConverted(bytes, mode, piece.narrow);
                if (appended) {
                    placed = {offset, *appended, Storage::Bytes, true};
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
                placed = {piece.narrow.size(), result.size(), storage, true};
                AppendNarrowed(result, piece.narrow);
            } else {
                placed = {piece.wide.size(), result.size(), storage, true};
                piece.wide += result;
            }
        }
    } catch (...) {
        piece.error = std::current_exception();
    }
}

// The texts cut into pieces that the workers take in turn. The calling thread
// makes each piece's results, in order, as soon as the piece is converted, so
// that making the Python objects, which needs the GIL, overlaps converting.
class Pieces {
public:
    Pieces(const std::vector<TextView>& texts, Mode mode, std::size_t count)
        : texts_(texts), mode_(mode), pieces_(count), converted_(count, false)
    {
        for (std::size_t p = 0; p < count; ++p) {
            pieces_[p].begin = texts.size() * p / count;
            pieces_[p].end = texts.size() * (p + 1) / count;
        }
    }
    [[nodiscard]] std::size_t Count() const { return pieces_.size(); }

    // A worker's loop; without the GIL.
    void Work() noexcept
    {
        for (std::size_t p = next_++; p < pieces_.size() && !stopped_; p = next_++) {
            ConvertPiece(texts_, mode_, pieces_[p]);
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                converted_[p] = true;
            }
            ready_.notify_all();
        }
    }

    // Piece p once it is converted; waits without the GIL.
    [[nodiscard]] const Piece& Finished(std::size_t p)
    {
        const pybind11::gil_scoped_release unlocked;
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [&] { return converted_[p]; });
        return pieces_[p];
    }

    // The workers take no more pieces.
    void Stop() { stopped_ = true; }

private:
    const std::vector<TextView>& texts_;
    Mode mode_;
    std::vector<Piece> pieces_;
    std::vector<bool> converted_; // under mutex_
    std::atomic<std::size_t> next_ = 0;
    std::atomic<bool> stopped_ = false;
    std::mutex mutex_;
    std::condition_variable ready_;
};

// The threads that convert the pieces, joined however the results end. With
// none (one job, or no thread to be had), the calling thread converts them all
// first, without the GIL.
class Workers {
public:
    Workers(Pieces& pieces, std::size_t count) : pieces_(pieces)
    {
        threads_.reserve(count);
        try {
            while (threads_.size() < count) {
                threads_.emplace_back([&pieces] { pieces.Work(); });
            }
        } catch (const std::system_error&) {
            // as many as there are
        }
        if (threads_.empty()) {
            const pybind11::gil_scoped_release unlocked;
            pieces.Work();
        }
    }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;
    // Then the threads join, as they go.
    ~Workers() { pieces_.Stop(); }

private:
    Pieces& pieces_;
    std::vector<std::jthread> threads_;
};

pybind11::object Made(const Piece& piece, const Placed& placed)
{
    switch (placed.storage) {
    case Storage::Bytes:
        return Owned(PyBytes_FromStringAndSize(piece.narrow.data() + placed.offset,
                                               static_cast<Py_ssize_t>(placed.length)));
    case Storage::Ascii:
    case Storage::Latin1:
        return StrFromNarrowed(std::string_view(piece.narrow).substr(placed.offset, placed.length),
                               placed.storage);
    case Storage::Ucs2:
    case Storage::Ucs4:
        break;
    }
    return StrFromUnits(std::u16string_view(piece.wide).substr(placed.offset, placed.length), placed.storage);
}

} // namespace

pybind11::list ConvertMany(pybind11::handle texts, Mode mode, bool keep, std::size_t jobs)
{
    // One text is not a list of them, although Python would iterate it, by characters or by bytes.
    if (auto held = Hold(texts.ptr()); std::holds_alternative<HeldText>(held)) {
        throw pybind11::type_error(std::string("convert_many() takes an iterable of texts, not one ") +
                                   Py_TYPE(texts.ptr())->tp_name +
                                   ": convert_many([text]), or convert(text)");
    }
    // A tuple is read in place; any other iterable becomes a list first, a
    // pandas Series or a NumPy array through its own tolist(), many times
    // faster than walking it with its iterator.
    pybind11::object source = pybind11::reinterpret_borrow<pybind11::object>(texts);
    if (!PyList_Check(texts.ptr()) && !PyTuple_Check(texts.ptr()) && pybind11::hasattr(texts, "tolist")) {
        source = texts.attr("tolist")();
    }
    pybind11::object sequence =
        Owned(PySequence_Fast(source.ptr(), "convert_many() takes an iterable of str or bytes"));
    // The caller's own list is copied: another thread may change it while the texts convert without the GIL,
    // and the copy keeps them alive.
    if (sequence.ptr() == texts.ptr() && PyList_Check(texts.ptr())) {
        sequence = Owned(PyList_GetSlice(texts.ptr(), 0, PY_SSIZE_T_MAX));
    }
    const auto count = static_cast<std::size_t>(PySequence_Fast_GET_SIZE(sequence.ptr()));
    PyObject** const items = PySequence_Fast_ITEMS(sequence.ptr());
    std::vector<TextView> views;
    std::vector<HeldText> exported;
    views.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // A missing value, as a pandas column holds it (None, or NaN as read from a file), has no result, as
        // the empty text has none: None, or with keep the value as it is.
        if (items[i] == Py_None || (PyFloat_Check(items[i]) && std::isnan(PyFloat_AS_DOUBLE(items[i])))) {
            views.push_back({"", 0, Storage::Bytes});
            continue;
        }
        auto held = Hold(items[i]);
        if (const auto* refused = std::get_if<std::string>(&held)) {
            throw pybind11::type_error("convert_many() takes str, bytes or None, not " + *refused +
                                       " (item " + std::to_string(i) + ")");
        }
        auto& text = std::get<HeldText>(held);
        views.push_back(text.view);
        if (text.exported) {
            exported.push_back(std::move(text));
        }
    }

    const std::size_t threads = std::max<std::size_t>(1, std::min(jobs, count / kTextsPerThread));
    Pieces pieces(views, mode,
                  threads == 1 ? 1 : std::min(threads * kPiecesPerThread, count / kTextsPerPiece));
    pybind11::list results(count);
    {
        Workers workers(pieces, threads == 1 ? 0 : threads);
        for (std::size_t p = 0; p < pieces.Count(); ++p) {
            const Piece& piece = pieces.Finished(p);
            if (piece.error) {
                pieces.Stop();
                std::rethrow_exception(piece.error);
            }
            for (std::size_t i = piece.begin; i < piece.end; ++i) {
                const Placed& placed = piece.placed[i - piece.begin];
                PyObject* result =
                    placed.has ? Made(piece, placed).release().ptr() : (keep ? items[i] : Py_None);
                if (!placed.has) {
                    Py_INCREF(result);
                }
                PyList_SET_ITEM(results.ptr(), static_cast<Py_ssize_t>(i), result);
            }
        }
    }
    return results;
}

} // namespace morvane::python
