#include "statusline.h"

#include <QAccessible>
#include <QEvent>

namespace {

// The sentences after the first are notes on the input. The boxes' What's
// This holds them all, for a user without a mouse.
QString More(qsizetype count)
{
    return count == 1 ? QStringLiteral("(+1 note: Shift+F1)")
                      : QStringLiteral("(+%1 notes: Shift+F1)").arg(count);
}

} // namespace

QString StatusLine::RichText(const QStringList& sentences)
{
    if (sentences.isEmpty()) {
        return {};
    }
    QStringList escaped;
    for (const QString& sentence : sentences) {
        escaped << sentence.toHtmlEscaped();
    }
    return QStringLiteral("<p style=\"white-space:pre\">") + escaped.join(QStringLiteral("<br>")) +
           QStringLiteral("</p>");
}

StatusLine::StatusLine(QWidget* parent) : QLabel(parent)
{
    // A sentence that quotes "&" or "<b>" from the address stays as written.
    setTextFormat(Qt::PlainText);
    setAccessibleName(QStringLiteral("Status"));
}

void StatusLine::Show(const QStringList& sentences, bool noteLeads)
{
    sentences_ = sentences;
    noteLeads_ = noteLeads;
    Refit();
    setToolTip(RichText(sentences));
    setAccessibleDescription(wholeText());
    if (!sentences.isEmpty()) {
        QAccessibleEvent shown(this, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
    }
}

QString StatusLine::wholeText() const
{
    return sentences_.join(u' ');
}

QString StatusLine::Fitted(const QStringList& sentences, const QFontMetrics& metrics, int width,
                           bool noteLeads)
{
    // As many whole sentences as fit, in order, and how many are left out;
    // at least `fewest`, or nothing.
    const auto fit = [&](const QStringList& ordered, qsizetype fewest) -> QString {
        for (qsizetype shown = ordered.size(); shown >= fewest && shown > 0; --shown) {
            QString line = ordered.mid(0, shown).join(u' ');
            if (shown < ordered.size()) {
                line += u' ' + More(ordered.size() - shown);
            }
            if (metrics.horizontalAdvance(line) <= width) {
                return line;
            }
        }
        return {};
    };
    QStringList ordered = sentences;
    if (noteLeads && sentences.size() > 1) {
        // A note that explains the summary's counts shows with it, or else in its place.
        if (QString both = fit(sentences, 2); !both.isEmpty()) {
            return both;
        }
        ordered.swapItemsAt(0, 1);
    }
    if (QString line = fit(ordered, 1); !line.isEmpty() || ordered.isEmpty()) {
        return line;
    }
    // Not even the first one fits: it is cut short, the count kept.
    const QString more = ordered.size() > 1 ? u' ' + More(ordered.size() - 1) : QString();
    return metrics.elidedText(ordered.first(), Qt::ElideRight, width - metrics.horizontalAdvance(more)) +
           more;
}

void StatusLine::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    Refit();
}

void StatusLine::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        Refit();
    }
}

void StatusLine::Refit()
{
    setText(Fitted(sentences_, fontMetrics(), contentsRect().width(), noteLeads_));
}
