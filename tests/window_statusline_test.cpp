// The status line: what fits of its sentences, its tooltip, and every
// sentence by keyboard.

#include "statusline.h"
#include "window_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QtTest>

#include <algorithm>

class StatusLineTest : public WindowFixture {
    Q_OBJECT

private slots:
    // The line shows whole sentences in order as far as they fit, then how
    // many are left out, and is never wider than it is given.
    void statusLineFits_data()
    {
        QTest::addColumn<QStringList>("sentences");
        QTest::addColumn<QString>("asWideAs");
        QTest::addColumn<QString>("expected");
        const QString summary = "Dropped 1 empty argument; kept 2.";
        const QString lost = "Argument 3 loses \"=y\" behind a second \"=\".";
        const QString carried = "Argument 2 carries the fragment \"#top\" along.";
        const QString all = summary + u' ' + lost + u' ' + carried;
        QTest::newRow("0-none") << QStringList{} << summary << QString();
        QTest::newRow("1-one") << QStringList{summary} << summary << summary;
        QTest::newRow("3-all") << QStringList{summary, lost, carried} << all << all;
        // One letter short of all three.
        QTest::newRow("3-last-left-out") << QStringList{summary, lost, carried} << all.chopped(1)
                                         << summary + u' ' + lost + " (+1 note: Shift+F1)";
        QTest::newRow("3-two-left-out")
            << QStringList{summary, lost, carried} << summary + " (+2 notes: Shift+F1)"
            << summary + " (+2 notes: Shift+F1)";
    }

    void statusLineFits()
    {
        QFETCH(QStringList, sentences);
        QFETCH(QString, asWideAs);
        QFETCH(QString, expected);
        const QFontMetrics metrics(QApplication::font());
        const int width = metrics.horizontalAdvance(asWideAs);
        const QString line = StatusLine::Fitted(sentences, metrics, width);
        QCOMPARE(line, expected);
        QVERIFY(metrics.horizontalAdvance(line) <= width);
    }

    // A note that explains the summary's counts shows beside it, or, when
    // both do not fit, in its place.
    void statusLineNoteLeads()
    {
        const QFontMetrics metrics(QApplication::font());
        const QString summary = "No empty argument dropped; kept 2.";
        const QString keeps = "Argument 2 is kept: \"#top\" hides its empty value.";
        const QString other = "The space at the start is part of the address.";
        const int both = metrics.horizontalAdvance(summary + u' ' + keeps + " (+1 note: Shift+F1)");
        QCOMPARE(StatusLine::Fitted({summary, keeps, other}, metrics, both, true),
                 summary + u' ' + keeps + " (+1 note: Shift+F1)");
        QCOMPARE(StatusLine::Fitted({summary, keeps, other}, metrics, both - 1, true),
                 keeps + " (+2 notes: Shift+F1)");
        QCOMPARE(StatusLine::Fitted({summary, keeps, other}, metrics, both - 1, false),
                 summary + " (+2 notes: Shift+F1)");

        // In the window: the line never shows the summary alone when a note explains it.
        c.newMode->setChecked(true);
        for (const char* input : {"p?a=1&b=#top", " p?a=1&b=#top", "p?a=1&b=2#x=", "p?a=1&b= "}) {
            c.text1->setPlainText(input);
            c.trim->click();
            const QStringList sentences = StatusFor(c.text1, true);
            QVERIFY2(c.status->text().contains(sentences.at(1)),
                     qPrintable(input + (" -> " + c.status->text())));
        }
    }

    // A first sentence too long for the line is cut short, and the count of
    // the others stays.
    void statusLineCutsTheFirst()
    {
        const QFontMetrics metrics(QApplication::font());
        const QString first = "Argument 2 carries the fragment \"#top\" along.";
        const int width = metrics.horizontalAdvance(first);
        const QString line = StatusLine::Fitted({first, "Dropped 1 empty argument."}, metrics, width);
        QVERIFY2(line.startsWith(first.left(10)) && line.endsWith(u"\u2026 (+1 note: Shift+F1)"),
                 qPrintable(line));
        QVERIFY(metrics.horizontalAdvance(line) <= width);
        const QString alone = StatusLine::Fitted({first}, metrics, width - 1);
        QVERIFY2(alone.endsWith(u'\u2026') && metrics.horizontalAdvance(alone) < width, qPrintable(alone));
    }

    // The tooltip holds every sentence, one to a line, as written, even one
    // that quotes markup; a wider line shows more of them.
    void statusToolTipAndWidth()
    {
        c.text1->setPlainText("p?a=1&b=&c=x=<b>yyyyyyyyyyyyyyyyyyyy");
        c.trim->click();
        const QStringList sentences = StatusFor(c.text1, true);
        QCOMPARE(sentences.size(), 2);
        QVERIFY(Qt::mightBeRichText(c.status->toolTip()));
        QTextDocument shown;
        shown.setHtml(c.status->toolTip());
        QCOMPARE(shown.toPlainText(), sentences.join(u'\n'));

        QVERIFY(c.status->text() != sentences.join(u' '));
        c.status->resize(4 * c.status->width(), c.status->height());
        QCOMPARE(c.status->text(), sentences.join(u' '));
    }

    // Shift+F1 shows the focused control's What's This: the button and New
    // Mode say what they do, and the lower box every sentence of the line
    // under it, one to a line, notes that the line only counts included.
    // Nothing moves, and the tab order stays.
    void everySentenceByKeyboard()
    {
        // What the popup that Shift+F1 opens on the focused control shows, or
        // nothing when none opens.
        const auto whatsThisShown = [](QWidget* focused) -> QString {
            focused->setFocus();
            if (!QTest::qWaitFor([&] { return QApplication::focusWidget() == focused; })) {
                return QStringLiteral("(no focus)");
            }
            QTest::keyClick(focused, Qt::Key_F1, Qt::ShiftModifier);
            const auto popup = [] {
                const QWidgetList tops = QApplication::topLevelWidgets();
                const auto found = std::find_if(tops.cbegin(), tops.cend(), [](const QWidget* top) {
                    return top->isVisible() && top->inherits("QWhatsThat");
                });
                return found == tops.cend() ? nullptr : *found;
            };
            if (!QTest::qWaitFor([&] { return popup() != nullptr; })) {
                return QString();
            }
            QTest::keyClick(popup(), Qt::Key_Escape);
            if (!QTest::qWaitFor([&] { return popup() == nullptr; })) {
                return QStringLiteral("(the popup stays)");
            }
            QTextDocument plain;
            plain.setHtml(focused->whatsThis());
            return plain.toPlainText();
        };
        const QRect trimAt = c.trim->geometry();
        const QRect newModeAt = c.newMode->geometry();
        QVERIFY(whatsThisShown(c.trim).contains("Drops every argument with an empty value"));
        QVERIFY(whatsThisShown(c.newMode).contains("rewrites the query into a path"));
        QCOMPARE(c.trim->toolTip(), c.trim->whatsThis());
        QCOMPARE(c.newMode->toolTip(), c.newMode->whatsThis());

        c.text1->setPlainText("p?a=1&c=x=<b>y&d=2#top&e=");
        c.trim->click();
        const QStringList sentences = StatusFor(c.text1, true);
        QCOMPARE(sentences.size(), 3);
        QVERIFY2(c.status->text().endsWith("(+2 notes: Shift+F1)"), qPrintable(c.status->text()));
        QCOMPARE(whatsThisShown(c.text2), sentences.join(u'\n'));
        QCOMPARE(whatsThisShown(c.text1), sentences.join(u'\n'));
        c.text1->setPlainText("page");
        c.trim->click();
        QCOMPARE(whatsThisShown(c.text2), StatusFor(c.text1, true).join(u'\n'));

        QCOMPARE(c.trim->geometry(), trimAt);
        QCOMPARE(c.newMode->geometry(), newModeAt);
        c.text1->setFocus();
        for (const QWidget* next : {static_cast<QWidget*>(c.text2), static_cast<QWidget*>(c.trim),
                                    static_cast<QWidget*>(c.newMode), static_cast<QWidget*>(c.text1)}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
    }
};

namespace {
[[maybe_unused]] const bool added = AddSuite<StatusLineTest>();
} // namespace

#include "window_statusline_test.moc"
