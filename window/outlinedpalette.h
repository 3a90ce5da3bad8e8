#pragma once

#include <QPalette>

/// The palette for a control on a window in `window`, under which its outline stands out: a light
/// palette -> one that sets no colour, so the control keeps its own; #f0f0f0 text on #323232 -> Window
/// #cbcbcb.
[[nodiscard]] QPalette OutlinedPalette(const QPalette& window);
