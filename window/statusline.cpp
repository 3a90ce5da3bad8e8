#include "statusline.h"

#include <QAccessible>
#include <QEvent>
#include <QStringList>

#include <algorithm>
#include <iterator>
#include <numeric>
#include <utility>
#include <vector>

namespace {

using morvane::InputNote;
using Need = StatusLine::Need;

// How much each kind of note matters. Text that is lost, and a paste of
// several addresses read as one, make the result wrong for what the user
// meant: they come before the summary, which only counts. The rest only
// describe what the input does.
constexpr std::pair<InputNote, Need> kNeeds[] = {
    {InputNote::SeveralLines, Need::Loss},
    {InputNote::LineBreaksAtEnd, Need::Remark},
    {InputNote::SpacesAtStart, Need::Remark},
    {InputNote::TabsAtStart, Need::Remark},
    {InputNote::SpacesAndTabsAtStart, Need::Remark},
    {InputNote::SpacesAtEnd, Need::Remark},
    {InputNote::TabsAtEnd, Need::Remark},
    {InputNote::SpacesAndTabsAtEnd, Need::Remark},
    {InputNote::QueryInFragment, Need::Remark},
    {InputNote::FirstCutShort, Need::Loss},
    {InputNote::QueryEndsEarly, Need::Loss},
    {InputNote::LostAfterEquals, Need::Loss},
    {InputNote::FragmentCarried, Need::Remark},
    {InputNote::FragmentKeepsEmpty, Need::Remark},
    {InputNote::FragmentDropped, Need::Loss},
    {InputNote::ValueEndsInEquals, Need::Loss},
    {InputNote::LowerCaseEscape, Need::Remark},
};
static_assert(std::size(kNeeds) == std::size(morvane::kEveryInputNote), "every kind of note has its need");

// The sentences after those shown. The boxes' What's This holds them all,
// for a user without a mouse.
QString More(qsizetype count)
{
    return count == 1 ? QStringLiteral("(+1 note: Shift+F1)")
                      : QStringLiteral("(+%1 notes: Shift+F1)").arg(count);
}

QString Joined(const QList<StatusLine::Sentence>& sentences)
{
    QStringList texts;
    for (const StatusLine::Sentence& sentence : sentences) {
        texts << sentence.text;
    }
    return texts.join(u' ');
}

} // namespace

StatusLine::Need StatusLine::NeedOf(InputNote kind, bool explainsCounts)
{
    const auto* const row = std::find_if(std::begin(kNeeds), std::end(kNeeds),
                                         [kind](const auto& each) { return each.first == kind; });
    const Need need = row == std::end(kNeeds) ? Need::Remark : row->second;
    return explainsCounts ? std::min(need, Need::Explanation) : need;
}

QString StatusLine::RichText(const QList<Sentence>& sentences)
{
    if (sentences.isEmpty()) {
        return {};
    }
    QStringList escaped;
    for (const Sentence& sentence : sentences) {
        escaped << sentence.text.toHtmlEscaped();
    }
    return QStringLiteral("<p style=\"white-space:pre\">") + escaped.join(QStringLiteral("<br>")) +
           QStringLiteral("</p>");
}

StatusLine::StatusLine(QWidget* parent) : QLabel(parent)
{
    // A sentence that quotes "&" or "<b>" from the address stays as written.
    setTextFormat(Qt::PlainText);
    setAccessibleName(QStringLiteral("Status"));
}

void StatusLine::Show(const QList<Sentence>& sentences)
{
    sentences_ = sentences;
    Refit();
    setToolTip(RichText(sentences));
    setAccessibleDescription(wholeText());
    if (!sentences.isEmpty()) {
        QAccessibleEvent shown(this, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
    }
}

QString StatusLine::wholeText() const
{
    return Joined(sentences_);
}

QString StatusLine::Fitted(const QList<Sentence>& sentences, const QFontMetrics& metrics, int width)
{
    if (QString all = Joined(sentences); metrics.horizontalAdvance(all) <= width) {
        return all;
    }
    // The sentences by need, in their own order within a need; the line
    // takes as many of them as fit, and shows those in their own order.
    std::vector<qsizetype> byNeed(static_cast<std::size_t>(sentences.size()));
    std::iota(byNeed.begin(), byNeed.end(), 0);
    std::stable_sort(byNeed.begin(), byNeed.end(),
                     [&](qsizetype a, qsizetype b) { return sentences[a].need < sentences[b].need; });
    for (auto shown = byNeed.size() - 1; shown > 0; --shown) {
        std::vector<qsizetype> taken(byNeed.begin(), byNeed.begin() + static_cast<std::ptrdiff_t>(shown));
        std::sort(taken.begin(), taken.end());
        QList<Sentence> chosen;
        for (const qsizetype index : taken) {
            chosen << sentences[index];
        }
        QString line = Joined(chosen) + u' ' + More(sentences.size() - static_cast<qsizetype>(shown));
        if (metrics.horizontalAdvance(line) <= width) {
            return line;
        }
    }
    // Not even the most needed one fits: it is cut short, the count kept.
    const Sentence& first = sentences[byNeed.front()];
    const QString more = sentences.size() > 1 ? u' ' + More(sentences.size() - 1) : QString();
    return metrics.elidedText(first.text, Qt::ElideRight, width - metrics.horizontalAdvance(more)) + more;
}

void StatusLine::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    Refit();
}

void StatusLine::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        Refit();
    }
}

void StatusLine::Refit()
{
    setText(Fitted(sentences_, fontMetrics(), contentsRect().width()));
}
