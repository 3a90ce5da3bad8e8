// The window as assistive technology sees it.

#include "window_support.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <utility>

namespace {

bool WasRaised(QObject* object, QAccessible::Event type)
{
    return std::find(Raised().begin(), Raised().end(), std::pair(object, type)) != Raised().end();
}

} // namespace

class AccessibilityTest : public WindowFixture {
    Q_OBJECT

private slots:
    // What a screen reader is offered: each shown control with its role, a
    // name and a description; the hidden option not at all.
    void accessibleControls()
    {
        QAccessibleInterface* top = QAccessible::queryAccessibleInterface(window);
        QVERIFY(top);
        struct Expected {
            QObject* control;
            QAccessible::Role role;
            QString name;
        };
        const Expected shown[] = {
            {c.text1, QAccessible::EditableText, "Address to convert"},
            {c.text2, QAccessible::EditableText, "Converted address"},
            {c.trim, QAccessible::Button, "Trim URL Arguments"},
            {c.newMode, QAccessible::CheckBox, "New Mode"},
            {c.status, QAccessible::Notification, "Status"},
        };
        std::map<QObject*, QAccessibleInterface*> offered;
        for (int i = 0; i < top->childCount(); ++i) {
            QAccessibleInterface* child = top->child(i);
            if (!child->state().invisible) {
                offered[child->object()] = child;
            }
        }
        QVERIFY(!offered.count(c.urlEncode));
        QCOMPARE(offered.size(), std::size(shown));
        for (const Expected& e : shown) {
            QAccessibleInterface* iface = offered[e.control];
            QVERIFY2(iface, qPrintable(e.name));
            QCOMPARE(iface->role(), e.role);
            QCOMPARE(iface->text(QAccessible::Name), e.name);
            QVERIFY2(!iface->text(QAccessible::Description).isEmpty() || e.control == c.status,
                     qPrintable(e.name));
        }
        // Nothing labels the lower box: a label would lend it its name.
        QVERIFY(offered[c.text2]->relations(QAccessible::Label).isEmpty());
        QVERIFY(!c.status->buddy());
    }

    // The hidden option is no child of the window for a screen reader: every
    // control the window offers is one it shows, and each finds its place.
    void hiddenOptionNotOffered()
    {
        QAccessibleInterface* top = QAccessible::queryAccessibleInterface(window);
        std::set<QObject*> offered;
        for (int i = 0; i < top->childCount(); ++i) {
            QAccessibleInterface* child = top->child(i);
            QVERIFY(child);
            offered.insert(child->object());
            QCOMPARE(top->indexOfChild(child), i);
        }
        const std::set<QObject*> shown = {c.text1, c.text2, c.trim, c.newMode, c.status};
        QVERIFY2(!offered.count(c.urlEncode), "the hidden option is offered");
        QVERIFY(offered == shown);
        QCOMPARE(top->indexOfChild(QAccessible::queryAccessibleInterface(c.urlEncode)), -1);
        QVERIFY(!top->child(top->childCount()));
    }

    // Each activation shows the status line anew to assistive technology,
    // which speaks a notification as it is shown: the same sentence twice is
    // announced twice. The line's description holds all of it, and the lower
    // box's description begins with it.
    void statusAnnounced()
    {
        const QString nothing = "Every argument has an empty value, so none is left.";
        const std::pair<const char*, QString> rows[] = {
            {"page?a=", nothing},
            {"page?a=", nothing},
            {"login?next=/cart?id=5&ref=", "Dropped 1 empty argument; kept 1. Argument 1 loses " +
                                               Quoted("?id=5") + " behind a second \"?\"."},
        };
        for (const auto& [input, whole] : rows) {
            Raised().clear();
            c.text1->setPlainText(input);
            c.trim->click();
            QVERIFY2(WasRaised(c.status, QAccessible::ObjectShow), input);
            QCOMPARE(QAccessible::queryAccessibleInterface(c.status)->text(QAccessible::Description), whole);
            QVERIFY2(QAccessible::queryAccessibleInterface(c.text2)
                         ->text(QAccessible::Description)
                         .startsWith(whole + u' '),
                     input);
        }
    }
};

namespace {
[[maybe_unused]] const bool added = AddSuite<AccessibilityTest>();
} // namespace

#include "window_accessibility_test.moc"
