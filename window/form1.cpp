#include "form1.h"

#include "wrapbutton.h"
#include <morvane/conversion.h>

#include <QCheckBox>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <algorithm>
#include <string>

namespace {

// The window's fixed design, in pixels at 96 dots per inch.
constexpr QSize kClientSize(491, 362);
constexpr QRect kText1(16, 24, 457, 129);
constexpr QRect kText2(16, 208, 457, 129);
constexpr QRect kTrim(176, 168, 81, 33);
constexpr QRect kNewMode(336, 160, 81, 17);
constexpr QRect kUrlEncode(336, 184, 105, 17);
constexpr QRect kStatus(16, 340, 457, 20);

QPlainTextEdit* MakeBox(const char* name, const QRect& geometry, QWidget* parent)
{
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(geometry);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setTabChangesFocus(true);
    // Addresses hold no spaces. Looking for a word boundary in a line
    // without one takes time that grows with the square of its length (a
    // 1 MB paste took minutes), so lines wrap at the box's edge instead.
    box->setWordWrapMode(QTextOption::WrapAnywhere);
    return box;
}

// The box's text exactly as it holds it. toPlainText() would swap some
// characters (a no-break space becomes a space); the raw text keeps every
// one and marks each line break as a paragraph separator.
std::u16string BoxText(const QPlainTextEdit& box)
{
    std::u16string text = box.document()->toRawText().toStdU16String();
    std::replace(text.begin(), text.end(), u'\u2029', u'\n');
    return text;
}

} // namespace

Form1::Form1(QWidget* parent)
    : QWidget(parent),
      Text1(MakeBox("Text1", kText1, this)),
      Text2(MakeBox("Text2", kText2, this)),
      cmdTrim(new WrapButton(QStringLiteral("&Trim URL Arguments"), this)),
      chkNewMode(new QCheckBox(QStringLiteral("&New Mode"), this)),
      chkURLEncode(new QCheckBox(QStringLiteral("&Encode Brackets"), this)),
      lblStatus(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Morvane"));
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/16.png"), QSize(16, 16));
    icon.addFile(QStringLiteral(":/icons/32.png"), QSize(32, 32));
    setWindowIcon(icon);
    resize(kClientSize);

    cmdTrim->setObjectName(QStringLiteral("cmdTrim"));
    cmdTrim->setGeometry(kTrim);
    // Enter in a box starts a new line; it never presses the button.
    cmdTrim->setAutoDefault(false);
    cmdTrim->setDefault(false);

    // At the design width "New Mode" fits beside its box only with a narrower
    // gap than the style's default.
    setStyleSheet(QStringLiteral("QCheckBox { spacing: 3px; }"));
    chkNewMode->setObjectName(QStringLiteral("chkNewMode"));
    chkNewMode->setGeometry(kNewMode);
    chkNewMode->setChecked(true);

    // Kept as designed: checked, hidden, and read by nothing.
    chkURLEncode->setObjectName(QStringLiteral("chkURLEncode"));
    chkURLEncode->setGeometry(kUrlEncode);
    chkURLEncode->setChecked(true);
    chkURLEncode->hide();

    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setGeometry(kStatus);

    setTabOrder(Text1, Text2);
    setTabOrder(Text2, cmdTrim);
    setTabOrder(cmdTrim, chkNewMode);
    setTabOrder(chkNewMode, chkURLEncode);
    Text1->setFocus();

    connect(cmdTrim, &QPushButton::clicked, this, &Form1::cmdTrim_Click);
}

void Form1::cmdTrim_Click()
{
    // Only a full check is New Mode.
    const auto mode =
        chkNewMode->checkState() == Qt::Checked ? morvane::Mode::PathForm : morvane::Mode::TrimOnly;
    const auto result = morvane::ConvertConsuming(BoxText(*Text1), mode);
    if (!result) {
        ShowNoResult(result.reason());
        return;
    }
    ShowResult(result.value());
}

void Form1::ShowResult(std::u16string_view text)
{
    Text2->setPlainText(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
    lblStatus->clear();
}

// An emptied box, so that an earlier result cannot pass for this one.
void Form1::ShowNoResult(morvane::NoResult reason)
{
    const std::string_view why = morvane::Describe(reason);
    Text2->clear();
    lblStatus->setText(QString::fromUtf8(why.data(), static_cast<qsizetype>(why.size())));
}
