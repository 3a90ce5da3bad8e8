#pragma once

#include <QRect>
#include <QSize>

class QFont;
class QString;

// The window's fixed design, in pixels at 96 dots per inch, measured in the
// reference font: the window grows from it as a whole, never control by
// control.
inline constexpr QSize kClientSize(491, 362);
inline constexpr QRect kText1(16, 24, 457, 129);
inline constexpr QRect kText2(16, 208, 457, 129);
inline constexpr QRect kTrim(176, 168, 81, 33);
inline constexpr QRect kNewMode(336, 160, 81, 17);
inline constexpr QRect kUrlEncode(336, 184, 105, 17);
inline constexpr QRect kStatus(16, 340, 457, 20);

/// How much the design grows for a font, `trimCaption` being the button's: "Sans Serif" 9 -> 1.0.
[[nodiscard]] double DesignScale(const QFont& font, const QString& trimCaption);
/// A design rectangle grown by a factor, to whole pixels: (16, 24, 457, 129) at 1.5 -> (24, 36, 686, 194).
[[nodiscard]] QRect Scaled(const QRect& design, double scale);
/// A design size grown by a factor, to whole pixels: 491x362 at 1.5 -> 737x543.
[[nodiscard]] QSize Scaled(QSize design, double scale);
