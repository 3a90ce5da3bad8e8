#pragma once

// What the window's test suites share: the controls of a window, what a box
// holds, quotes as sentences give them, the accessibility events raised,
// and a fresh window, shown with the keyboard, for each test.

#include "form1.h"

#include <QAccessible>
#include <QObject>
#include <QStringList>
#include <QtTest>

#include <string_view>
#include <utility>
#include <vector>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

struct Controls {
    QPlainTextEdit* text1;
    QPlainTextEdit* text2;
    QPushButton* trim;
    QCheckBox* newMode;
    QCheckBox* urlEncode;
    QLabel* status;
};

/// The controls of a window, found by name: Form1 -> its two boxes, the button, both options, the line.
[[nodiscard]] Controls Find(Form1& window);
/// What a box holds, every character as it is, with line breaks as "\n": "p?a=1\u2029q" -> "p?a=1\nq".
[[nodiscard]] QString Held(const QPlainTextEdit* box);
/// UTF-8 as a QString: "café" -> u"café".
[[nodiscard]] QString FromUtf8(std::string_view text);
/// A quote as the window's sentences give it, isolated so that it cannot reorder the words around it:
/// "?id=5" -> "\"\u2068?id=5\u2069\"".
[[nodiscard]] QString Quoted(const QString& text);
/// The accessibility events raised since a test began, as (object, kind): a click -> (line, ObjectShow).
[[nodiscard]] std::vector<std::pair<QObject*, QAccessible::Event>>& Raised();

// The fixture of every suite: before each test a new window, shown and
// holding the keyboard, whose controls `c` names.
class WindowFixture : public QObject {
    Q_OBJECT

protected:
    Form1* window = nullptr;
    Controls c{};

private slots:
    void initTestCase();
    void init();
    void cleanup();
};

namespace detail {
struct Suite {
    const char* name;
    int (*run)(int argc, char** argv);
};
[[nodiscard]] std::vector<Suite>& Suites();
} // namespace detail

/// Adds a suite to those the window's test program runs, which runs them in order of name:
/// `const bool added = AddSuite<FormTest>();` -> FormTest runs.
template <class Test>
bool AddSuite()
{
    detail::Suites().push_back({Test::staticMetaObject.className(), [](int argc, char** argv) {
                                    Test test;
                                    return QTest::qExec(&test, argc, argv);
                                }});
    return true;
}
