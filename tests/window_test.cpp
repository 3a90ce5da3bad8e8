#include "form1.h"
#include <morvane/conversion.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleOptionButton>
#include <QTextDocument>
#include <QtTest>

namespace {

struct Controls {
    QPlainTextEdit* text1;
    QPlainTextEdit* text2;
    QPushButton* trim;
    QCheckBox* newMode;
    QCheckBox* urlEncode;
    QLabel* status;
};

Controls Find(Form1& window)
{
    return {window.findChild<QPlainTextEdit*>("Text1"),   window.findChild<QPlainTextEdit*>("Text2"),
            window.findChild<QPushButton*>("cmdTrim"),    window.findChild<QCheckBox*>("chkNewMode"),
            window.findChild<QCheckBox*>("chkURLEncode"), window.findChild<QLabel*>("lblStatus")};
}

// What a box holds, every character as it is, with line breaks as "\n".
QString Held(const QPlainTextEdit* box)
{
    return box->document()->toRawText().replace(QChar::ParagraphSeparator, u'\n');
}

} // namespace

class WindowTest : public QObject {
    Q_OBJECT

private:
    Form1* window = nullptr;
    Controls c{};

private slots:
    void init()
    {
        window = new Form1;
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window));
        c = Find(*window);
        QVERIFY(c.text1 && c.text2 && c.trim && c.newMode && c.urlEncode && c.status);
    }
    void cleanup() { delete window; }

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
        QVERIFY(!c.trim->isDefault() && !c.trim->autoDefault());
        QVERIFY(c.status->text().isEmpty());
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

    void enterStartsNewLine()
    {
        QSignalSpy clicks(c.trim, &QPushButton::clicked);
        QTest::keyClicks(c.text1, "p?a=1");
        QTest::keyClick(c.text1, Qt::Key_Return);
        QTest::keyClicks(c.text1, "q");
        QCOMPARE(Held(c.text1), QString("p?a=1\nq"));
        QTest::qWait(150);
        QCOMPARE(clicks.count(), 0);
    }

    // Every caption shown is whole at the design size; the button's takes
    // two lines.
    void captionsFit()
    {
        QVERIFY(c.newMode->sizeHint().width() <= c.newMode->width());
        QVERIFY(c.newMode->sizeHint().height() <= c.newMode->height());
        QStyleOptionButton option;
        option.initFrom(c.trim);
        const QRect area = c.trim->style()->subElementRect(QStyle::SE_PushButtonContents, &option, c.trim);
        const QFontMetrics metrics(c.trim->font());
        const QRect needed = metrics.boundingRect(
            area, Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic, c.trim->text());
        QVERIFY2(area.contains(needed), qPrintable(QString("needs %1x%2 in %3x%4")
                                                       .arg(needed.width())
                                                       .arg(needed.height())
                                                       .arg(area.width())
                                                       .arg(area.height())));
        QVERIFY(needed.height() >= 2 * metrics.height());

        // Every reason for no result fits the status strip on one line.
        const QFontMetrics statusMetrics(c.status->font());
        for (const auto reason :
             {morvane::NoResult::EmptyInput, morvane::NoResult::NoQuestionMark,
              morvane::NoResult::NothingSurvives, morvane::NoResult::ArgumentWithoutEquals,
              morvane::NoResult::EmptyArgument}) {
            const std::string_view why = morvane::Describe(reason);
            const QString text = QString::fromUtf8(why.data(), static_cast<qsizetype>(why.size()));
            QVERIFY2(statusMetrics.horizontalAdvance(text) <= c.status->contentsRect().width(),
                     qPrintable(text));
        }
    }

    void activation_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("newMode");
        QTest::addColumn<QString>("expected");
        const QString path = "page//a/1";
        const QString trimmed = "page?a=1";
        for (const char* how : {"click", "alt+t", "space"}) {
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
            c.trim->setFocus();
            QTest::keyClick(c.trim, Qt::Key_Space);
        }
        QTRY_COMPARE(Held(c.text2), expected);
        QVERIFY(c.status->text().isEmpty());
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

    void noResult_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("newMode");
        QTest::newRow("1-empty") << "" << true;
        QTest::newRow("1-nothingSurvives") << "page?a=" << false;
        QTest::newRow("2-flag") << "page?a=1&flag" << true;
    }

    void noResult()
    {
        QFETCH(QString, input);
        QFETCH(bool, newMode);
        c.newMode->setChecked(newMode);
        c.text1->setPlainText("page?a=1");
        c.trim->click();
        QVERIFY(!Held(c.text2).isEmpty());

        c.text1->setPlainText(input);
        c.trim->click();
        QVERIFY(Held(c.text2).isEmpty());
        QVERIFY(!c.status->text().isEmpty());
        QVERIFY(!c.status->text().contains('\n'));

        c.text1->setPlainText("page?a=1");
        c.trim->click();
        QVERIFY(c.status->text().isEmpty());
    }

    void resizingMovesNothing()
    {
        const QRect before[] = {c.text1->geometry(), c.text2->geometry(), c.trim->geometry(),
                                c.newMode->geometry()};
        window->resize(800, 600);
        QTRY_COMPARE(window->size(), QSize(800, 600));
        const QRect after[] = {c.text1->geometry(), c.text2->geometry(), c.trim->geometry(),
                               c.newMode->geometry()};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(after[i], before[i]);
        }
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
        const QString argument = "k[]=%20&e=&";
        input.reserve(10'000'000);
        while (input.size() < 10'000'000 - argument.size()) {
            input += argument;
        }
        input += "z=1";
        c.text1->setPlainText(input);
        c.trim->click();
        const QString result = Held(c.text2);
        QVERIFY(result.startsWith("https://example.com/p//k-/+/k-/+/"));
        QVERIFY(result.endsWith("/z/1"));
        QVERIFY(c.status->text().isEmpty());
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

QTEST_MAIN(WindowTest)
#include "window_test.moc"
