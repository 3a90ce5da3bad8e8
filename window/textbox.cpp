#include "textbox.h"

#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>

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

// Each line keeps its layout until it changes. Without that, every blink
// of the cursor lays out the cursor's whole line again, twice (once to find
// where the cursor is, once to draw it): an address pasted as one line of
// megabytes kept the idle window busy, and each key that moved the cursor
// took seconds.
TextBox::TextBox(QWidget* parent) : QPlainTextEdit(parent)
{
    connect(document(), &QTextDocument::contentsChange, this, [this](int from, int /*removed*/, int added) {
        for (QTextBlock block = document()->findBlock(from);
             block.isValid() && block.position() <= from + added; block = block.next()) {
            block.layout()->setCacheEnabled(true);
        }
    });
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
