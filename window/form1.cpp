#include "form1.h"

#include "design.h"
#include "outlinedpalette.h"
#include "statusline.h"
#include "textbox.h"
#include "wrapbutton.h"
#include <morvane/conversion.h>

#include <QCheckBox>
#include <QEvent>
#include <QIcon>

#include <new>
#include <string>

namespace {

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

// The summary, or the reason for no result, then a sentence for each note,
// each with what it matters to the user.
QList<StatusLine::Sentence> WithNotes(const QString& summary, const morvane::Report& report,
                                      std::u16string_view input)
{
    QList<StatusLine::Sentence> sentences{{summary, StatusLine::Need::Summary}};
    for (const morvane::Note& note : report.notes) {
        sentences.append({QString::fromStdU16String(morvane::Describe(note, input)),
                          StatusLine::NeedOf(note.kind, note.explainsCounts)});
    }
    return sentences;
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

// A change of the desktop's font grows the design again, and with it the
// smallest the window can be.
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

void Form1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayOut();
}

// The controls the style outlines: under a dark palette their outlines would
// all but vanish.
void Form1::KeepOutlinesVisible()
{
    const QPalette outlined = OutlinedPalette(palette());
    for (QWidget* control : {static_cast<QWidget*>(Text1), static_cast<QWidget*>(Text2),
                             static_cast<QWidget*>(cmdTrim), static_cast<QWidget*>(chkNewMode)}) {
        control->setPalette(outlined);
    }
}

// The design, grown with the window's font, is the window's least size. A
// window at the design size of its former font takes that of the new one; a
// larger one keeps its size, as far as the new design allows.
void Form1::PlaceControls()
{
    const bool atDesign = !design_.isValid() || size() == design_;
    scale_ = DesignScale(font(), cmdTrim->text());
    design_ = Scaled(kClientSize, scale_);
    setMinimumSize(design_);
    resize(atDesign ? design_ : size().expandedTo(design_));
    LayOut();
}

void Form1::LayOut()
{
    const Places places = PlacesIn(size(), scale_);
    Text1->setGeometry(places.text1);
    Text2->setGeometry(places.text2);
    cmdTrim->setGeometry(places.trim);
    chkNewMode->setGeometry(places.newMode);
    chkURLEncode->setGeometry(places.urlEncode);
    lblStatus->setGeometry(places.status);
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
        ShowNoResult(explained.result.error(), explained.report, input);
        return;
    }
    ShowResult(*explained.result, explained.report, input);
} catch (const std::bad_alloc&) {
    ShowStatus({{QString::fromLatin1(kOutOfMemory)}});
}

// The summary of what was kept and dropped, then a sentence for each note.
void Form1::ShowResult(std::u16string_view text, const morvane::Report& report, std::u16string_view input)
{
    const QString shown = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
    Text2->setPlainText(shown);
    ShowStatus(WithNotes(QString::fromStdU16String(morvane::Summarize<char16_t>(report)), report, input));
}

// An emptied box, so that an earlier result cannot pass for this one; the notes tell why every argument
// was dropped.
void Form1::ShowNoResult(const morvane::Failure& failure, const morvane::Report& report,
                         std::u16string_view input)
{
    Text2->clear();
    ShowStatus(WithNotes(QString::fromStdU16String(morvane::Describe(failure, input)), report, input));
}

// The line announces itself; the lower box's description carries the same
// sentences for whoever reaches the box later, and the What's This of
// either box shows them all, one to a line, to a keyboard user who cannot
// point at the line's tooltip.
void Form1::ShowStatus(const QList<StatusLine::Sentence>& sentences)
{
    lblStatus->Show(sentences);
    const QString base = QString::fromLatin1(kText2Description);
    Text2->setAccessibleDescription(lblStatus->wholeText() + u' ' + base);
    for (TextBox* box : {Text1, Text2}) {
        box->setWhatsThis(StatusLine::RichText(sentences));
    }
}
