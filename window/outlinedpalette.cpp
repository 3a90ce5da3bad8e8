#include "outlinedpalette.h"

#include <QColor>

// The style outlines a box, a check box and a button in a shade darker than
// the window. Under a dark palette that shade is darker still than the dark
// window, and an unchecked box all but vanishes; there the controls take a
// window colour whose darker shade lies between the window and its text.
QPalette OutlinedPalette(const QPalette& window)
{
    const QColor background = window.color(QPalette::Window);
    const QColor text = window.color(QPalette::WindowText);
    QPalette outlined;
    if (background.lightness() < text.lightness()) {
        const auto between = [&](int a, int b) { return (a + b) / 2; };
        const QColor outline(between(background.red(), text.red()), between(background.green(), text.green()),
                             between(background.blue(), text.blue()));
        // The style darkens by a factor of 1.4; this lightens by as much.
        outlined.setColor(QPalette::Window, outline.lighter(140));
    }
    return outlined;
}
