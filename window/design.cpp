#include "design.h"

#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QString>

#include <algorithm>
#include <cmath>

namespace {

// The font Qt falls back on when no desktop sets one: the design's pixels
// hold for it exactly.
QFont ReferenceFont()
{
    return {QStringLiteral("Sans Serif"), 9};
}

int Scaled(int pixels, double scale)
{
    return static_cast<int>(std::lround(pixels * scale));
}

// The button's caption as the button wraps it: in its width less its frame,
// on whole lines.
QSize CaptionSize(const QFont& font, int buttonWidth, const QString& caption)
{
    constexpr int kFrames = 2;
    return QFontMetrics(font)
        .boundingRect(QRect(0, 0, buttonWidth - kFrames, 1000),
                      Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic, caption)
        .size();
}

// Whether the caption, grown with the design, keeps the room around it that
// it has at the reference font (`room`), grown by as much.
bool CaptionKeepsItsRoom(const QFont& font, double scale, const QString& caption, QSize room)
{
    const QSize button(Scaled(kTrim.width(), scale), Scaled(kTrim.height(), scale));
    const QSize size = CaptionSize(font, button.width(), caption);
    return size.width() + room.width() * scale <= button.width() + 0.5 &&
           size.height() + room.height() * scale <= button.height() + 0.5;
}

} // namespace

// How much the design grows for a font, the way dialog units work: by the
// font's average letter width and its line height against the reference
// font's. One factor for both directions keeps the arrangement; the larger
// of the two makes sure text fits both ways. Lines are drawn in whole pixels,
// so the button's caption may need a little more, to keep its room inside
// the frame. The design never shrinks.
double DesignScale(const QFont& font, const QString& trimCaption)
{
    static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const QFontMetricsF now(font);
    const QFontMetricsF reference(ReferenceFont());
    const double wide = now.horizontalAdvance(letters) / reference.horizontalAdvance(letters);
    const double tall = now.height() / reference.height();
    double scale = std::max({1.0, wide, tall});
    const QSize room = kTrim.size() - CaptionSize(ReferenceFont(), kTrim.width(), trimCaption);
    constexpr double kStep = 1.0 / 128;
    constexpr double kLargest = 8;
    while (!CaptionKeepsItsRoom(font, scale, trimCaption, room) && scale < kLargest) {
        scale += kStep;
    }
    return scale;
}

QRect Scaled(const QRect& design, double scale)
{
    return {Scaled(design.x(), scale), Scaled(design.y(), scale), Scaled(design.width(), scale),
            Scaled(design.height(), scale)};
}

QSize Scaled(QSize design, double scale)
{
    return {Scaled(design.width(), scale), Scaled(design.height(), scale)};
}

// The room beyond the design widens the boxes and the status line, and
// heightens the boxes by half each; the status line stays at the bottom,
// and the button and the options between the boxes stay in the middle of
// the window's width and between the boxes.
Places PlacesIn(QSize client, double scale)
{
    const QSize room = client.expandedTo(Scaled(kClientSize, scale)) - Scaled(kClientSize, scale);
    const int upper = room.height() / 2;
    const QPoint middle(room.width() / 2, upper);
    return {
        Scaled(kText1, scale).adjusted(0, 0, room.width(), upper),
        Scaled(kText2, scale).adjusted(0, upper, room.width(), room.height()),
        Scaled(kTrim, scale).translated(middle),
        Scaled(kNewMode, scale).translated(middle),
        Scaled(kUrlEncode, scale).translated(middle),
        Scaled(kStatus, scale).translated(0, room.height()).adjusted(0, 0, room.width(), 0),
    };
}
