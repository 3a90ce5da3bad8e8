#pragma once

#include <QRect>
#include <QSize>

class QFont;
class QString;

// The window's design, in pixels at 96 dots per inch, measured in the
// reference font: it grows with the font as a whole, never control by
// control, and is the smallest the window can be.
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

/// Where each control stands.
struct Places {
    QRect text1, text2, trim, newMode, urlEncode, status;
};
/// The design grown by `scale`, laid out in a client area at least its size; the room beyond it goes to the
/// boxes and the status line: (491x362, 1.0) -> the design; (1000x700, 1.0) -> Text1 (16, 24, 966, 298).
[[nodiscard]] Places PlacesIn(QSize client, double scale);
