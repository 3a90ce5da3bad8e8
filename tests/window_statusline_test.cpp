// The status line: what it shows of its sentences, most needed first, its
// tooltip, and every sentence by keyboard.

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
#include <map>

namespace {

using Need = StatusLine::Need;

// Sentences with their needs, one letter each: L loss, E explanation, S summary, R remark.
QList<StatusLine::Sentence> WithNeeds(const QStringList& texts, const QString& needs)
{
    const std::map<QChar, Need> letters = {
        {u'L', Need::Loss}, {u'E', Need::Explanation}, {u'S', Need::Summary}, {u'R', Need::Remark}};
    QList<StatusLine::Sentence> sentences;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        sentences.append({texts[i], letters.at(needs.at(i))});
    }
    return sentences;
}

} // namespace

class StatusLineTest : public WindowFixture {
    Q_OBJECT

private slots:
    // The line shows every sentence when they fit. Else it shows the most
    // needed ones that fit, in their own order, then how many are left out,
    // and is never wider than it is given.
    void statusLineFits_data()
    {
        QTest::addColumn<QStringList>("sentences");
        QTest::addColumn<QString>("needs");
        QTest::addColumn<QString>("asWideAs");
        QTest::addColumn<QString>("expected");
        const QString summary = "Dropped 1 empty argument; kept 2.";
        const QString lost = "Argument 3 loses \"=y\" behind a second \"=\".";
        const QString carried = "Argument 2 carries the fragment \"#top\" along.";
        const QString keeps = "Argument 2 is kept: \"#top\" hides its empty value.";
        const QString lines = "The input has 3 lines; they count as one address.";
        const QString all = summary + u' ' + lost + u' ' + carried;
        QTest::newRow("0-none") << QStringList{} << "" << summary << QString();
        QTest::newRow("1-one") << QStringList{summary} << "S" << summary << summary;
        // All that fit stay in their order, whatever their needs.
        QTest::newRow("3-all") << QStringList{summary, lost, carried} << "SLR" << all << all;
        // One letter short of all three: the remark goes.
        QTest::newRow("3-remark-left-out") << QStringList{summary, lost, carried} << "SLR" << all.chopped(1)
                                           << summary + u' ' + lost + " (+1 note: Shift+F1)";
        // Room for one: the loss, and the summary behind the count.
        QTest::newRow("3-loss-alone") << QStringList{summary, lost, carried} << "SLR"
                                      << lost + " (+2 notes: Shift+F1)" << lost + " (+2 notes: Shift+F1)";
        QTest::newRow("2-loss-alone") << QStringList{summary, lost} << "SL"
                                      << summary + u' ' + lost.chopped(1) << lost + " (+1 note: Shift+F1)";
        // Of two losses, the first.
        QTest::newRow("3-two-losses") << QStringList{summary, lines, lost} << "SLL"
                                      << lines + " (+2 notes: Shift+F1)" << lines + " (+2 notes: Shift+F1)";
        // A remark waits behind the summary.
        QTest::newRow("2-summary-before-remark")
            << QStringList{summary, carried} << "SR" << summary + " (+1 note: Shift+F1)"
            << summary + " (+1 note: Shift+F1)";
        // A note that explains the counts shows beside the summary, or in its place.
        QTest::newRow("3-explanation-beside") << QStringList{summary, keeps, carried} << "SER"
                                              << summary + u' ' + keeps + " (+1 note: Shift+F1)"
                                              << summary + u' ' + keeps + " (+1 note: Shift+F1)";
        QTest::newRow("3-explanation-alone") << QStringList{summary, keeps, carried} << "SER"
                                             << (summary + u' ' + keeps + " (+1 note: Shift+F1)").chopped(1)
                                             << keeps + " (+2 notes: Shift+F1)";
        // A loss before an explanation.
        QTest::newRow("3-loss-before-explanation")
            << QStringList{summary, keeps, lost} << "SEL" << lost + " (+2 notes: Shift+F1)"
            << lost + " (+2 notes: Shift+F1)";
        QTest::newRow("3-loss-and-explanation")
            << QStringList{summary, keeps, lost} << "SEL" << keeps + u' ' + lost + " (+1 note: Shift+F1)"
            << keeps + u' ' + lost + " (+1 note: Shift+F1)";
    }

    void statusLineFits()
    {
        QFETCH(QStringList, sentences);
        QFETCH(QString, needs);
        QFETCH(QString, asWideAs);
        QFETCH(QString, expected);
        const QFontMetrics metrics(QApplication::font());
        const int width = metrics.horizontalAdvance(asWideAs);
        const QString line = StatusLine::Fitted(WithNeeds(sentences, needs), metrics, width);
        QCOMPARE(line, expected);
        QVERIFY(metrics.horizontalAdvance(line) <= width);
    }

    // The most needed sentence, too long for the line, is cut short, and the
    // count of the others stays.
    void statusLineCutsTheFirst()
    {
        const QFontMetrics metrics(QApplication::font());
        const QString lost = "Argument 1 loses \"?id=5\" behind a second \"?\".";
        const int width = metrics.horizontalAdvance(lost);
        const QString line =
            StatusLine::Fitted(WithNeeds({"Dropped 1 empty argument.", lost}, "SL"), metrics, width);
        QVERIFY2(line.startsWith(lost.left(10)) && line.endsWith(u"\u2026 (+1 note: Shift+F1)"),
                 qPrintable(line));
        QVERIFY(metrics.horizontalAdvance(line) <= width);
        const QString alone = StatusLine::Fitted(WithNeeds({lost}, "L"), metrics, width - 1);
        QVERIFY2(alone.endsWith(u'\u2026') && metrics.horizontalAdvance(alone) < width, qPrintable(alone));
    }

    // The line in the window at its design size: what the user most needs
    // of each conversion, the summary behind the count when it does not fit.
    void statusLineInWindow_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // Text that is lost.
        QTest::newRow("firstCutShort")
            << "https://shop.example/login?next=/cart?id=5&ref="
            << "Argument 1 loses " + Quoted("?id=5") + " behind a second \"?\". (+1 note: Shift+F1)";
        QTest::newRow("fragmentDropped")
            << "p?a=1&b=2#x="
            << "Dropped 1 with a value; kept 1. Argument 2 is dropped: " + Quoted("#x=") + " ends in \"=\".";
        // Why there is no result, before the reason that only counts.
        QTest::newRow("noResultFragmentDropped")
            << "p?a=1#x="
            << "Argument 1 is dropped: " + Quoted("#x=") + " ends in \"=\". (+1 note: Shift+F1)";
        QTest::newRow("lostAfterEquals")
            << "p?a=1&c=x=<b>y&d=2#top&e="
            << "Argument 2 loses " + Quoted("=<b>y") + " behind a second \"=\". (+2 notes: Shift+F1)";
        // A full value dropped for its last "=".
        QTest::newRow("valueEndsInEquals")
            << "https://ex.com/cb?token=YWJjZA==&utm_source=&id=7"
            << Quoted("token=YWJjZA==") + " is dropped for its last \"=\". (+1 note: Shift+F1)";
        // A pasted list of three addresses.
        QTest::newRow("threeLines")
            << "https://ex.com/p?a=1\nhttps://ex.com/q?b=2\nhttps://ex.com/r?c=3"
            << "The input has 3 lines; they count as one address. (+2 notes: Shift+F1)";
        // What makes "b=" look kept or dropped, in place of the summary.
        QTest::newRow("fragmentKeepsEmpty")
            << "p?a=1&b=#top"
            << "Argument 2 is kept: " + Quoted("#top") + " hides its empty value. (+1 note: Shift+F1)";
        QTest::newRow("keepsAndSpace")
            << " p?a=1&b=#top"
            << "Argument 2 is kept: " + Quoted("#top") + " hides its empty value. (+2 notes: Shift+F1)";
        QTest::newRow("spaceKeepsEmpty")
            << "p?a=1&b= "
            << "The space at the end is part of the last argument. (+1 note: Shift+F1)";
        // Nothing to tell but the summary.
        QTest::newRow("summary") << "page?a=1&b="
                                 << "Dropped 1 empty argument; kept 1.";
    }

    void statusLineInWindow()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        c.text1->setPlainText(input);
        c.trim->click();
        QCOMPARE(c.status->text(), expected);
    }

    // The tooltip holds every sentence, one to a line, as written, even one
    // that quotes markup; a wider line shows more of them.
    void statusToolTipAndWidth()
    {
        c.text1->setPlainText("p?a=1&b=&c=x=<b>yyyyyyyyyyyyyyyyyyyy");
        c.trim->click();
        const QStringList sentences = {
            "Dropped 1 empty argument; kept 2.",
            // A long quote is cut short after its isolate.
            QString::fromUtf16(
                u"Argument 3 loses \"\u2068=<b>yyyyyyyyyyyyyyyy\u2069...\" behind a second \"=\".")};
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
        const QString sentences = "Dropped 1 empty argument; kept 3.\n"
                                  "Argument 2 loses " +
                                  Quoted("=<b>y") +
                                  " behind a second \"=\".\n"
                                  "Argument 3 carries the fragment " +
                                  Quoted("#top") + " along.";
        QVERIFY2(c.status->text().endsWith("(+2 notes: Shift+F1)"), qPrintable(c.status->text()));
        QCOMPARE(whatsThisShown(c.text2), sentences);
        QCOMPARE(whatsThisShown(c.text1), sentences);
        c.text1->setPlainText("page");
        c.trim->click();
        QCOMPARE(whatsThisShown(c.text2),
                 QString("No arguments: there is no \"?\" before the first \"&\" or the end."));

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
