// The text boxes: what leaves them, and a long line in them.

#include "window_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// The text a drag out of the box carries: press on the selection, move past
// the drag distance, read the drag's data from inside its loop, cancel it.
QString DraggedText(QPlainTextEdit* box)
{
    QWidget* viewport = box->viewport();
    QTextCursor cursor = box->textCursor();
    cursor.setPosition(1);
    const QPoint on = box->cursorRect(cursor).center();
    QString dragged = QStringLiteral("<no drag started>");
    QTimer::singleShot(0, viewport, [&] {
        if (const auto* drag = viewport->findChild<QDrag*>()) {
            dragged = drag->mimeData()->text();
        }
        QTest::keyClick(viewport, Qt::Key_Escape);
    });
    QTest::mousePress(viewport, Qt::LeftButton, {}, on);
    QTest::mouseMove(viewport, on + QPoint(3 * QApplication::startDragDistance(), 0));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, on);
    QCoreApplication::processEvents();
    return dragged;
}

// The text a way out of the box gives for its whole content.
QString TakenOut(QPlainTextEdit* box, const QString& way)
{
    QGuiApplication::clipboard()->clear();
    box->setFocus();
    box->selectAll();
    if (way == "copy") {
        QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    } else if (way == "cut") {
        QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
    } else if (way == "menu") {
        const std::unique_ptr<QMenu> menu(box->createStandardContextMenu());
        auto* copy = menu->findChild<QAction*>("edit-copy");
        if (!copy) {
            return QStringLiteral("<no copy in the menu>");
        }
        copy->trigger();
    } else if (way == "drag") {
        return DraggedText(box);
    }
    return QGuiApplication::clipboard()->text();
}

// A Wayland display without a seat (headless Weston) has no clipboard and
// no drag and drop: those belong to a seat there.
bool SeatLess()
{
    static const bool seatLess = QGuiApplication::platformName().startsWith("wayland") && [] {
        QGuiApplication::clipboard()->setText("probe");
        return QGuiApplication::clipboard()->text() != "probe";
    }();
    return seatLess;
}

} // namespace

class TextBoxTest : public WindowFixture {
    Q_OBJECT

private slots:
    // Both boxes give out exactly what they hold, in every way out: the
    // characters that a plain-text export would swap for others included.
    void exactTextOut_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        struct Row {
            const char* name;
            QString text;
            QString expected;
        };
        const QString loneSurrogate = QString("p?a=x") + QChar(0xD800) + "y";
        const Row rows[] = {
            {"noBreakSpace", QString::fromUtf8("p?a=x\u00a0y"), {}},
            {"lineSeparator", QString::fromUtf8("p?a=x\u2028y"), {}},
            // A paragraph separator becomes a line break as it goes in, so
            // the box holds, and gives out, a line feed.
            {"paragraphSeparator", QString::fromUtf8("p?a=x\u2029y"), "p?a=x\ny"},
            {"lineBreaks", "p?a=1\n\nq", {}},
            {"zeroWidthJoiner", QString::fromUtf8("p?f=👩\u200d👩\u200d👧"), {}},
            {"combiningMark", QString::fromUtf8("p?a=e\u0301"), {}},
            {"astral", QString::fromUtf8("p?e=😀&m=𝄞"), {}},
            {"invisibles", QString::fromUtf8("p?a=\u200b\ufeff\u00ad"), {}},
            {"loneSurrogate", loneSurrogate, {}},
        };
        for (const char* box : {"Text1", "Text2"}) {
            for (const char* way : {"copy", "cut", "menu", "drag"}) {
                for (const Row& row : rows) {
                    QTest::addRow("%s-%s-%s", box, way, row.name)
                        << box << way << row.text << (row.expected.isNull() ? row.text : row.expected);
                }
            }
        }
    }

    void exactTextOut()
    {
        QFETCH(QString, box);
        QFETCH(QString, way);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        if (SeatLess()) {
            QSKIP("no seat, so no clipboard and no drag");
        }
        c.newMode->setChecked(false);
        c.text1->setPlainText(text);
        if (box == "Text2") {
            // Through the conversion, as a result reaches the lower box.
            c.trim->click();
        }
        auto* source = box == "Text1" ? c.text1 : c.text2;
        QCOMPARE(Held(source), expected);
        QCOMPARE(TakenOut(source, way), expected);
    }

    // A selection of part of the text gives exactly that part.
    void partOfTheTextOut()
    {
        if (SeatLess()) {
            QSKIP("no seat, so no clipboard");
        }
        c.text2->setPlainText(QString::fromUtf8("a\u00a0b\u2028c\nd"));
        QTextCursor cursor = c.text2->textCursor();
        cursor.setPosition(1);
        cursor.setPosition(6, QTextCursor::KeepAnchor);
        c.text2->setTextCursor(cursor);
        c.text2->copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromUtf8("\u00a0b\u2028c\n"));
    }

    // A long line keeps its layout between blinks of the cursor, and an edit
    // lays it out anew: typed keys, undo and what is drawn are those of a
    // box that never kept a layout.
    void longLineKeepsItsLayout()
    {
        QString line = QString::fromUtf8("p?a=x\u00a0y&f=👩\u200d👧&c=e\u0301&d=𝄞&");
        while (line.size() < 200'000) {
            line += line;
        }
        c.text1->setPlainText(line);
        c.text2->setPlainText("q\nshort");
        for (const QPlainTextEdit* box : {c.text1, c.text2}) {
            for (QTextBlock block = box->document()->begin(); block.isValid(); block = block.next()) {
                QVERIFY2(block.layout()->cacheEnabled(),
                         qPrintable(box->objectName() + ": " + block.text().left(9)));
            }
        }

        c.text1->setFocus();
        QTest::keyClick(c.text1, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClicks(c.text1, "ab");
        QTest::keyClick(c.text1, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(c.text1, Qt::Key_Backspace);
        QTest::keyClick(c.text1, Qt::Key_Return);
        QTest::keyClicks(c.text1, "z");
        QCOMPARE(Held(c.text1), "ab" + line.chopped(1) + "\nz");
        QVERIFY(c.text1->document()->lastBlock().layout()->cacheEnabled());

        // Drawn without a cursor, beside a box given the same text at once.
        c.trim->setFocus();
        c.text2->setPlainText(Held(c.text1));
        c.text2->setGeometry(c.text1->geometry());
        for (QPlainTextEdit* box : {c.text1, c.text2}) {
            box->moveCursor(QTextCursor::Start);
        }
        QCOMPARE(c.text1->grab().toImage(), c.text2->grab().toImage());

        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(c.text1, Qt::Key_Z, Qt::ControlModifier);
        }
        QCOMPARE(Held(c.text1), line);
    }
};

namespace {
[[maybe_unused]] const bool added = AddSuite<TextBoxTest>();
} // namespace

#include "window_textbox_test.moc"
