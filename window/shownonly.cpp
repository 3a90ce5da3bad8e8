#include "shownonly.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace {

// The window as screen readers see it. A hidden control can take neither the
// focus nor a click, so listing it would offer the user a control that does
// nothing.
class ShownControls : public QAccessibleWidget {
public:
    explicit ShownControls(QWidget* window) : QAccessibleWidget(window) {}

    [[nodiscard]] int childCount() const override { return static_cast<int>(Shown().size()); }

    [[nodiscard]] QAccessibleInterface* child(int index) const override
    {
        const QList<QAccessibleInterface*> shown = Shown();
        return index >= 0 && index < shown.size() ? shown.at(index) : nullptr;
    }

    [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override
    {
        return static_cast<int>(Shown().indexOf(const_cast<QAccessibleInterface*>(child)));
    }

private:
    // The children the base class offers (it already leaves out menus and
    // other windows), less those explicitly hidden.
    [[nodiscard]] QList<QAccessibleInterface*> Shown() const
    {
        QList<QAccessibleInterface*> shown;
        for (int i = 0; i < QAccessibleWidget::childCount(); ++i) {
            QAccessibleInterface* control = QAccessibleWidget::child(i);
            const auto* widget = control ? qobject_cast<const QWidget*>(control->object()) : nullptr;
            if (widget && widget->isVisibleTo(this->widget())) {
                shown << control;
            }
        }
        return shown;
    }
};

QAccessibleInterface* Factory(const QString& key, QObject* object)
{
    if (key == QLatin1String("Form1") && object->isWidgetType()) {
        return new ShownControls(static_cast<QWidget*>(object));
    }
    return nullptr;
}

} // namespace

void OfferOnlyShownControls()
{
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}
