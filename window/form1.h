#pragma once

#include <morvane/conversion.h>

#include <QWidget>

#include <string_view>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The main window: an address goes into the upper box, and each activation
// of the button puts its converted form into the lower one.
class Form1 : public QWidget {
    Q_OBJECT

public:
    explicit Form1(QWidget* parent = nullptr);

private slots:
    void cmdTrim_Click();

private:
    void ShowResult(std::u16string_view text);
    void ShowNoResult(morvane::NoResult reason);

    QPlainTextEdit* Text1;
    QPlainTextEdit* Text2;
    QPushButton* cmdTrim;
    QCheckBox* chkNewMode;
    QCheckBox* chkURLEncode;
    QLabel* lblStatus;
};
