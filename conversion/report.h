// Where a conversion without a result went wrong, and what the rules did
// with an input that its user may not expect. Both read the query the way the
// conversion does, on the failure path or on request only, never on the way
// to a result.
#pragma once

#include "patterns.h"

#include <morvane/conversion.h>

namespace morvane {

/// Which stages ran on the text: the first, both, or the second on a text of the caller's.
enum class Stages { Trim, Both, PathOnly };

/// Where `reason` applies in `text`: (u"p?a=1&flag", Both, ArgumentWithoutEquals) -> {.., {2, 6, 4}}.
template <typename CharT>
[[nodiscard]] Failure Locate(View<CharT> text, Stages stages, NoResult reason);

} // namespace morvane
