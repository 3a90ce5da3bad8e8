#include "window_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <qpa/qwindowsysteminterface.h>

namespace {

void Record(QAccessibleEvent* event)
{
    Raised().emplace_back(event->object(), event->type());
}

// Shows the window and waits until it has the keyboard. Headless Weston has
// no seat, so nothing there gives a window the focus: the test hands it over
// in-process, as a seat's keyboard would.
bool ShowActive(QWidget* window)
{
    window->show();
    if (QGuiApplicationPrivate::platformIntegration()->hasCapability(
            QPlatformIntegration::WindowActivation)) {
        return QTest::qWaitForWindowActive(window);
    }
    if (!QTest::qWaitForWindowExposed(window)) {
        return false;
    }
    QWindowSystemInterface::handleWindowActivated<QWindowSystemInterface::SynchronousDelivery>(
        window->windowHandle(), Qt::ActiveWindowFocusReason);
    return QApplication::activeWindow() == window;
}

} // namespace

Controls Find(Form1& window)
{
    return {window.findChild<QPlainTextEdit*>("Text1"),   window.findChild<QPlainTextEdit*>("Text2"),
            window.findChild<QPushButton*>("cmdTrim"),    window.findChild<QCheckBox*>("chkNewMode"),
            window.findChild<QCheckBox*>("chkURLEncode"), window.findChild<QLabel*>("lblStatus")};
}

QString Held(const QPlainTextEdit* box)
{
    return box->document()->toRawText().replace(QChar::ParagraphSeparator, u'\n');
}

QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString Quoted(const QString& text)
{
    return QStringLiteral(u"\"\u2068") + text + QStringLiteral(u"\u2069\"");
}

// The object and the kind are all that the tests ask about, and keeping no
// copy of an event's text keeps a 10 MB paste cheap.
std::vector<std::pair<QObject*, QAccessible::Event>>& Raised()
{
    static std::vector<std::pair<QObject*, QAccessible::Event>> raised;
    return raised;
}

// Qt raises accessibility events only once an assistive tool has asked
// for them; this stands in for one.
void WindowFixture::initTestCase()
{
    QAccessible::installUpdateHandler(Record);
    QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
    QVERIFY(QAccessible::isActive());
}

void WindowFixture::init()
{
    Raised().clear();
    window = new Form1;
    QVERIFY(ShowActive(window));
    c = Find(*window);
    QVERIFY(c.text1 && c.text2 && c.trim && c.newMode && c.urlEncode && c.status);
}

void WindowFixture::cleanup()
{
    delete window;
}

std::vector<detail::Suite>& detail::Suites()
{
    static std::vector<Suite> suites;
    return suites;
}
