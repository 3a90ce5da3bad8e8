// The window as designed, the keys that reach it, and what an activation
// puts in the lower box.

#include "window_support.h"

#include <morvane/conversion.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <iterator>
#include <map>
#include <set>

namespace {

// Inputs that give each reason for no result, in the mode that reaches it,
// and the sentence the status line shows for it.
struct NoResultCase {
    const char* name;
    const char* input;
    bool newMode;
    morvane::NoResult reason;
    const char16_t* sentence;
};
constexpr NoResultCase kNoResultCases[] = {
    // Stage 1, in either mode.
    {"1-empty-newMode", "", true, morvane::NoResult::EmptyInput, u"There is no address to convert."},
    {"1-empty-trimOnly", "", false, morvane::NoResult::EmptyInput, u"There is no address to convert."},
    {"1-noQuestionMark", "page", true, morvane::NoResult::NoQuestionMark,
     u"No arguments: there is no \"?\" before the first \"&\" or the end."},
    {"1-ampersandBeforeQuestionMark", "page&a=1?b=2", false, morvane::NoResult::NoQuestionMark,
     u"No arguments: there is no \"?\" before the first \"&\" or the end."},
    {"1-nothingSurvives-trimOnly", "page?a=&b=", false, morvane::NoResult::NothingSurvives,
     u"Every argument has an empty value, so none is left."},
    {"1-nothingSurvives-newMode", "page?a=", true, morvane::NoResult::NothingSurvives,
     u"Every argument has an empty value, so none is left."},
    // Stage 2, New Mode only.
    {"2-flag", "page?a=1&flag", true, morvane::NoResult::ArgumentWithoutEquals,
     u"Argument 2 (\"\u2068flag\u2069\") has no \"=\", so it has no path form."},
    {"2-doubleAmpersand", "page?a=1&&b=2", true, morvane::NoResult::EmptyArgument,
     u"Argument 2 is empty (as in \"&&\"), so it has no path form."},
    {"2-emptyFirstPair", "page?&a=1", true, morvane::NoResult::EmptyArgument,
     u"The empty argument between \"?\" and \"&\" has no path form."},
};

} // namespace

class FormTest : public WindowFixture {
    Q_OBJECT

private slots:
    void design()
    {
        QCOMPARE(window->windowTitle(), QString("Morvane"));
        QCOMPARE(window->size(), QSize(491, 362));
        QVERIFY(!window->windowIcon().isNull());
        QCOMPARE(c.text1->geometry(), QRect(16, 24, 457, 129));
        QCOMPARE(c.text2->geometry(), QRect(16, 208, 457, 129));
        QCOMPARE(c.trim->geometry(), QRect(176, 168, 81, 33));
        QCOMPARE(c.newMode->geometry(), QRect(336, 160, 81, 17));
        QCOMPARE(c.urlEncode->geometry(), QRect(336, 184, 105, 17));
        QCOMPARE(c.trim->text(), QString("&Trim URL Arguments"));
        QCOMPARE(c.newMode->text(), QString("&New Mode"));
        QCOMPARE(c.urlEncode->text(), QString("&Encode Brackets"));
        for (const QPlainTextEdit* box : {c.text1, c.text2}) {
            QVERIFY(box->toPlainText().isEmpty());
            QVERIFY(!box->isReadOnly());
            QCOMPARE(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
            QCOMPARE(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        }
        QVERIFY(c.newMode->isChecked());
        QVERIFY(c.urlEncode->isChecked());
        QVERIFY(c.urlEncode->isHidden());
        QVERIFY(!c.trim->isDefault());
        QVERIFY(c.status->text().isEmpty());
    }

    // The 16 px icon is drawn on the pixel grid, not reduced from a larger
    // picture: a handful of colours, where a reduction blurs every edge
    // into shades between them. Both sizes are opaque.
    void iconOnThePixelGrid()
    {
        for (const int size : {16, 32}) {
            const QImage icon = window->windowIcon()
                                    .pixmap(QSize(size, size), 1.0)
                                    .toImage()
                                    .convertToFormat(QImage::Format_ARGB32);
            QCOMPARE(icon.size(), QSize(size, size));
            std::set<QRgb> colours;
            for (int y = 0; y < size; ++y) {
                for (int x = 0; x < size; ++x) {
                    QCOMPARE(qAlpha(icon.pixel(x, y)), 255);
                    colours.insert(icon.pixel(x, y));
                }
            }
            if (size == 16) {
                QVERIFY2(colours.size() <= 6, qPrintable(QString("%1 colours in 16 px").arg(colours.size())));
            }
        }
    }

    void tabOrderAndFocus()
    {
        QCOMPARE(QApplication::focusWidget(), c.text1);
        // The hidden option takes no focus, so Tab comes round to Text1.
        const QWidget* expected[] = {c.text2, c.trim, c.newMode, c.text1};
        for (const QWidget* next : expected) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        QVERIFY(c.text1->toPlainText().isEmpty()); // Tab typed no tab
        QCOMPARE(c.newMode->nextInFocusChain(), c.urlEncode);
    }

    // In either box, Return and the keypad's Enter start a new line there.
    void enterStartsNewLine()
    {
        QSignalSpy clicks(c.trim, &QPushButton::clicked);
        for (QPlainTextEdit* box : {c.text1, c.text2}) {
            box->setFocus();
            QTest::keyClicks(box, "p?a=1");
            QTest::keyClick(box, Qt::Key_Return);
            QTest::keyClicks(box, "q");
            QTest::keyClick(box, Qt::Key_Enter);
            QCOMPARE(Held(box), QString("p?a=1\nq\n"));
        }
        QTest::qWait(150);
        QCOMPARE(clicks.count(), 0);
    }

    void activation_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("newMode");
        QTest::addColumn<QString>("expected");
        const QString path = "page//a/1";
        const QString trimmed = "page?a=1";
        // Enter and Return press the focused button as Space does.
        for (const char* how : {"click", "alt+t", "space", "return", "enter"}) {
            QTest::addRow("%s-newMode", how) << how << true << path;
            QTest::addRow("%s-trimOnly", how) << how << false << trimmed;
        }
    }

    void activation()
    {
        QFETCH(QString, how);
        QFETCH(bool, newMode);
        QFETCH(QString, expected);
        c.text1->setPlainText("page?a=1&b=");
        c.newMode->setChecked(newMode);
        if (how == "click") {
            QTest::mouseClick(c.trim, Qt::LeftButton);
        } else if (how == "alt+t") {
            QTest::keyClick(window, Qt::Key_T, Qt::AltModifier);
        } else {
            const std::map<QString, Qt::Key> keys = {
                {"space", Qt::Key_Space}, {"return", Qt::Key_Return}, {"enter", Qt::Key_Enter}};
            c.trim->setFocus();
            QTest::keyClick(c.trim, keys.at(how));
        }
        QTRY_COMPARE(Held(c.text2), expected);
        QCOMPARE(c.status->text(), QString("Dropped 1 empty argument; kept 1."));
    }

    void altNTogglesNewMode()
    {
        QTest::keyClick(window, Qt::Key_N, Qt::AltModifier);
        QTRY_VERIFY(!c.newMode->isChecked());
        QTest::keyClick(window, Qt::Key_N, Qt::AltModifier);
        QTRY_VERIFY(c.newMode->isChecked());
    }

    void secondResultReplacesFirst()
    {
        c.text2->setPlainText("stale");
        c.text1->setPlainText("page?a=1&b=");
        c.trim->click();
        c.trim->click();
        QCOMPARE(Held(c.text2), QString("page//a/1"));
    }

    // The option is read when the button is pressed, not when it changes.
    void newModeReadAtActivation()
    {
        c.text1->setPlainText("page?a=1&b=");
        c.trim->click();
        QCOMPARE(Held(c.text2), QString("page//a/1"));
        c.newMode->setChecked(false);
        QCOMPARE(Held(c.text2), QString("page//a/1"));
        c.trim->click();
        QCOMPARE(Held(c.text2), QString("page?a=1"));
        c.newMode->setCheckState(Qt::PartiallyChecked);
        c.trim->click();
        QCOMPARE(Held(c.text2), QString("page?a=1"));
    }

    // The status line gives the sentence of the very reason the conversion
    // met, and the lower box is emptied so no earlier result stays there.
    void noResult_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("newMode");
        QTest::addColumn<int>("reason");
        QTest::addColumn<QString>("sentence");
        for (const auto& row : kNoResultCases) {
            QTest::newRow(row.name) << QString::fromUtf8(row.input) << row.newMode
                                    << static_cast<int>(row.reason) << QString::fromUtf16(row.sentence);
        }
    }

    void noResult()
    {
        QFETCH(QString, input);
        QFETCH(bool, newMode);
        QFETCH(int, reason);
        QFETCH(QString, sentence);
        c.newMode->setChecked(newMode);
        c.text1->setPlainText("page?a=1");
        c.trim->click();
        QVERIFY(!Held(c.text2).isEmpty());

        c.text1->setPlainText(input);
        c.trim->click();
        QVERIFY(Held(c.text2).isEmpty());
        const std::u16string held = Held(c.text1).toStdU16String();
        const auto result =
            morvane::Convert(held, newMode ? morvane::Mode::PathForm : morvane::Mode::TrimOnly);
        QCOMPARE(int(result.reason()), reason);
        QCOMPARE(c.status->text(), sentence);

        c.text1->setPlainText("page?a=1");
        c.trim->click();
        QCOMPARE(c.status->text(), QString("No empty argument dropped; kept 1."));
    }

    // Telling one reason from another needs a row for each and a sentence of
    // its own for each.
    void noResultCasesCoverEveryReason()
    {
        std::set<morvane::NoResult> covered;
        for (const auto& row : kNoResultCases) {
            covered.insert(row.reason);
        }
        std::set<QString> sentences;
        for (const auto reason : morvane::kEveryNoResult) {
            QVERIFY2(covered.count(reason) == 1, qPrintable(FromUtf8(morvane::Describe(reason))));
            sentences.insert(FromUtf8(morvane::Describe(reason)));
        }
        QCOMPARE(sentences.size(), std::size(morvane::kEveryNoResult));
    }

    // After a result, a word on input whose whitespace counts as part of it:
    // the box's result, every sentence as the line's description holds them,
    // and the line as it shows them at the design size.
    void inputNote_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("described");
        QTest::addColumn<QString>("shown");
        const QString none = "No empty argument dropped; kept 1.";
        const QString atEnd = " at the end is part of the last argument.";
        QTest::newRow("plain") << "p?a=1"
                               << "p?a=1" << none << none;
        QTest::newRow("spaceInside") << "p?a=x y"
                                     << "p?a=x y" << none << none;
        // Pasted from a terminal: the line break keeps "sort=", which the
        // line tells in place of the summary that counts it as kept.
        QTest::newRow("endsInLineFeed") << "shop?q=shoes&sort=\n"
                                        << "shop?q=shoes&sort=\n"
                                        << "No empty argument dropped; kept 2. The line break" + atEnd
                                        << "The line break" + atEnd + " (+1 note: Shift+F1)";
        // A lone carriage return becomes a line break as it goes into the box.
        QTest::newRow("endsInCarriageReturn")
            << "p?a=1\r"
            << "p?a=1\n"
            << none + " The line break" + atEnd << none + " (+1 note: Shift+F1)";
        QTest::newRow("endsInSpace") << "p?a=1 "
                                     << "p?a=1 " << none + " The space" + atEnd
                                     << none + " (+1 note: Shift+F1)";
        QTest::newRow("endsInTab") << "p?a=1\t"
                                   << "p?a=1\t" << none + " The tab" + atEnd << none + " (+1 note: Shift+F1)";
        QTest::newRow("startsWithSpace")
            << " p?a=1"
            << " p?a=1" << none + " The space at the start is part of the address."
            << none + " (+1 note: Shift+F1)";
        // Lines read as one address come first, and what they lose is told.
        const QString twoLines = "The input has 2 lines; they count as one address.";
        QTest::newRow("twoLines") << "p?a=1\nq?b=2"
                                  << "p?a=1\nq"
                                  << none + u' ' + twoLines + " Argument 1 loses " + Quoted("?b=2") +
                                         " behind a second \"?\"."
                                  << twoLines + " (+2 notes: Shift+F1)";
        QTest::newRow("twoLinesAndBreak")
            << "p?a=1\nq?b=2\n"
            << "p?a=1\nq"
            << none + u' ' + twoLines + " Argument 1 loses " + Quoted("?b=2\\n") + " behind a second \"?\"."
            << twoLines + " (+2 notes: Shift+F1)";
        QTest::newRow("lineSeparatorInside")
            << QString::fromUtf8("p?a=x\u2028y") << QString::fromUtf8("p?a=x\u2028y")
            << none + u' ' + twoLines << twoLines + " (+1 note: Shift+F1)";
    }

    void inputNote()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QFETCH(QString, described);
        QFETCH(QString, shown);
        c.newMode->setChecked(false);
        c.text1->setPlainText(input);
        c.trim->click();
        QCOMPARE(Held(c.text2), expected);
        QCOMPARE(c.status->accessibleDescription(), described);
        QCOMPARE(c.status->text(), shown);
    }

    // Text that needs no trimming comes back character for character.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("nonAscii") << QString::fromUtf8("café?ü=Ünïcödé&ß=日本語");
        QTest::newRow("astral") << QString::fromUtf8("p?e=😀&m=𝄞&f=👩‍👩‍👧");
        QTest::newRow("noBreakSpace") << QString::fromUtf8("p?a=x\u00a0y");
        QTest::newRow("lineSeparator") << QString::fromUtf8("p?a=x\u2028y");
        QTest::newRow("tabAndSpaces") << QString::fromUtf8("p?a=\tx  y ");
        QTest::newRow("invisibles") << QString::fromUtf8("p?a=\u200b\u200d\ufeff\u00ad");
        QTest::newRow("replacement") << QString::fromUtf8("p?a=\ufffd\u0301e\u0301");
        QTest::newRow("lineBreaks") << QString::fromUtf8("p?a=1&b=\n\nq");
    }

    void roundTrip()
    {
        QFETCH(QString, text);
        c.newMode->setChecked(false);
        c.text1->setPlainText(text);
        c.trim->click();
        QCOMPARE(Held(c.text2), text);
    }

    // A 10 MB paste converts, and the window still takes typing afterwards.
    void hugePaste()
    {
        QString input = "https://example.com/p?";
        input.reserve(10'000'000);
        for (int i = 0; i < 909'090; ++i) {
            input += "k[]=%20&e=&";
        }
        input += "z=1";
        c.text1->setPlainText(input);
        c.trim->click();
        const QString result = Held(c.text2);
        QVERIFY(result.startsWith("https://example.com/p//k-/+/k-/+/"));
        QVERIFY(result.endsWith("/z/1"));
        QCOMPARE(c.status->accessibleDescription(), QString("Dropped 909090 empty arguments; kept 909091."));
        c.text2->clear();
        QTest::keyClicks(c.text2, "ok");
        QCOMPARE(Held(c.text2), QString("ok"));
    }

    void twoLinesAreOneInput()
    {
        c.newMode->setChecked(false);
        c.text1->setPlainText("p?a=1\nq?b=2");
        c.trim->click();
        QCOMPARE(Held(c.text2), QString("p?a=1\nq"));
    }
};

namespace {
[[maybe_unused]] const bool added = AddSuite<FormTest>();
} // namespace

#include "window_form_test.moc"
