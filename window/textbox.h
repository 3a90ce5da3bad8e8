#pragma once

#include <QPlainTextEdit>

// A plain text box that gives out exactly the characters it holds: through
// the clipboard, the selection clipboard and a drag alike.
class TextBox : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit TextBox(QWidget* parent = nullptr);

    /// The whole text, every character as held, line breaks as "\n": "p?a=x\u00a0y".
    [[nodiscard]] QString exactText() const;

protected:
    [[nodiscard]] QMimeData* createMimeDataFromSelection() const override;
};
