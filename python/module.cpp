// The Python module morvane: the core's conversion, failures and notes for str
// and bytes. The docstrings come from the stub, morvane.pyi.
#include "docstrings.h"
#include "many.h"
#include "text.h"

#include <morvane/conversion.h>
#include <pybind11/pybind11.h>

#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace py = pybind11;

namespace morvane::python {
namespace {

// Inputs from this size on are converted without the GIL.
constexpr std::size_t kLongText = std::size_t{1} << 20;

// The module's types, made once at import and kept for the life of the
// process (never released: they must outlive the interpreter's shutdown).
struct Types {
    PyObject* noResult = nullptr;
    PyObject* reasons[std::size(kEveryNoResult)] = {};
    PyObject* kinds[std::size(kEveryInputNote)] = {};
    PyObject* note = nullptr;
    PyObject* explanation = nullptr;
};
Types types;

const char* NameOf(NoResult reason)
{
    switch (reason) {
    case NoResult::EmptyInput:
        return "EmptyInput";
    case NoResult::NoQuestionMark:
        return "NoQuestionMark";
    case NoResult::NothingSurvives:
        return "NothingSurvives";
    case NoResult::ArgumentWithoutEquals:
        return "ArgumentWithoutEquals";
    case NoResult::EmptyArgument:
        return "EmptyArgument";
    }
    return "";
}

const char* NameOf(InputNote kind)
{
    switch (kind) {
    case InputNote::SeveralLines:
        return "SeveralLines";
    case InputNote::LineBreaksAtEnd:
        return "LineBreaksAtEnd";
    case InputNote::SpacesAtStart:
        return "SpacesAtStart";
    case InputNote::TabsAtStart:
        return "TabsAtStart";
    case InputNote::SpacesAndTabsAtStart:
        return "SpacesAndTabsAtStart";
    case InputNote::SpacesAtEnd:
        return "SpacesAtEnd";
    case InputNote::TabsAtEnd:
        return "TabsAtEnd";
    case InputNote::SpacesAndTabsAtEnd:
        return "SpacesAndTabsAtEnd";
    case InputNote::QueryInFragment:
        return "QueryInFragment";
    case InputNote::FirstCutShort:
        return "FirstCutShort";
    case InputNote::QueryEndsEarly:
        return "QueryEndsEarly";
    case InputNote::LostAfterEquals:
        return "LostAfterEquals";
    case InputNote::FragmentCarried:
        return "FragmentCarried";
    case InputNote::FragmentKeepsEmpty:
        return "FragmentKeepsEmpty";
    case InputNote::FragmentDropped:
        return "FragmentDropped";
    case InputNote::ValueEndsInEquals:
        return "ValueEndsInEquals";
    case InputNote::LowerCaseEscape:
        return "LowerCaseEscape";
    }
    return "";
}

// An enum.Enum of the module, its members the core's values in declaration order.
template <typename Value, std::size_t count>
PyObject* MakeEnum(py::module_& module, const char* name, const Value (&values)[count],
                   PyObject* (&members)[count], const char* doc)
{
    py::list pairs;
    for (std::size_t i = 0; i < count; ++i) {
        pairs.append(py::make_tuple(NameOf(values[i]), i));
    }
    py::object type = py::module_::import("enum").attr("Enum")(name, pairs, py::arg("module") = "morvane");
    type.attr("__doc__") = doc;
    for (std::size_t i = 0; i < count; ++i) {
        members[i] = py::object(type.attr(NameOf(values[i]))).release().ptr();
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
    [[nodiscard]] static py::object Sentence(std::u16string_view sentence) { return StrFromUnits(sentence); }
    [[nodiscard]] std::size_t Index(std::size_t offset) const { return IndexOf(view_, offset); }

private:
    TextView view_;
    std::u16string units_;
};

// Calls `use` with the text of a str or bytes.
template <typename Use>
py::object WithText(py::handle object, const char* function, Use&& use)
{
    const auto view = View(object.ptr());
    if (!view) {
        throw py::type_error(std::string(function) + "() takes str or bytes, not " +
                             Py_TYPE(object.ptr())->tp_name);
    }
    if (view->storage == Storage::Bytes) {
        return use(BytesText(*view));
    }
    return use(StrText(*view));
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
    const auto count = jobs.cast<long long>();
    if (count < 1) {
        throw py::value_error("jobs is at least 1, not " + std::to_string(count));
    }
    return static_cast<std::size_t>(count);
}

} // namespace
} // namespace morvane::python

PYBIND11_MODULE(morvane, module)
{
    using namespace morvane;
    using namespace morvane::python;
    module.doc() = doc::morvane;
    // The docstrings carry the signatures, as CPython reads them (__text_signature__).
    py::options options;
    options.disable_function_signatures();

    MakeEnum(module, "Reason", kEveryNoResult, types.reasons, doc::Reason);
    MakeEnum(module, "InputNote", kEveryInputNote, types.kinds, doc::InputNote);
    types.noResult = PyErr_NewExceptionWithDoc("morvane.NoResult", doc::NoResult, PyExc_ValueError, nullptr);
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
        [](py::handle text, std::string_view mode) {
            return WithText(text, "convert",
                            [&](const auto& input) { return Converted(input, ModeNamed(mode)); });
        },
        py::arg("text"), py::kw_only(), py::arg("mode") = "path", doc::convert);
    module.def(
        "trim",
        [](py::handle text) {
            return WithText(text, "trim", [](const auto& input) { return Converted(input, Mode::TrimOnly); });
        },
        py::arg("text"), doc::trim);
    module.def(
        "explain",
        [](py::handle text, std::string_view mode) {
            return WithText(text, "explain",
                            [&](const auto& input) { return Explanation(input, ModeNamed(mode)); });
        },
        py::arg("text"), py::kw_only(), py::arg("mode") = "path", doc::explain);
    module.def(
        "convert_many",
        [](py::handle texts, std::string_view mode, bool keep, py::handle jobs) {
            return ConvertMany(texts, ModeNamed(mode), keep, JobsFrom(jobs));
        },
        py::arg("texts"), py::kw_only(), py::arg("mode") = "path", py::arg("keep") = false,
        py::arg("jobs") = py::none(), doc::convert_many);
}
