#include "textbox.h"

#include <QMimeData>
#include <QTextDocument>
#include <QTextDocumentFragment>

namespace {

// The raw text keeps every character (the plain text would turn a no-break
// space into a space and U+2028 into a line feed) but marks each break
// between lines as a paragraph separator. A separator typed or pasted into a
// box becomes such a break, so each one stands for a line break.
QString LinesJoinedByLineFeed(QString raw)
{
    return raw.replace(QChar::ParagraphSeparator, u'\n');
}

} // namespace

TextBox::TextBox(QWidget* parent) : QPlainTextEdit(parent)
{
}

QString TextBox::exactText() const
{
    return LinesJoinedByLineFeed(document()->toRawText());
}

// Copy, cut, drag and the selection clipboard all take their data from here.
// Plain text only: a rich text form would be built from the altered text.
QMimeData* TextBox::createMimeDataFromSelection() const
{
    auto* data = new QMimeData;
    data->setText(LinesJoinedByLineFeed(QTextDocumentFragment(textCursor()).toRawText()));
    return data;
}
