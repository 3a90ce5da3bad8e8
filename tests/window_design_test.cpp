// The design grown with the desktop's font, and the controls' outlines under
// a light and a dark palette.

#include "statusline.h"
#include "window_support.h"

#include <morvane/conversion.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The design's pixel rectangles, for comparing a grown window with them.
struct DesignPlace {
    const char* name;
    QRect pixels;
};
constexpr DesignPlace kDesign[] = {
    {"Text1", {16, 24, 457, 129}},         {"Text2", {16, 208, 457, 129}},
    {"cmdTrim", {176, 168, 81, 33}},       {"chkNewMode", {336, 160, 81, 17}},
    {"chkURLEncode", {336, 184, 105, 17}},
};

// Every sentence the status line may show.
QStringList StatusSentences()
{
    QStringList sentences;
    for (const auto reason : morvane::kEveryNoResult) {
        sentences << FromUtf8(morvane::Describe(reason));
    }
    // One input for each note, with a typical short argument.
    for (const char16_t* input :
         {u"p?a=1\nq\nr", u"p?a=1\n\n", u"  p?a=1", u"\t\tp?a=1", u" \tp?a=1", u"p?a=1  ", u"p?a=1\t\t",
          u"p?a=1 \t", u"p#/search?q=x&page=", u"login?next=/cart?id=5&ref=", u"p?a=1&b=2?c=3&d=4",
          u"p?a=1&c=x=y", u"p?a=x=y&c=1=2&d=3=4", u"p?a=1&b=2#top", u"p?a=1&b=#top", u"p?a=1&b=2#x=",
          u"p?token=YWJjZA==&a=1", u"p?a=1&b=x%2fy", u"p?a=1#x="}) {
        for (const morvane::Note& note : morvane::Explain(input, morvane::Mode::PathForm).report.notes) {
            sentences << QString::fromStdU16String(morvane::Describe(note, input));
        }
    }
    return sentences;
}

} // namespace

class DesignTest : public WindowFixture {
    Q_OBJECT

private slots:
    // Every caption and every status sentence whole at the fonts desktops
    // use, the design grown in proportion to the font and never shrunk.
    void fonts_data()
    {
        QTest::addColumn<QFont>("font");
        QTest::newRow("reference-SansSerif-9") << QFont("Sans Serif", 9);
        for (int points = 8; points <= 16; ++points) {
            QTest::addRow("Sans-%d", points) << QFont("Sans", points);
        }
        QTest::newRow("Serif-11") << QFont("DejaVu Serif", 11);
        QTest::newRow("SansCondensed-12") << QFont("DejaVu Sans Condensed", 12);
        QFont between("Sans");
        between.setPointSizeF(10.5);
        QTest::newRow("Sans-10.5") << between;
    }

    void fonts()
    {
        QFETCH(QFont, font);
        const QFont before = QApplication::font();
        QApplication::setFont(font);
        Form1 grown;
        grown.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grown));
        QApplication::setFont(before);
        const Controls g = Find(grown);

        // The window is no smaller than the design at its font.
        const QSize least = grown.size();
        grown.resize(250, 200);
        QCOMPARE(grown.size(), least);

        // One factor for the window and every control, within a pixel.
        const double scale = grown.width() / 491.0;
        qInfo("%s %g pt: window %dx%d, scale %.3f", qPrintable(QFontInfo(grown.font()).family()),
              QFontInfo(grown.font()).pointSizeF(), grown.width(), grown.height(), scale);
        QVERIFY2(scale >= 1.0, qPrintable(QString::number(scale)));
        QVERIFY(std::abs(grown.height() - 362 * scale) <= 1.0);
        for (const auto& place : kDesign) {
            const QRect r = grown.findChild<QWidget*>(place.name)->geometry();
            const QRect d = place.pixels;
            const double edges[][2] = {{double(r.x()), d.x() * scale},
                                       {double(r.y()), d.y() * scale},
                                       {double(r.width()), d.width() * scale},
                                       {double(r.height()), d.height() * scale}};
            for (const auto& edge : edges) {
                QVERIFY2(std::abs(edge[0] - edge[1]) <= 1.0,
                         qPrintable(QString("%1 at %2 px for %3").arg(place.name).arg(edge[0]).arg(edge[1])));
            }
        }

        // The check box's caption beside its box.
        QStyleOptionButton check;
        check.initFrom(g.newMode);
        check.text = g.newMode->text();
        const QRect checkText =
            g.newMode->style()->subElementRect(QStyle::SE_CheckBoxContents, &check, g.newMode);
        const QFontMetrics checkMetrics(g.newMode->font());
        const QString caption = QString(g.newMode->text()).remove('&');
        QVERIFY2(checkMetrics.horizontalAdvance(caption) <= checkText.width() &&
                     checkMetrics.height() <= checkText.height(),
                 qPrintable(QString("\"%1\" needs %2x%3 in %4x%5")
                                .arg(caption)
                                .arg(checkMetrics.horizontalAdvance(caption))
                                .arg(checkMetrics.height())
                                .arg(checkText.width())
                                .arg(checkText.height())));

        // The button's caption, wrapped as the button draws it, inside the
        // frame and with the room around it that it has at the reference
        // font, grown by the same factor (half a pixel for rounding).
        const auto wrapped = [](const QPushButton* trim) {
            QStyleOptionButton button;
            button.initFrom(trim);
            const QRect area = trim->style()->subElementRect(QStyle::SE_PushButtonContents, &button, trim);
            return std::pair(
                area, QFontMetrics(trim->font())
                          .boundingRect(area, Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic,
                                        trim->text()));
        };
        const auto room = [](const QPushButton* trim, const QRect& needed) {
            return QSizeF((trim->width() - needed.width()) / 2.0, (trim->height() - needed.height()) / 2.0);
        };
        const auto [area, needed] = wrapped(g.trim);
        QVERIFY2(area.contains(needed), qPrintable(QString("button needs %1x%2 in %3x%4")
                                                       .arg(needed.width())
                                                       .arg(needed.height())
                                                       .arg(area.width())
                                                       .arg(area.height())));
        QApplication::setFont(QFont("Sans Serif", 9));
        Form1 reference;
        QApplication::setFont(before);
        const QPushButton* referenceTrim = Find(reference).trim;
        const QSizeF designed = room(referenceTrim, wrapped(referenceTrim).second) * scale;
        const QSizeF kept = room(g.trim, needed);
        QVERIFY2(kept.width() >= designed.width() - 0.5 && kept.height() >= designed.height() - 0.5,
                 qPrintable(QString("the caption keeps %1 x %2 px around it, not %3 x %4")
                                .arg(kept.width())
                                .arg(kept.height())
                                .arg(designed.width())
                                .arg(designed.height())));

        // The caption as drawn stands as far from the button's top edge as
        // from its bottom one, within a pixel: the rows above its first
        // dark pixel, against those below its last.
        const QImage button = g.trim->grab().toImage();
        int inkTop = -1;
        int inkBottom = -1;
        for (int y = 1; y < button.height() - 1; ++y) {
            for (int x = 4; x < button.width() - 4; ++x) {
                if (qGray(button.pixel(x, y)) < 100) {
                    inkTop = inkTop < 0 ? y : inkTop;
                    inkBottom = y;
                }
            }
        }
        const int below = button.height() - 1 - inkBottom;
        QVERIFY2(
            inkTop > 0 && std::abs(inkTop - below) <= 1,
            qPrintable(QString("the caption has %1 px above it and %2 px below").arg(inkTop).arg(below)));

        // The longest summary stays whole beside the count of the notes after it.
        const QString summary = FromUtf8(morvane::Summarize({1000, 2000, 1000, {}}));
        const QStringList sentences = StatusSentences();
        const QString longest =
            *std::max_element(sentences.begin(), sentences.end(), [&](const QString& a, const QString& b) {
                return g.status->fontMetrics().horizontalAdvance(a) <
                       g.status->fontMetrics().horizontalAdvance(b);
            });
        using Need = StatusLine::Need;
        QVERIFY2(
            StatusLine::Fitted({{summary, Need::Summary}, {longest, Need::Remark}, {longest, Need::Remark}},
                               g.status->fontMetrics(), g.status->contentsRect().width())
                .startsWith(summary + u' '),
            qPrintable(summary));

        // Every sentence on one line of the status line, inside the window.
        QVERIFY(grown.rect().contains(g.status->geometry()));
        const QFontMetrics statusMetrics(g.status->font());
        const QRect strip = g.status->contentsRect();
        for (const QString& sentence : StatusSentences()) {
            QVERIFY2(statusMetrics.horizontalAdvance(sentence) <= strip.width() &&
                         statusMetrics.height() <= strip.height(),
                     qPrintable(QString("\"%1\" needs %2 px of %3")
                                    .arg(sentence)
                                    .arg(statusMetrics.horizontalAdvance(sentence))
                                    .arg(strip.width())));
        }
    }

    // A desktop that changes its font while the window is open grows the
    // design again, to the same places as a window opened in that font.
    void fontChangeRegrows()
    {
        const QFont before = QApplication::font();
        const auto restore = qScopeGuard([&] { QApplication::setFont(before); });
        QApplication::setFont(QFont("Sans", 12));
        Form1 fresh;
        QTRY_COMPARE(window->size(), fresh.size());
        QVERIFY(window->width() > 491);
        QCOMPARE(c.trim->geometry(), Find(fresh).trim->geometry());
        QApplication::setFont(before);
        QTRY_COMPARE(window->size(), QSize(491, 362));
        QCOMPARE(c.trim->geometry(), QRect(176, 168, 81, 33));

        // A window made larger than both designs keeps its size.
        window->resize(1000, 700);
        QApplication::setFont(QFont("Sans", 12));
        QTRY_COMPARE(window->minimumSize(), fresh.size());
        QCOMPARE(window->size(), QSize(1000, 700));
        QApplication::setFont(before);
        QTRY_COMPARE(window->minimumSize(), QSize(491, 362));
        QCOMPARE(window->size(), QSize(1000, 700));
        QCOMPARE(c.trim->geometry(), QRect(430, 337, 81, 33));
    }

    // The design is the least size of the window; the room beyond it goes
    // to the boxes and the status line, the button and New Mode keeping to
    // the middle. At the design size nothing moves.
    void resizing_data()
    {
        QTest::addColumn<QSize>("asked");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QList<QRect>>(
            "places"); // Text1, Text2, cmdTrim, chkNewMode, chkURLEncode, lblStatus
        QTest::addColumn<QString>("shown");
        const QList<QRect> design = {{16, 24, 457, 129}, {16, 208, 457, 129}, {176, 168, 81, 33},
                                     {336, 160, 81, 17}, {336, 184, 105, 17}, {16, 340, 457, 20}};
        const QString lost = "Argument 1 loses " + Quoted("?id=5") + " behind a second \"?\".";
        QTest::newRow("design") << QSize(491, 362) << QSize(491, 362) << design
                                << lost + " (+1 note: Shift+F1)";
        QTest::newRow("smaller") << QSize(250, 200) << QSize(491, 362) << design
                                 << lost + " (+1 note: Shift+F1)";
        QTest::newRow("narrower") << QSize(300, 500) << QSize(491, 500)
                                  << QList<QRect>{{16, 24, 457, 198}, {16, 277, 457, 198}, {176, 237, 81, 33},
                                                  {336, 229, 81, 17}, {336, 253, 105, 17}, {16, 478, 457, 20}}
                                  << lost + " (+1 note: Shift+F1)";
        QTest::newRow("larger") << QSize(1000, 700) << QSize(1000, 700)
                                << QList<QRect>{{16, 24, 966, 298}, {16, 377, 966, 298}, {430, 337, 81, 33},
                                                {590, 329, 81, 17}, {590, 353, 105, 17}, {16, 678, 966, 20}}
                                << "Dropped 1 empty argument; kept 1. " + lost;
    }

    void resizing()
    {
        QFETCH(QSize, asked);
        QFETCH(QSize, size);
        QFETCH(QList<QRect>, places);
        QFETCH(QString, shown);
        c.text1->setPlainText("https://shop.example/login?next=/cart?id=5&ref=");
        c.trim->click();
        window->resize(asked);
        QTRY_COMPARE(window->size(), size);
        const QWidget* controls[] = {c.text1, c.text2, c.trim, c.newMode, c.urlEncode, c.status};
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(controls[i]->geometry(), places[i]);
            QVERIFY(window->rect().contains(controls[i]->geometry()));
        }
        QCOMPARE(c.status->text(), shown);
        // Back to the design, every control at its place again.
        window->resize(491, 362);
        QTRY_COMPARE(c.text1->geometry(), QRect(16, 24, 457, 129));
        QCOMPARE(c.status->geometry(), QRect(16, 340, 457, 20));
    }

    // Every control stands out from the window under a light palette and
    // under a dark one (Adwaita-dark's colours, as Qt's GTK theme gives
    // them): its outline, as drawn, differs clearly from the window behind
    // it, the unchecked box's included.
    void outlinesVisible_data()
    {
        QTest::addColumn<QPalette>("palette");
        QTest::newRow("light") << QApplication::palette();
        QPalette dark;
        const std::pair<QPalette::ColorRole, const char*> colours[] = {
            {QPalette::WindowText, "#f0f0f0"}, {QPalette::Button, "#323232"},
            {QPalette::Light, "#4b4b4b"},      {QPalette::Midlight, "#2a2a2a"},
            {QPalette::Dark, "#212121"},       {QPalette::Mid, "#262626"},
            {QPalette::Text, "#f0f0f0"},       {QPalette::ButtonText, "#f0f0f0"},
            {QPalette::Base, "#242424"},       {QPalette::Window, "#323232"},
            {QPalette::Shadow, "#191919"},     {QPalette::Highlight, "#308cc6"},
        };
        for (const auto& [role, colour] : colours) {
            dark.setColor(role, QColor(colour));
        }
        QTest::newRow("adwaita-dark") << dark;
    }

    void outlinesVisible()
    {
        QFETCH(QPalette, palette);
        const QPalette before = QApplication::palette();
        QApplication::setPalette(palette);
        Form1 shown;
        shown.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shown));
        const Controls s = Find(shown);
        s.newMode->setChecked(false);
        const QImage image = shown.grab().toImage();
        QApplication::setPalette(before);

        // The largest difference in grey between the window's own colour
        // and the pixels on a rectangle's edge and just inside it.
        const int background = qGray(image.pixel(2, 2));
        const auto contrast = [&](const QRect& r) {
            int most = 0;
            for (int inset = 0; inset < 2; ++inset) {
                const QRect edge = r.adjusted(inset, inset, -inset, -inset);
                for (int x = edge.left(); x <= edge.right(); ++x) {
                    for (const int y : {edge.top(), edge.bottom()}) {
                        most = std::max(most, std::abs(qGray(image.pixel(x, y)) - background));
                    }
                }
                for (int y = edge.top(); y <= edge.bottom(); ++y) {
                    for (const int x : {edge.left(), edge.right()}) {
                        most = std::max(most, std::abs(qGray(image.pixel(x, y)) - background));
                    }
                }
            }
            return most;
        };
        QStyleOptionButton check;
        check.initFrom(s.newMode);
        const QRect indicator = s.newMode->style()
                                    ->subElementRect(QStyle::SE_CheckBoxIndicator, &check, s.newMode)
                                    .translated(s.newMode->pos());
        const std::pair<const char*, QRect> controls[] = {{"Text1", s.text1->geometry()},
                                                          {"Text2", s.text2->geometry()},
                                                          {"cmdTrim", s.trim->geometry()},
                                                          {"chkNewMode's box", indicator}};
        for (const auto& [name, rect] : controls) {
            QVERIFY2(contrast(rect) >= 48,
                     qPrintable(QString("%1's outline differs from the window by %2 of 255")
                                    .arg(name)
                                    .arg(contrast(rect))));
        }
    }
};

namespace {
[[maybe_unused]] const bool added = AddSuite<DesignTest>();
} // namespace

#include "window_design_test.moc"
