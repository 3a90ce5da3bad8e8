#pragma once

#include "statusline.h"

#include <morvane/conversion.h>

#include <QWidget>

#include <string>
#include <string_view>

class QCheckBox;
class QPushButton;
class TextBox;

// The main window: an address goes into the upper box, and each activation
// of the button puts its converted form into the lower one.
class Form1 : public QWidget {
    Q_OBJECT

public:
    explicit Form1(QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void cmdTrim_Click();

private:
    void PlaceControls();
    void LayOut();
    void KeepOutlinesVisible();
    void ShowResult(std::u16string_view text, const morvane::Report& report, std::u16string_view input);
    void ShowNoResult(const morvane::Failure& failure, const morvane::Report& report,
                      std::u16string_view input);
    void ShowStatus(const QList<StatusLine::Sentence>& sentences);

    TextBox* Text1;
    TextBox* Text2;
    QPushButton* cmdTrim;
    QCheckBox* chkNewMode;
    QCheckBox* chkURLEncode;
    StatusLine* lblStatus;
    // The design's growth for the window's font, and its size then; invalid
    // until the controls are first placed.
    double scale_ = 1;
    QSize design_;
};
