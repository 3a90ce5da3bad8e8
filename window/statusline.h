#pragma once

#include <QLabel>
#include <QStringList>

// The one-line status under the lower box. It shows its sentences exactly as
// written (no mnemonics, no markup), as many whole ones as fit, and tells
// how many more there are, and where a keyboard user reads them; the
// tooltip and the accessible description hold them all. Screen readers treat it as a notification, which they
// speak each time it is shown anew, wherever the focus is.
class StatusLine : public QLabel {
    Q_OBJECT

public:
    explicit StatusLine(QWidget* parent = nullptr);

    /// Shows the sentences and has them spoken: {"Dropped 1 empty argument; kept 2."}. With `noteLeads`,
    /// the second explains the first and shows with it or, if both do not fit, before it.
    void Show(const QStringList& sentences, bool noteLeads = false);
    /// Every sentence, joined by a space: "Dropped 1 empty argument; kept 2. Argument 3 loses ...".
    [[nodiscard]] QString wholeText() const;
    /// What fits of them at a width: {"A.", "B."}, narrow -> "A. (+1 note: Shift+F1)"; "B. (+1 note:
    /// Shift+F1)" when the note leads.
    [[nodiscard]] static QString Fitted(const QStringList& sentences, const QFontMetrics& metrics, int width,
                                        bool noteLeads = false);
    /// The sentences as rich text, each as written on a line of its own, for a tooltip or What's This.
    [[nodiscard]] static QString RichText(const QStringList& sentences);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Refit();

    QStringList sentences_;
    bool noteLeads_ = false;
};
