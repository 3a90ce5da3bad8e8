// The Python module morvane: the core's conversion, failures and notes for str
// and bytes-like objects, and the filter's lines. The docstrings come from the
// stub, morvane.pyi.
#include "docstrings.h"
#include "many.h"
#include "text.h"

#include <converted.h>
#include <morvane/conversion.h>
#include <pybind11/pybind11.h>

#include <iterator>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace py = pybind11;

namespace morvane::python {
namespace {

// An argument or a result that the function checks or makes itself, named in
// the signatures pybind11 writes into its messages by what it stands for.
template <typename Name>
class Typed : public py::object {
public:
    PYBIND11_OBJECT_DEFAULT(Typed, object, Any)

private:
    static int Any(PyObject* /*object*/) { return 1; }
};
struct TextName {
    static constexpr auto name = py::detail::const_name("str | bytes");
};
struct BytesName {
    static constexpr auto name = py::detail::const_name("bytes");
};
struct JobsName {
    static constexpr auto name = py::detail::const_name("int | None");
};
struct TextsName {
    static constexpr auto name = py::detail::const_name("Iterable[str | bytes | None]");
};
struct ExplanationName {
    static constexpr auto name = py::detail::const_name("Explanation");
};
using TextObject = Typed<TextName>;
using BytesObject = Typed<BytesName>;
using JobsObject = Typed<JobsName>;
using TextsObject = Typed<TextsName>;
using ExplanationObject = Typed<ExplanationName>;

} // namespace
} // namespace morvane::python

template <typename Name>
struct pybind11::detail::handle_type_name<morvane::python::Typed<Name>> {
    static constexpr auto name = Name::name;
};

namespace morvane::python {
namespace {

// Inputs from this size on are converted without the GIL.
constexpr std::size_t kLongText = std::size_t{1} << 20;

// The module's types, made once at import and kept for the life of the
// process (never released: they must outlive the interpreter's shutdown).
struct Types {
    PyObject* noResult = nullptr;
    PyObject* reasons[std::size(kNoResultNames)] = {};
    PyObject* kinds[std::size(kInputNoteNames)] = {};
    PyObject* note = nullptr;
    PyObject* explanation = nullptr;
};
Types types;

// The core's names listed in its values' order, which the module's tables are indexed by.
template <typename Enum, std::size_t count>
constexpr bool InValueOrder(const EnumName<Enum> (&names)[count])
{
    for (std::size_t i = 0; i < count; ++i) {
        if (static_cast<std::size_t>(names[i].value) != i) {
            return false;
        }
    }
    return true;
}
static_assert(InValueOrder(kNoResultNames) && InValueOrder(kInputNoteNames));

// An enum.Enum of the module, its members the core's names and values.
template <typename Enum, std::size_t count>
PyObject* MakeEnum(py::module_& module, const char* name, const EnumName<Enum> (&names)[count],
                   PyObject* (&members)[count], const char* doc)
{
    py::list pairs;
    for (const EnumName<Enum>& row : names) {
        pairs.append(
            py::make_tuple(py::str(row.name.data(), row.name.size()), static_cast<std::size_t>(row.value)));
    }
    py::object type = py::module_::import("enum").attr("Enum")(name, pairs, py::arg("module") = "morvane");
    type.attr("__doc__") = doc;
    for (std::size_t i = 0; i < count; ++i) {
        members[i] = py::object(type(i)).release().ptr();
    }
    module.attr(name) = type;
    return type.release().ptr();
}

PyObject* MakeRecord(py::module_& module, const char* name, std::initializer_list<const char*> fields,
                     const char* doc)
{
    py::list names;
    for (const char* field : fields) {
        names.append(field);
    }
    py::object type =
        py::module_::import("collections").attr("namedtuple")(name, names, py::arg("module") = "morvane");
    type.attr("__doc__") = doc;
    module.attr(name) = type;
    return type.release().ptr();
}

Mode ModeNamed(std::string_view name)
{
    if (name == "path") {
        return Mode::PathForm;
    }
    if (name == "trim") {
        return Mode::TrimOnly;
    }
    throw py::value_error("mode is \"path\" or \"trim\", not \"" + std::string(name) + "\"");
}

// One call's text as the core reads it, and the core's texts about it back as
// Python objects: bytes as they are, offsets in bytes.
class BytesText {
public:
    explicit BytesText(const TextView& view) : units_(static_cast<const char*>(view.data), view.length) {}
    [[nodiscard]] std::string_view Units() const { return units_; }
    [[nodiscard]] static py::object Result(std::string_view result)
    {
        return Owned(PyBytes_FromStringAndSize(result.data(), static_cast<Py_ssize_t>(result.size())));
    }
    [[nodiscard]] static py::object Sentence(std::string_view sentence)
    {
        return SentenceFromBytes(sentence);
    }
    [[nodiscard]] static std::size_t Index(std::size_t offset) { return offset; }

private:
    std::string_view units_;
};

// The same for a str: its UTF-16 units, offsets as indices into the str.
class StrText {
public:
    explicit StrText(const TextView& view) : view_(view) { AppendUnits(view, units_); }
    [[nodiscard]] std::u16string_view Units() const { return units_; }
    [[nodiscard]] static py::object Result(std::u16string_view result) { return StrFromUnits(result); }
    [[nodiscard]] static py::object Sentence(std::u16string_view sentence)
    {
        return SentenceFromUnits(sentence);
    }
    [[nodiscard]] std::size_t Index(std::size_t offset) const { return IndexOf(view_, offset); }

private:
    TextView view_;
    std::u16string units_;
};

// The text of a str or a bytes-like object, held for the call; `takes` says what the function takes.
HeldText HeldOrRefused(py::handle object, const char* function, const char* takes = "str or bytes")
{
    auto held = Hold(object.ptr());
    if (auto* refused = std::get_if<std::string>(&held)) {
        throw py::type_error(std::string(function) + "() takes " + takes + ", not " + *refused);
    }
    return std::get<HeldText>(std::move(held));
}

// Calls `use` with the text of a str or a bytes-like object.
template <typename Use>
py::object WithText(py::handle object, const char* function, Use&& use)
{
    const HeldText held = HeldOrRefused(object, function);
    if (held.view.storage == Storage::Bytes) {
        return use(BytesText(held.view));
    }
    return use(StrText(held.view));
}

template <typename Text>
void SetWhere(py::handle object, const Where& where, const Text& text)
{
    const std::size_t offset = text.Index(where.offset);
    object.attr("argument") = where.argument;
    object.attr("offset") = offset;
    object.attr("length") = text.Index(where.offset + where.length) - offset;
}

// A NoResult about the text, its message the core's sentence.
template <typename Text>
py::object Failed(const Failure& failure, const Text& text)
{
    py::object error =
        py::reinterpret_borrow<py::object>(types.noResult)(text.Sentence(Describe(failure, text.Units())));
    error.attr("reason") = py::handle(types.reasons[static_cast<std::size_t>(failure.reason)]);
    SetWhere(error, failure.where, text);
    return error;
}

template <typename Text>
[[noreturn]] void Raise(const Failure& failure, const Text& text)
{
    const py::object error = Failed(failure, text);
    PyErr_SetObject(types.noResult, error.ptr());
    throw py::error_already_set();
}

template <typename Text>
py::object Converted(const Text& text, Mode mode)
{
    std::optional<py::gil_scoped_release> unlocked;
    if (text.Units().size() >= kLongText) {
        unlocked.emplace();
    }
    auto result = Convert(text.Units(), mode);
    unlocked.reset();
    if (!result) {
        Raise(result.error(), text);
    }
    return text.Result(*result);
}

template <typename Text>
py::object Explanation(const Text& text, Mode mode)
{
    const auto [result, report] = Explain(text.Units(), mode);
    py::list notes;
    for (const Note& note : report.notes) {
        const std::size_t offset = text.Index(note.where.offset);
        notes.append(py::reinterpret_borrow<py::object>(types.note)(
            py::handle(types.kinds[static_cast<std::size_t>(note.kind)]), note.where.argument, offset,
            text.Index(note.where.offset + note.where.length) - offset, note.count,
            text.Sentence(Describe(note, text.Units()))));
    }
    const py::object none = py::none();
    return py::reinterpret_borrow<py::object>(types.explanation)(
        result ? text.Result(*result) : none, result ? none : Failed(result.error(), text), report.kept,
        report.dropped, notes, result ? py::str(Summarize(report)) : none);
}

std::size_t JobsFrom(py::handle jobs)
{
    if (jobs.is_none()) {
        // The processors this process may run on, as morvane-cli's default.
        return py::len(py::module_::import("os").attr("sched_getaffinity")(0));
    }
    if (!PyIndex_Check(jobs.ptr())) {
        throw py::type_error(std::string("convert_many() takes an int or None for jobs, not ") +
                             Py_TYPE(jobs.ptr())->tp_name);
    }
    const Py_ssize_t count = PyNumber_AsSsize_t(jobs.ptr(), PyExc_OverflowError);
    if (count == -1 && PyErr_Occurred() != nullptr) {
        throw py::error_already_set();
    }
    if (count < 1) {
        throw py::value_error("jobs is at least 1, not " + std::to_string(count));
    }
    return static_cast<std::size_t>(count);
}

// The lines of `data` as morvane-cli writes them in line mode, by the filter's own line rules.
py::bytes LinesConverted(py::handle data, Mode mode, bool keep)
{
    const HeldText held = HeldOrRefused(data, "convert_lines", "bytes");
    if (held.view.storage != Storage::Bytes) {
        throw py::type_error("convert_lines() takes bytes, not str: lines are read as bytes, as morvane-cli "
                             "reads them");
    }
    cli::Batch batch;
    {
        std::optional<py::gil_scoped_release> unlocked;
        if (held.view.length >= kLongText) {
            unlocked.emplace();
        }
        cli::ConvertLines(std::string_view(static_cast<const char*>(held.view.data), held.view.length),
                          cli::Settings{.mode = mode, .keep = keep, .notes = false}, batch);
    }
    if (batch.outOfMemory) {
        throw std::bad_alloc();
    }
    const std::string_view lines = batch.results.View();
    return py::reinterpret_steal<py::bytes>(
        Owned(PyBytes_FromStringAndSize(lines.data(), static_cast<Py_ssize_t>(lines.size()))).release());
}

// The module's functions, each with its docstring.
struct Function {
    const char* name;
    const char* doc;
};
constexpr Function kFunctions[] = {{"convert", doc::convert},
                                   {"trim", doc::trim},
                                   {"explain", doc::explain},
                                   {"convert_many", doc::convert_many},
                                   {"convert_lines", doc::convert_lines}};

// pybind11 binds each function to a capsule of its own, which pickle cannot
// send to another process (multiprocessing and Dask send functions so). The
// module's functions are instead its own, as a C extension's are, each
// calling pybind11's: pickle sends them by name.
PyObject* bound[std::size(kFunctions)] = {};
PyMethodDef definitions[std::size(kFunctions)] = {};

template <std::size_t i>
PyObject* CallBound(PyObject* /*module*/, PyObject* const* arguments, Py_ssize_t count, PyObject* names)
{
    return PyObject_Vectorcall(bound[i], arguments, static_cast<std::size_t>(count), names);
}

template <std::size_t... i>
void OwnFunctions(py::module_& module, std::index_sequence<i...> /*functions*/)
{
    const py::object moduleName = module.attr("__name__");
    const auto own = [&](std::size_t index, _PyCFunctionFastWithKeywords call) {
        bound[index] = py::object(module.attr(kFunctions[index].name)).release().ptr();
        definitions[index] = {kFunctions[index].name,
                              reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(call)),
                              METH_FASTCALL | METH_KEYWORDS, kFunctions[index].doc};
        module.attr(kFunctions[index].name) =
            Owned(PyCFunction_NewEx(&definitions[index], module.ptr(), moduleName.ptr()));
    };
    (own(i, &CallBound<i>), ...);
}

} // namespace
} // namespace morvane::python

PYBIND11_MODULE(morvane, module)
{
    using namespace morvane;
    using namespace morvane::python;
    using namespace py::literals;
    module.doc() = doc::morvane;
    module.attr("__version__") = MORVANE_VERSION;
    // The docstrings carry the signatures, as CPython reads them (__text_signature__).
    py::options options;
    options.disable_function_signatures();

    MakeEnum(module, "Reason", kNoResultNames, types.reasons, doc::Reason);
    MakeEnum(module, "InputNote", kInputNoteNames, types.kinds, doc::InputNote);
    // What the module sets on each one it raises, so that one made by hand has it too, telling no place.
    const py::dict unplaced("reason"_a = py::none(), "argument"_a = 0, "offset"_a = 0, "length"_a = 0);
    types.noResult =
        PyErr_NewExceptionWithDoc("morvane.NoResult", doc::NoResult, PyExc_ValueError, unplaced.ptr());
    if (types.noResult == nullptr) {
        throw py::error_already_set();
    }
    module.attr("NoResult") = py::handle(types.noResult);
    types.note =
        MakeRecord(module, "Note", {"kind", "argument", "offset", "length", "count", "sentence"}, doc::Note);
    types.explanation =
        MakeRecord(module, "Explanation", {"result", "failure", "kept", "dropped", "notes", "summary"},
                   doc::Explanation);

    module.def(
        "convert",
        [](const TextObject& text, std::string_view mode) -> TextObject {
            return WithText(text, "convert",
                            [&](const auto& input) { return Converted(input, ModeNamed(mode)); });
        },
        py::arg("text"), py::kw_only(), py::arg("mode") = "path", doc::convert);
    module.def(
        "trim",
        [](const TextObject& text) -> TextObject {
            return WithText(text, "trim", [](const auto& input) { return Converted(input, Mode::TrimOnly); });
        },
        py::arg("text"), doc::trim);
    module.def(
        "explain",
        [](const TextObject& text, std::string_view mode) -> ExplanationObject {
            return WithText(text, "explain",
                            [&](const auto& input) { return Explanation(input, ModeNamed(mode)); });
        },
        py::arg("text"), py::kw_only(), py::arg("mode") = "path", doc::explain);
    module.def(
        "convert_many",
        [](const TextsObject& texts, std::string_view mode, bool keep, const JobsObject& jobs) {
            return ConvertMany(texts, ModeNamed(mode), keep, JobsFrom(jobs));
        },
        py::arg("texts"), py::kw_only(), py::arg("mode") = "path", py::arg("keep") = false,
        py::arg("jobs") = py::none(), doc::convert_many);
    module.def(
        "convert_lines",
        [](const BytesObject& data, std::string_view mode, bool keep) {
            return LinesConverted(data, ModeNamed(mode), keep);
        },
        py::arg("data"), py::kw_only(), py::arg("mode") = "path", py::arg("keep") = false,
        doc::convert_lines);
    OwnFunctions(module, std::make_index_sequence<std::size(kFunctions)>());
}
