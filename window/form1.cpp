#include "form1.h"

#include "shownonly.h"
#include "statusline.h"
#include "textbox.h"
#include "wrapbutton.h"
#include <morvane/conversion.h>

#include <QCheckBox>
#include <QEvent>
#include <QFontMetricsF>
#include <QIcon>

#include <algorithm>
#include <cmath>
#include <new>
#include <string>

namespace {

// The window's fixed design, in pixels at 96 dots per inch, measured in the
// reference font below.
constexpr QSize kClientSize(491, 362);
constexpr QRect kText1(16, 24, 457, 129);
constexpr QRect kText2(16, 208, 457, 129);
constexpr QRect kTrim(176, 168, 81, 33);
constexpr QRect kNewMode(336, 160, 81, 17);
constexpr QRect kUrlEncode(336, 184, 105, 17);
constexpr QRect kStatus(16, 340, 457, 20);
const char* const kTrimCaption = "&Trim URL Arguments";

const char* const kText2Description = "The converted address. It can be edited and copied.";
const char* const kOutOfMemory = "Not enough memory to convert this address; both boxes are as they were.";
const char* const kTrimHelp =
    "Drops every argument with an empty value, such as \"sort=\", from the address in the upper box "
    "and puts the result in the lower box; with New Mode checked, the query is also rewritten into a path. "
    "The line under the lower box sums up what was kept and dropped; Shift+F1 in either box "
    "shows all of its notes.";
const char* const kNewModeHelp = "When checked, Trim also rewrites the query into a path: "
                                 "page?a=1&c=x%20y becomes page//a/1/c/x+y. It counts from the next Trim.";

// The font Qt falls back on when no desktop sets one: the design's pixels
// hold for it exactly.
QFont ReferenceFont()
{
    return {QStringLiteral("Sans Serif"), 9};
}

int Scaled(int pixels, double scale)
{
    return static_cast<int>(std::lround(pixels * scale));
}

// The button's caption as the button wraps it: in its width less its frame,
// on whole lines.
QSize CaptionSize(const QFont& font, int buttonWidth)
{
    constexpr int kFrames = 2;
    return QFontMetrics(font)
        .boundingRect(QRect(0, 0, buttonWidth - kFrames, 1000),
                      Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic,
                      QString::fromLatin1(kTrimCaption))
        .size();
}

// Whether the caption, grown with the design, keeps the room around it that
// it has at the reference font, grown by as much.
bool CaptionKeepsItsRoom(const QFont& font, double scale)
{
    static const QSize room = kTrim.size() - CaptionSize(ReferenceFont(), kTrim.width());
    const QSize button(Scaled(kTrim.width(), scale), Scaled(kTrim.height(), scale));
    const QSize caption = CaptionSize(font, button.width());
    return caption.width() + room.width() * scale <= button.width() + 0.5 &&
           caption.height() + room.height() * scale <= button.height() + 0.5;
}

// How much the design grows for a font, the way dialog units work: by the
// font's average letter width and its line height against the reference
// font's. One factor for both directions keeps the arrangement; the larger
// of the two makes sure text fits both ways. Lines are drawn in whole pixels,
// so the button's caption may need a little more, to keep its room inside
// the frame. The design never shrinks.
double DesignScale(const QFont& font)
{
    static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const QFontMetricsF now(font);
    const QFontMetricsF reference(ReferenceFont());
    const double wide = now.horizontalAdvance(letters) / reference.horizontalAdvance(letters);
    const double tall = now.height() / reference.height();
    double scale = std::max({1.0, wide, tall});
    constexpr double kStep = 1.0 / 128;
    constexpr double kLargest = 8;
    while (!CaptionKeepsItsRoom(font, scale) && scale < kLargest) {
        scale += kStep;
    }
    return scale;
}

QRect Scaled(const QRect& design, double scale)
{
    return {Scaled(design.x(), scale), Scaled(design.y(), scale), Scaled(design.width(), scale),
            Scaled(design.height(), scale)};
}

TextBox* MakeBox(const char* name, QWidget* parent)
{
    auto* box = new TextBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setTabChangesFocus(true);
    // Addresses hold no spaces. Looking for a word boundary in a line
    // without one takes time that grows with the square of its length (a
    // 1 MB paste took minutes), so lines wrap at the box's edge instead.
    box->setWordWrapMode(QTextOption::WrapAnywhere);
    return box;
}

} // namespace

Form1::Form1(QWidget* parent)
    : QWidget(parent),
      Text1(MakeBox("Text1", this)),
      Text2(MakeBox("Text2", this)),
      cmdTrim(new WrapButton(QString::fromLatin1(kTrimCaption), this)),
      chkNewMode(new QCheckBox(QStringLiteral("&New Mode"), this)),
      chkURLEncode(new QCheckBox(QStringLiteral("&Encode Brackets"), this)),
      lblStatus(new StatusLine(this))
{
    setWindowTitle(QStringLiteral("Morvane"));
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/16.png"), QSize(16, 16));
    icon.addFile(QStringLiteral(":/icons/32.png"), QSize(32, 32));
    setWindowIcon(icon);

    Text1->setAccessibleName(QStringLiteral("Address to convert"));
    Text1->setAccessibleDescription(
        QStringLiteral("Paste or type a web address. All of its text counts, line breaks included."));
    Text2->setAccessibleName(QStringLiteral("Converted address"));
    Text2->setAccessibleDescription(QString::fromLatin1(kText2Description));

    cmdTrim->setObjectName(QStringLiteral("cmdTrim"));
    cmdTrim->setAccessibleDescription(
        QStringLiteral("Drops the empty arguments from the address and puts the result in the lower box."));
    // Said to whoever asks, by pointing or by Shift+F1, without moving anything.
    cmdTrim->setToolTip(QString::fromLatin1(kTrimHelp));
    cmdTrim->setWhatsThis(QString::fromLatin1(kTrimHelp));
    // Enter presses the button only while it has the focus, as Space does;
    // outside a dialog that is all autoDefault changes. It is never the
    // default button, so Enter in a box still starts a new line.
    cmdTrim->setAutoDefault(true);
    cmdTrim->setDefault(false);

    // At the design width "New Mode" fits beside its box only with a narrower
    // gap than the style's default.
    setStyleSheet(QStringLiteral("QCheckBox { spacing: 3px; }"));
    chkNewMode->setObjectName(QStringLiteral("chkNewMode"));
    chkNewMode->setAccessibleDescription(QStringLiteral("When checked, the query is rewritten into a path."));
    chkNewMode->setToolTip(QString::fromLatin1(kNewModeHelp));
    chkNewMode->setWhatsThis(QString::fromLatin1(kNewModeHelp));
    chkNewMode->setChecked(true);

    // Kept as designed: checked, hidden, and read by nothing; screen readers
    // are not offered it either.
    chkURLEncode->setObjectName(QStringLiteral("chkURLEncode"));
    chkURLEncode->setChecked(true);
    chkURLEncode->hide();
    OfferOnlyShownControls();

    // The status line belongs to the lower box: it says why that box stayed
    // empty, or what its result kept, dropped and lost. It sits under the box
    // and its sentences are in the box's description; a buddy would give
    // the box the line's name and draw "&" as a mnemonic.
    lblStatus->setObjectName(QStringLiteral("lblStatus"));

    PlaceControls();
    KeepOutlinesVisible();

    setTabOrder(Text1, Text2);
    setTabOrder(Text2, cmdTrim);
    setTabOrder(cmdTrim, chkNewMode);
    setTabOrder(chkNewMode, chkURLEncode);
    Text1->setFocus();

    connect(cmdTrim, &QPushButton::clicked, this, &Form1::cmdTrim_Click);
}

// Every control keeps its design place, grown with the window's font; a
// change of the desktop's font grows them again.
void Form1::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        PlaceControls();
    }
    if (event->type() == QEvent::PaletteChange) {
        KeepOutlinesVisible();
    }
}

// The style outlines a box, a check box and a button in a shade darker than
// the window. Under a dark palette that shade is darker still than the dark
// window, and an unchecked box all but vanishes; there the controls take a
// window colour whose darker shade lies between the window and its text.
void Form1::KeepOutlinesVisible()
{
    const QColor window = palette().color(QPalette::Window);
    const QColor text = palette().color(QPalette::WindowText);
    QPalette outlined;
    if (window.lightness() < text.lightness()) {
        const auto between = [&](int a, int b) { return (a + b) / 2; };
        const QColor outline(between(window.red(), text.red()), between(window.green(), text.green()),
                             between(window.blue(), text.blue()));
        // The style darkens by a factor of 1.4; this lightens by as much.
        outlined.setColor(QPalette::Window, outline.lighter(140));
    }
    for (QWidget* control : {static_cast<QWidget*>(Text1), static_cast<QWidget*>(Text2),
                             static_cast<QWidget*>(cmdTrim), static_cast<QWidget*>(chkNewMode)}) {
        control->setPalette(outlined);
    }
}

void Form1::PlaceControls()
{
    const double scale = DesignScale(font());
    Text1->setGeometry(Scaled(kText1, scale));
    Text2->setGeometry(Scaled(kText2, scale));
    cmdTrim->setGeometry(Scaled(kTrim, scale));
    chkNewMode->setGeometry(Scaled(kNewMode, scale));
    chkURLEncode->setGeometry(Scaled(kUrlEncode, scale));
    lblStatus->setGeometry(Scaled(kStatus, scale));
    resize(Scaled(kClientSize.width(), scale), Scaled(kClientSize.height(), scale));
}

// A conversion that cannot get memory (a huge paste) changes neither box:
// what it would show is made in full before the lower box is touched.
void Form1::cmdTrim_Click()
try {
    const QString text = Text1->exactText();
    const std::u16string_view input(reinterpret_cast<const char16_t*>(text.utf16()),
                                    static_cast<std::size_t>(text.size()));
    // New Mode is read once per activation; only a full check counts.
    const morvane::Mode mode =
        chkNewMode->checkState() == Qt::Checked ? morvane::Mode::PathForm : morvane::Mode::TrimOnly;
    const auto explained = morvane::Explain(input, mode);
    if (!explained.result) {
        ShowNoResult(morvane::Describe(explained.result.error(), input));
        return;
    }
    ShowResult(*explained.result, explained.report, input);
} catch (const std::bad_alloc&) {
    ShowStatus({QString::fromLatin1(kOutOfMemory)});
}

// The summary of what was kept and dropped, then a sentence for each note.
void Form1::ShowResult(std::u16string_view text, const morvane::Report& report, std::u16string_view input)
{
    const QString shown = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
    QStringList sentences{QString::fromStdString(morvane::Summarize(report))};
    for (const morvane::Note& note : report.notes) {
        sentences << QString::fromStdU16String(morvane::Describe(note, input));
    }
    Text2->setPlainText(shown);
    ShowStatus(sentences, report.explaining > 0);
}

// An emptied box, so that an earlier result cannot pass for this one.
void Form1::ShowNoResult(const std::u16string& sentence)
{
    Text2->clear();
    ShowStatus({QString::fromStdU16String(sentence)});
}

// The line announces itself; the lower box's description carries the same
// sentences for whoever reaches the box later, and the What's This of
// either box shows them all, one to a line, to a keyboard user who cannot
// point at the line's tooltip.
void Form1::ShowStatus(const QStringList& sentences, bool noteLeads)
{
    lblStatus->Show(sentences, noteLeads);
    const QString base = QString::fromLatin1(kText2Description);
    Text2->setAccessibleDescription(lblStatus->wholeText() + u' ' + base);
    for (TextBox* box : {Text1, Text2}) {
        box->setWhatsThis(StatusLine::RichText(sentences));
    }
}
