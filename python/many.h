// convert_many: a whole column at once, converted without the GIL on several
// threads, its results in input order.
#pragma once

#include <morvane/conversion.h>
#include <pybind11/pybind11.h>

#include <cstddef>

namespace morvane::python {

/// Each text converted, in order, on up to `jobs` threads; a text without a result gives None, or itself with
/// `keep`: (["page?a=1&b=", "page?a="], PathForm, false, 4) -> ["page//a/1", None].
[[nodiscard]] pybind11::list ConvertMany(pybind11::handle texts, Mode mode, bool keep, std::size_t jobs);

} // namespace morvane::python
