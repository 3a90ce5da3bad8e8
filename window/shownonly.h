#pragma once

/// Makes assistive technology see, inside a window of class Form1, only the
/// controls that the window shows: Form1 with a hidden check box -> the check
/// box is no child of the window there.
void OfferOnlyShownControls();
