#include "accessibility.h"

#include "form1.h"
#include "statusline.h"

#include <QAccessible>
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

// Qt asks the factories for an object's interface the first time anything
// asks for it (under each class name of its ancestry in turn, which the type
// makes needless), and keeps the answer.
QAccessibleInterface* Interface(const QString& /*className*/, QObject* object)
{
    if (auto* window = qobject_cast<Form1*>(object)) {
        return new ShownControls(window);
    }
    // Orca speaks an object whose role is notification when it starts to
    // show, wherever the focus is. Qt 6.4 has no call that announces a text,
    // and the name and description changes it sends carry the object instead
    // of the new text, so a screen reader cannot speak those.
    if (auto* line = qobject_cast<StatusLine*>(object)) {
        return new QAccessibleWidget(line, QAccessible::Notification);
    }
    return nullptr;
}

} // namespace

void InstallAccessibleInterfaces()
{
    QAccessible::installFactory(Interface);
}
