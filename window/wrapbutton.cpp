#include "wrapbutton.h"

#include <QImage>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

#include <algorithm>

namespace {

// How far to move a caption, drawn in `area` as the style draws it, so that
// what it draws stands as far from the area's top as from its bottom. The
// style centres the lines' boxes, and a font's line box holds room above its
// capitals, for accents, that this caption leaves empty: drawn as it is, the
// caption sits low in the button, nearer its bottom edge than the style's
// margins stand anywhere else.
int CentringOffset(const QRect& area, int flags, const QFont& font, const QString& caption, qreal ratio)
{
    QImage ink(area.size() * ratio, QImage::Format_RGB32);
    if (ink.isNull()) {
        return 0;
    }
    ink.setDevicePixelRatio(ratio);
    ink.fill(Qt::white);
    // The widget's font, as it is: what it leaves unset would otherwise be
    // taken from the application's, which a desktop may have changed since.
    QFont drawn(font);
    drawn.setResolveMask(QFont::AllPropertiesResolved);
    QPainter painter(&ink);
    painter.setFont(drawn);
    painter.setPen(Qt::black);
    painter.drawText(QRect(QPoint(0, 0), area.size()), flags, caption);
    painter.end();
    // Drawn black on white, a pixel counts as part of the caption from half
    // its coverage on, where the eye sees the edge of a letter.
    constexpr int kInked = 128;
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < ink.height(); ++y) {
        const auto* const row = reinterpret_cast<const QRgb*>(ink.constScanLine(y));
        if (std::any_of(row, row + ink.width(), [](QRgb pixel) { return qGray(pixel) < kInked; })) {
            top = top < 0 ? y : top;
            bottom = y;
        }
    }
    if (top < 0) {
        return 0;
    }
    // Half the difference, in whole pixels of the widget.
    const int above = top;
    const int below = ink.height() - 1 - bottom;
    return static_cast<int>((below - above) / (2 * ratio));
}

} // namespace

WrapButton::WrapButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
}

void WrapButton::paintEvent(QPaintEvent* /*event*/)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    painter.drawControl(QStyle::CE_PushButtonBevel, option);

    const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    int flags = Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;
    if (!style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this)) {
        flags |= Qt::TextHideMnemonic;
    }
    const QRect textArea =
        contents.translated(0, CentringOffset(contents, flags, font(), text(), devicePixelRatioF()));
    painter.drawItemText(textArea, flags, option.palette, isEnabled(), text(), QPalette::ButtonText);

    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, this);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}
