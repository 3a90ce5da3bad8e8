#pragma once

#include <morvane/conversion.h>

#include <QLabel>
#include <QList>
#include <QString>

// The one-line status under the lower box. It shows its sentences exactly as
// written (no mnemonics, no markup): all of them when they fit, or else the
// ones the user most needs, and how many more there are, and where a
// keyboard user reads them; the tooltip and the accessible description hold
// them all. Screen readers treat it as a notification, which they speak each
// time it is shown anew, wherever the focus is.
class StatusLine : public QLabel {
    Q_OBJECT

public:
    /// How much a sentence matters, most first: a line too narrow for all of its sentences shows them in
    /// this order, as many as fit.
    enum class Need {
        Loss,        // text the result loses, or lines run together into one address
        Explanation, // why the summary's counts differ from what the input seems to hold
        Summary,     // what was kept and dropped, or why there is no result
        Remark,      // anything else the input does that may surprise
    };
    struct Sentence {
        QString text;
        Need need = Need::Summary;
        bool operator==(const Sentence&) const = default;
    };

    explicit StatusLine(QWidget* parent = nullptr);

    /// How much a note matters: FirstCutShort -> Loss; SpacesAtEnd -> Remark, or Explanation when it
    /// `explainsCounts`.
    [[nodiscard]] static Need NeedOf(morvane::InputNote kind, bool explainsCounts);
    /// Shows the sentences, in their order, and has them spoken: {{"Dropped 1 empty argument; kept 2."}}.
    void Show(const QList<Sentence>& sentences);
    /// Every sentence, joined by a space: "Dropped 1 empty argument; kept 2. Argument 3 loses ...".
    [[nodiscard]] QString wholeText() const;
    /// What is shown of them at a width: all, or the most needed that fit, in their order, and the count of
    /// the others: {{"A.", Summary}, {"B.", Loss}}, narrow -> "B. (+1 note: Shift+F1)".
    [[nodiscard]] static QString Fitted(const QList<Sentence>& sentences, const QFontMetrics& metrics,
                                        int width);
    /// The sentences as rich text, each as written on a line of its own, for a tooltip or What's This.
    [[nodiscard]] static QString RichText(const QList<Sentence>& sentences);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Refit();

    QList<Sentence> sentences_;
};
