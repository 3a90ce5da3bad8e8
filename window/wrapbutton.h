#pragma once

#include <QPushButton>

// A push button whose caption wraps onto further lines when it does not fit
// on one, keeping its mnemonic underlined.
class WrapButton : public QPushButton {
    Q_OBJECT

public:
    explicit WrapButton(const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
