#include "accessibility.h"
#include "form1.h"
#include "qttranslations.h"
#include "statusline.h"
#include "textbox.h"

#include <morvane/conversion.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDrag>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleOptionButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QToolTip>
#include <QtTest>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <qpa/qwindowsysteminterface.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace {

struct Controls {
    QPlainTextEdit* text1;
    QPlainTextEdit* text2;
    QPushButton* trim;
    QCheckBox* newMode;
    QCheckBox* urlEncode;
    QLabel* status;
};

Controls Find(Form1& window)
{
    return {window.findChild<QPlainTextEdit*>("Text1"),   window.findChild<QPlainTextEdit*>("Text2"),
            window.findChild<QPushButton*>("cmdTrim"),    window.findChild<QCheckBox*>("chkNewMode"),
            window.findChild<QCheckBox*>("chkURLEncode"), window.findChild<QLabel*>("lblStatus")};
}

// What a box holds, every character as it is, with line breaks as "\n".
QString Held(const QPlainTextEdit* box)
{
    return box->document()->toRawText().replace(QChar::ParagraphSeparator, u'\n');
}

QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The sentences the status line holds after a conversion of what the upper
// box holds: the reason for no result, or the summary and each note.
QStringList StatusFor(const QPlainTextEdit* box, bool newMode)
{
    const std::u16string input = Held(box).toStdU16String();
    const auto mode = newMode ? morvane::Mode::PathForm : morvane::Mode::TrimOnly;
    const auto explained = morvane::Explain(input, mode);
    if (!explained.result) {
        return {QString::fromStdU16String(morvane::Describe(explained.result.error(), input))};
    }
    const morvane::Report& report = explained.report;
    QStringList sentences{QString::fromStdString(morvane::Summarize(report))};
    for (const morvane::Note& note : report.notes) {
        sentences << QString::fromStdU16String(morvane::Describe(note, input));
    }
    return sentences;
}

// Inputs that give each reason for no result, in the mode that reaches it.
struct NoResultCase {
    const char* name;
    const char* input;
    bool newMode;
    morvane::NoResult reason;
};
constexpr NoResultCase kNoResultCases[] = {
    // Stage 1, in either mode.
    {"1-empty-newMode", "", true, morvane::NoResult::EmptyInput},
    {"1-empty-trimOnly", "", false, morvane::NoResult::EmptyInput},
    {"1-noQuestionMark", "page", true, morvane::NoResult::NoQuestionMark},
    {"1-ampersandBeforeQuestionMark", "page&a=1?b=2", false, morvane::NoResult::NoQuestionMark},
    {"1-nothingSurvives-trimOnly", "page?a=&b=", false, morvane::NoResult::NothingSurvives},
    {"1-nothingSurvives-newMode", "page?a=", true, morvane::NoResult::NothingSurvives},
    // Stage 2, New Mode only.
    {"2-flag", "page?a=1&flag", true, morvane::NoResult::ArgumentWithoutEquals},
    {"2-doubleAmpersand", "page?a=1&&b=2", true, morvane::NoResult::EmptyArgument},
    {"2-emptyFirstPair", "page?&a=1", true, morvane::NoResult::EmptyArgument},
};

// The accessibility events raised, as (object, kind) pairs: the object and
// the kind are all that the tests ask about, and keeping no copy of an
// event's text keeps a 10 MB paste cheap.
std::vector<std::pair<QObject*, QAccessible::Event>>& Raised()
{
    static std::vector<std::pair<QObject*, QAccessible::Event>> raised;
    return raised;
}

void Record(QAccessibleEvent* event)
{
    Raised().emplace_back(event->object(), event->type());
}

bool WasRaised(QObject* object, QAccessible::Event type)
{
    return std::find(Raised().begin(), Raised().end(), std::pair(object, type)) != Raised().end();
}

// The design's pixel rectangles, for comparing a grown window with them.
struct DesignPlace {
    const char* name;
    QRect pixels;
};
constexpr DesignPlace kDesign[] = {
    {"Text1", {16, 24, 457, 129}},         {"Text2", {16, 208, 457, 129}},
    {"cmdTrim", {176, 168, 81, 33}},       {"chkNewMode", {336, 160, 81, 17}},
    {"chkURLEncode", {336, 184, 105, 17}},
};

// Every sentence the status line may show.
QStringList StatusSentences()
{
    QStringList sentences;
    for (const auto reason : morvane::kEveryNoResult) {
        sentences << FromUtf8(morvane::Describe(reason));
    }
    // One input for each note, with a typical short argument.
    for (const char16_t* input :
         {u"p?a=1\nq\nr", u"p?a=1\n\n", u"  p?a=1", u"\t\tp?a=1", u" \tp?a=1", u"p?a=1  ", u"p?a=1\t\t",
          u"p?a=1 \t", u"p#/search?q=x&page=", u"login?next=/cart?id=5&ref=", u"p?a=1&b=2?c=3&d=4",
          u"p?a=1&c=x=y", u"p?a=x=y&c=1=2&d=3=4", u"p?a=1&b=2#top", u"p?a=1&b=#top", u"p?a=1&b=2#x="}) {
        for (const morvane::Note& note : morvane::Explain(input, morvane::Mode::PathForm).report.notes) {
            sentences << QString::fromStdU16String(morvane::Describe(note, input));
        }
    }
    return sentences;
}

// The text a drag out of the box carries: press on the selection, move past
// the drag distance, read the drag's data from inside its loop, cancel it.
QString DraggedText(QPlainTextEdit* box)
{
    QWidget* viewport = box->viewport();
    QTextCursor cursor = box->textCursor();
    cursor.setPosition(1);
    const QPoint on = box->cursorRect(cursor).center();
    QString dragged = QStringLiteral("<no drag started>");
    QTimer::singleShot(0, viewport, [&] {
        if (const auto* drag = viewport->findChild<QDrag*>()) {
            dragged = drag->mimeData()->text();
        }
        QTest::keyClick(viewport, Qt::Key_Escape);
    });
    QTest::mousePress(viewport, Qt::LeftButton, {}, on);
    QTest::mouseMove(viewport, on + QPoint(3 * QApplication::startDragDistance(), 0));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, on);
    QCoreApplication::processEvents();
    return dragged;
}

// The text a way out of the box gives for its whole content.
QString TakenOut(QPlainTextEdit* box, const QString& way)
{
    QGuiApplication::clipboard()->clear();
    box->setFocus();
    box->selectAll();
    if (way == "copy") {
        QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    } else if (way == "cut") {
        QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
    } else if (way == "menu") {
        const std::unique_ptr<QMenu> menu(box->createStandardContextMenu());
        auto* copy = menu->findChild<QAction*>("edit-copy");
        if (!copy) {
            return QStringLiteral("<no copy in the menu>");
        }
        copy->trigger();
    } else if (way == "drag") {
        return DraggedText(box);
    }
    return QGuiApplication::clipboard()->text();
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

// A Wayland display without a seat (headless Weston) has no clipboard and
// no drag and drop: those belong to a seat there.
bool SeatLess()
{
    static const bool seatLess = QGuiApplication::platformName().startsWith("wayland") && [] {
        QGuiApplication::clipboard()->setText("probe");
        return QGuiApplication::clipboard()->text() != "probe";
    }();
    return seatLess;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
constexpr bool kAddressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool kAddressSanitizer = false;
#endif

// The address space the process has mapped, in bytes; read without
// allocating, as it is read under a memory limit.
std::size_t MappedBytes()
{
    std::array<char, 128> statm{};
    const int file = open("/proc/self/statm", O_RDONLY);
    if (file == -1) {
        return 0;
    }
    const ssize_t read = ::read(file, statm.data(), statm.size() - 1);
    close(file);
    if (read <= 0) {
        return 0;
    }
    return std::strtoull(statm.data(), nullptr, 10) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// One allocation of `bytes`, or null; made through a volatile so that it
// cannot be left out.
void* Allocate(std::size_t bytes)
{
    void* volatile allocated = std::malloc(bytes);
    return allocated;
}

// While it lives, the process can map only `room` bytes beyond what it has
// mapped now, and the allocator keeps no free piece of `piece` bytes or more
// from before (it would hand one out within the limit): a piece past the room
// cannot be had, as on a machine out of memory.
class MemoryLimit {
public:
    MemoryLimit(std::size_t room, std::size_t piece)
    {
        if (getrlimit(RLIMIT_AS, &saved_) != 0) {
            return;
        }
        held_.reserve(4096);
        malloc_trim(0);
        rlimit limit = saved_;
        limit.rlim_cur = MappedBytes();
        if (limit.rlim_cur == 0 || limit.rlim_cur > saved_.rlim_max || setrlimit(RLIMIT_AS, &limit) != 0) {
            return;
        }
        set_ = true;
        // Nothing more can be mapped, so each piece had comes from what the
        // allocator keeps; it is held until the limit ends.
        while (held_.size() < held_.capacity()) {
            void* const block = Allocate(piece);
            if (block == nullptr) {
                break;
            }
            held_.push_back(block);
        }
        limit.rlim_cur = std::min<rlim_t>(MappedBytes() + room, saved_.rlim_max);
        setrlimit(RLIMIT_AS, &limit);
    }
    ~MemoryLimit()
    {
        if (set_) {
            setrlimit(RLIMIT_AS, &saved_);
        }
        for (void* block : held_) {
            std::free(block);
        }
    }
    MemoryLimit(const MemoryLimit&) = delete;
    MemoryLimit& operator=(const MemoryLimit&) = delete;

    [[nodiscard]] bool set() const { return set_; }

private:
    rlimit saved_{};
    bool set_ = false;
    std::vector<void*> held_;
};

// How many blocks of `bytes` can be allocated at once, up to `most`.
int Allocatable(std::size_t bytes, int most)
{
    std::vector<void*> blocks;
    while (static_cast<int>(blocks.size()) < most) {
        void* const block = Allocate(bytes);
        if (block == nullptr) {
            break;
        }
        blocks.push_back(block);
    }
    for (void* block : blocks) {
        std::free(block);
    }
    return static_cast<int>(blocks.size());
}

} // namespace

class WindowTest : public QObject {
    Q_OBJECT

private:
    Form1* window = nullptr;
    Controls c{};

private slots:
    // Qt raises accessibility events only once an assistive tool has asked
    // for them; this stands in for one.
    void initTestCase()
    {
        InstallAccessibleInterfaces();
        QAccessible::installUpdateHandler(Record);
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
        QVERIFY(QAccessible::isActive());
    }

    void init()
    {
        Raised().clear();
        window = new Form1;
        QVERIFY(ShowActive(window));
        c = Find(*window);
        QVERIFY(c.text1 && c.text2 && c.trim && c.newMode && c.urlEncode && c.status);
    }
    void cleanup() { delete window; }

    void design()
    {
        QCOMPARE(window->windowTitle(), QString("Morvane"));
        QCOMPARE(window->size(), QSize(491, 362));
        QVERIFY(!window->windowIcon().isNull());
        QCOMPARE(c.text1->geometry(), QRect(16, 24, 457, 129));
        QCOMPARE(c.text2->geometry(), QRect(16, 208, 457, 129));
        QCOMPARE(c.trim->geometry(), QRect(176, 168, 81, 33));
        QCOMPARE(c.newMode->geometry(), QRect(336, 160, 81, 17));
        QCOMPARE(c.urlEncode->geometry(), QRect(336, 184, 105, 17));
        QCOMPARE(c.trim->text(), QString("&Trim URL Arguments"));
        QCOMPARE(c.newMode->text(), QString("&New Mode"));
        QCOMPARE(c.urlEncode->text(), QString("&Encode Brackets"));
        for (const QPlainTextEdit* box : {c.text1, c.text2}) {
            QVERIFY(box->toPlainText().isEmpty());
            QVERIFY(!box->isReadOnly());
            QCOMPARE(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
            QCOMPARE(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        }
        QVERIFY(c.newMode->isChecked());
        QVERIFY(c.urlEncode->isChecked());
        QVERIFY(c.urlEncode->isHidden());
        QVERIFY(!c.trim->isDefault());
        QVERIFY(c.status->text().isEmpty());
    }

    // The 16 px icon is drawn on the pixel grid, not reduced from a larger
    // picture: a handful of colours, where a reduction blurs every edge
    // into shades between them. Both sizes are opaque.
    void iconOnThePixelGrid()
    {
        for (const int size : {16, 32}) {
            const QImage icon = window->windowIcon()
                                    .pixmap(QSize(size, size), 1.0)
                                    .toImage()
                                    .convertToFormat(QImage::Format_ARGB32);
            QCOMPARE(icon.size(), QSize(size, size));
            std::set<QRgb> colours;
            for (int y = 0; y < size; ++y) {
                for (int x = 0; x < size; ++x) {
                    QCOMPARE(qAlpha(icon.pixel(x, y)), 255);
                    colours.insert(icon.pixel(x, y));
                }
            }
            if (size == 16) {
                QVERIFY2(colours.size() <= 6, qPrintable(QString("%1 colours in 16 px").arg(colours.size())));
            }
        }
    }

    void tabOrderAndFocus()
    {
        QCOMPARE(QApplication::focusWidget(), c.text1);
        // The hidden option takes no focus, so Tab comes round to Text1.
        const QWidget* expected[] = {c.text2, c.trim, c.newMode, c.text1};
        for (const QWidget* next : expected) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        QVERIFY(c.text1->toPlainText().isEmpty()); // Tab typed no tab
        QCOMPARE(c.newMode->nextInFocusChain(), c.urlEncode);
    }

    // In either box, Return and the keypad's Enter start a new line there.
    void enterStartsNewLine()
    {
        QSignalSpy clicks(c.trim, &QPushButton::clicked);
        for (QPlainTextEdit* box : {c.text1, c.text2}) {
            box->setFocus();
            QTest::keyClicks(box, "p?a=1");
            QTest::keyClick(box, Qt::Key_Return);
            QTest::keyClicks(box, "q");
            QTest::keyClick(box, Qt::Key_Enter);
            QCOMPARE(Held(box), QString("p?a=1\nq\n"));
        }
        QTest::qWait(150);
        QCOMPARE(clicks.count(), 0);
    }

    void activation_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("newMode");
        QTest::addColumn<QString>("expected");
        const QString path = "page//a/1";
        const QString trimmed = "page?a=1";
        // Enter and Return press the focused button as Space does.
        for (const char* how : {"click", "alt+t", "space", "return", "enter"}) {
            QTest::addRow("%s-newMode", how) << how << true << path;
            QTest::addRow("%s-trimOnly", how) << how << false << trimmed;
        }
    }

    void activation()
    {
        QFETCH(QString, how);
        QFETCH(bool, newMode);
        QFETCH(QString, expected);
        c.text1->setPlainText("page?a=1&b=");
        c.newMode->setChecked(newMode);
        if (how == "click") {
            QTest::mouseClick(c.trim, Qt::LeftButton);
        } else if (how == "alt+t") {
            QTest::keyClick(window, Qt::Key_T, Qt::AltModifier);
        } else {
            const std::map<QString, Qt::Key> keys = {
                {"space", Qt::Key_Space}, {"return", Qt::Key_Return}, {"enter", Qt::Key_Enter}};
            c.trim->setFocus();
            QTest::keyClick(c.trim, keys.at(how));
        }
        QTRY_COMPARE(Held(c.text2), expected);
        QCOMPARE(c.status->text(), StatusFor(c.text1, newMode).join(u' '));
    }

    void altNTogglesNewMode()
    {
        QTest::keyClick(window, Qt::Key_N, Qt::AltModifier);
        QTRY_VERIFY(!c.newMode->isChecked());
        QTest::keyClick(window, Qt::Key_N, Qt::AltModifier);
        QTRY_VERIFY(c.newMode->isChecked());
    }

    void secondResultReplacesFirst()
    {
        c.text2->setPlainText("stale");
        c.text1->setPlainText("page?a=1&b=");
        c.trim->click();
        c.trim->click();
        QCOMPARE(Held(c.text2), QString("page//a/1"));
    }

    // The option is read when the button is pressed, not when it changes.
    void newModeReadAtActivation()
    {
        c.text1->setPlainText("page?a=1&b=");
        c.trim->click();
        QCOMPARE(Held(c.text2), QString("page//a/1"));
        c.newMode->setChecked(false);
        QCOMPARE(Held(c.text2), QString("page//a/1"));
        c.trim->click();
        QCOMPARE(Held(c.text2), QString("page?a=1"));
        c.newMode->setCheckState(Qt::PartiallyChecked);
        c.trim->click();
        QCOMPARE(Held(c.text2), QString("page?a=1"));
    }

    // The status line gives the sentence of the very reason the conversion
    // met, and the lower box is emptied so no earlier result stays there.
    void noResult_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("newMode");
        QTest::addColumn<int>("reason");
        for (const auto& row : kNoResultCases) {
            QTest::newRow(row.name) << QString::fromUtf8(row.input) << row.newMode
                                    << static_cast<int>(row.reason);
        }
    }

    void noResult()
    {
        QFETCH(QString, input);
        QFETCH(bool, newMode);
        QFETCH(int, reason);
        c.newMode->setChecked(newMode);
        c.text1->setPlainText("page?a=1");
        c.trim->click();
        QVERIFY(!Held(c.text2).isEmpty());

        c.text1->setPlainText(input);
        c.trim->click();
        QVERIFY(Held(c.text2).isEmpty());
        const std::u16string held = Held(c.text1).toStdU16String();
        const auto result =
            morvane::Convert(held, newMode ? morvane::Mode::PathForm : morvane::Mode::TrimOnly);
        QCOMPARE(int(result.reason()), reason);
        QCOMPARE(c.status->text(), QString::fromStdU16String(morvane::Describe(result.error(), held)));

        c.text1->setPlainText("page?a=1");
        c.trim->click();
        QCOMPARE(c.status->text(), StatusFor(c.text1, newMode).join(u' '));
    }

    // Telling one reason from another needs a row for each and a sentence of
    // its own for each.
    void noResultCasesCoverEveryReason()
    {
        std::set<morvane::NoResult> covered;
        for (const auto& row : kNoResultCases) {
            covered.insert(row.reason);
        }
        std::set<QString> sentences;
        for (const auto reason : morvane::kEveryNoResult) {
            QVERIFY2(covered.count(reason) == 1, qPrintable(FromUtf8(morvane::Describe(reason))));
            sentences.insert(FromUtf8(morvane::Describe(reason)));
        }
        QCOMPARE(sentences.size(), std::size(morvane::kEveryNoResult));
    }

    // After a result, a word on input whose whitespace counts as part of it.
    void inputNote_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("note");
        using morvane::InputNote;
        QTest::newRow("plain") << "p?a=1"
                               << "p?a=1" << -1;
        QTest::newRow("spaceInside") << "p?a=x y"
                                     << "p?a=x y" << -1;
        // Pasted from a terminal: the line break keeps "sort=".
        QTest::newRow("endsInLineFeed") << "shop?q=shoes&sort=\n"
                                        << "shop?q=shoes&sort=\n"
                                        << int(InputNote::LineBreaksAtEnd);
        // A lone carriage return becomes a line break as it goes into the box.
        QTest::newRow("endsInCarriageReturn") << "p?a=1\r"
                                              << "p?a=1\n"
                                              << int(InputNote::LineBreaksAtEnd);
        QTest::newRow("endsInSpace") << "p?a=1 "
                                     << "p?a=1 " << int(InputNote::SpacesAtEnd);
        QTest::newRow("endsInTab") << "p?a=1\t"
                                   << "p?a=1\t" << int(InputNote::TabsAtEnd);
        QTest::newRow("startsWithSpace") << " p?a=1"
                                         << " p?a=1" << int(InputNote::SpacesAtStart);
        QTest::newRow("twoLines") << "p?a=1\nq?b=2"
                                  << "p?a=1\nq" << int(InputNote::SeveralLines);
        QTest::newRow("twoLinesAndBreak") << "p?a=1\nq?b=2\n"
                                          << "p?a=1\nq" << int(InputNote::SeveralLines);
        QTest::newRow("lineSeparatorInside")
            << QString::fromUtf8("p?a=x\u2028y") << QString::fromUtf8("p?a=x\u2028y")
            << int(InputNote::SeveralLines);
    }

    void inputNote()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QFETCH(int, note);
        c.newMode->setChecked(false);
        c.text1->setPlainText(input);
        c.trim->click();
        QCOMPARE(Held(c.text2), expected);
        // The note's own sentence about the text the box holds, or none.
        const std::u16string held = Held(c.text1).toStdU16String();
        const morvane::Report report = morvane::Explain(held, morvane::Mode::TrimOnly).report;
        const auto& notes = report.notes;
        QStringList sentences;
        for (const morvane::Note& each : notes) {
            sentences << QString::fromStdU16String(morvane::Describe(each, held));
        }
        if (note >= 0) {
            QVERIFY(!notes.empty());
            QCOMPARE(int(notes[0].kind), note);
        } else {
            QVERIFY(notes.empty());
        }
        sentences.prepend(QString::fromStdString(morvane::Summarize(report)));
        QCOMPARE(c.status->accessibleDescription(), sentences.join(u' '));
        QCOMPARE(c.status->text(),
                 StatusLine::Fitted(sentences, c.status->fontMetrics(), c.status->contentsRect().width(),
                                    report.explaining > 0));
    }

    // Both boxes give out exactly what they hold, in every way out: the
    // characters that a plain-text export would swap for others included.
    void exactTextOut_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        struct Row {
            const char* name;
            QString text;
            QString expected;
        };
        const QString loneSurrogate = QString("p?a=x") + QChar(0xD800) + "y";
        const Row rows[] = {
            {"noBreakSpace", QString::fromUtf8("p?a=x\u00a0y"), {}},
            {"lineSeparator", QString::fromUtf8("p?a=x\u2028y"), {}},
            // A paragraph separator becomes a line break as it goes in, so
            // the box holds, and gives out, a line feed.
            {"paragraphSeparator", QString::fromUtf8("p?a=x\u2029y"), "p?a=x\ny"},
            {"lineBreaks", "p?a=1\n\nq", {}},
            {"zeroWidthJoiner", QString::fromUtf8("p?f=👩\u200d👩\u200d👧"), {}},
            {"combiningMark", QString::fromUtf8("p?a=e\u0301"), {}},
            {"astral", QString::fromUtf8("p?e=😀&m=𝄞"), {}},
            {"invisibles", QString::fromUtf8("p?a=\u200b\ufeff\u00ad"), {}},
            {"loneSurrogate", loneSurrogate, {}},
        };
        for (const char* box : {"Text1", "Text2"}) {
            for (const char* way : {"copy", "cut", "menu", "drag"}) {
                for (const Row& row : rows) {
                    QTest::addRow("%s-%s-%s", box, way, row.name)
                        << box << way << row.text << (row.expected.isNull() ? row.text : row.expected);
                }
            }
        }
    }

    void exactTextOut()
    {
        QFETCH(QString, box);
        QFETCH(QString, way);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        if (SeatLess()) {
            QSKIP("no seat, so no clipboard and no drag");
        }
        c.newMode->setChecked(false);
        c.text1->setPlainText(text);
        if (box == "Text2") {
            // Through the conversion, as a result reaches the lower box.
            c.trim->click();
        }
        auto* source = box == "Text1" ? c.text1 : c.text2;
        QCOMPARE(Held(source), expected);
        QCOMPARE(TakenOut(source, way), expected);
    }

    // A selection of part of the text gives exactly that part.
    void partOfTheTextOut()
    {
        if (SeatLess()) {
            QSKIP("no seat, so no clipboard");
        }
        c.text2->setPlainText(QString::fromUtf8("a\u00a0b\u2028c\nd"));
        QTextCursor cursor = c.text2->textCursor();
        cursor.setPosition(1);
        cursor.setPosition(6, QTextCursor::KeepAnchor);
        c.text2->setTextCursor(cursor);
        c.text2->copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromUtf8("\u00a0b\u2028c\n"));
    }

    // Every caption and every status sentence whole at the fonts desktops
    // use, the design grown in proportion to the font and never shrunk.
    void fonts_data()
    {
        QTest::addColumn<QFont>("font");
        QTest::newRow("reference-SansSerif-9") << QFont("Sans Serif", 9);
        for (int points = 8; points <= 16; ++points) {
            QTest::addRow("Sans-%d", points) << QFont("Sans", points);
        }
        QTest::newRow("Serif-11") << QFont("DejaVu Serif", 11);
        QTest::newRow("SansCondensed-12") << QFont("DejaVu Sans Condensed", 12);
        QFont between("Sans");
        between.setPointSizeF(10.5);
        QTest::newRow("Sans-10.5") << between;
    }

    void fonts()
    {
        QFETCH(QFont, font);
        const QFont before = QApplication::font();
        QApplication::setFont(font);
        Form1 grown;
        grown.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grown));
        QApplication::setFont(before);
        const Controls g = Find(grown);

        // One factor for the window and every control, within a pixel.
        const double scale = grown.width() / 491.0;
        qInfo("%s %g pt: window %dx%d, scale %.3f", qPrintable(QFontInfo(grown.font()).family()),
              QFontInfo(grown.font()).pointSizeF(), grown.width(), grown.height(), scale);
        QVERIFY2(scale >= 1.0, qPrintable(QString::number(scale)));
        QVERIFY(std::abs(grown.height() - 362 * scale) <= 1.0);
        for (const auto& place : kDesign) {
            const QRect r = grown.findChild<QWidget*>(place.name)->geometry();
            const QRect d = place.pixels;
            const double edges[][2] = {{double(r.x()), d.x() * scale},
                                       {double(r.y()), d.y() * scale},
                                       {double(r.width()), d.width() * scale},
                                       {double(r.height()), d.height() * scale}};
            for (const auto& edge : edges) {
                QVERIFY2(std::abs(edge[0] - edge[1]) <= 1.0,
                         qPrintable(QString("%1 at %2 px for %3").arg(place.name).arg(edge[0]).arg(edge[1])));
            }
        }

        // The check box's caption beside its box.
        QStyleOptionButton check;
        check.initFrom(g.newMode);
        check.text = g.newMode->text();
        const QRect checkText =
            g.newMode->style()->subElementRect(QStyle::SE_CheckBoxContents, &check, g.newMode);
        const QFontMetrics checkMetrics(g.newMode->font());
        const QString caption = QString(g.newMode->text()).remove('&');
        QVERIFY2(checkMetrics.horizontalAdvance(caption) <= checkText.width() &&
                     checkMetrics.height() <= checkText.height(),
                 qPrintable(QString("\"%1\" needs %2x%3 in %4x%5")
                                .arg(caption)
                                .arg(checkMetrics.horizontalAdvance(caption))
                                .arg(checkMetrics.height())
                                .arg(checkText.width())
                                .arg(checkText.height())));

        // The button's caption, wrapped as the button draws it, inside the
        // frame and with the room around it that it has at the reference
        // font, grown by the same factor (half a pixel for rounding).
        const auto wrapped = [](const QPushButton* trim) {
            QStyleOptionButton button;
            button.initFrom(trim);
            const QRect area = trim->style()->subElementRect(QStyle::SE_PushButtonContents, &button, trim);
            return std::pair(
                area, QFontMetrics(trim->font())
                          .boundingRect(area, Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic,
                                        trim->text()));
        };
        const auto room = [](const QPushButton* trim, const QRect& needed) {
            return QSizeF((trim->width() - needed.width()) / 2.0, (trim->height() - needed.height()) / 2.0);
        };
        const auto [area, needed] = wrapped(g.trim);
        QVERIFY2(area.contains(needed), qPrintable(QString("button needs %1x%2 in %3x%4")
                                                       .arg(needed.width())
                                                       .arg(needed.height())
                                                       .arg(area.width())
                                                       .arg(area.height())));
        QApplication::setFont(QFont("Sans Serif", 9));
        Form1 reference;
        QApplication::setFont(before);
        const QPushButton* referenceTrim = Find(reference).trim;
        const QSizeF designed = room(referenceTrim, wrapped(referenceTrim).second) * scale;
        const QSizeF kept = room(g.trim, needed);
        QVERIFY2(kept.width() >= designed.width() - 0.5 && kept.height() >= designed.height() - 0.5,
                 qPrintable(QString("the caption keeps %1 x %2 px around it, not %3 x %4")
                                .arg(kept.width())
                                .arg(kept.height())
                                .arg(designed.width())
                                .arg(designed.height())));

        // A summary stays whole beside the count of the notes after it.
        const QString summary = FromUtf8(morvane::Summarize({1000, 1000, {}}));
        const QStringList sentences = StatusSentences();
        const QString longest =
            *std::max_element(sentences.begin(), sentences.end(), [&](const QString& a, const QString& b) {
                return g.status->fontMetrics().horizontalAdvance(a) <
                       g.status->fontMetrics().horizontalAdvance(b);
            });
        QVERIFY2(StatusLine::Fitted({summary, longest, longest}, g.status->fontMetrics(),
                                    g.status->contentsRect().width())
                     .startsWith(summary + u' '),
                 qPrintable(summary));

        // Every sentence on one line of the status line, inside the window.
        QVERIFY(grown.rect().contains(g.status->geometry()));
        const QFontMetrics statusMetrics(g.status->font());
        const QRect strip = g.status->contentsRect();
        for (const QString& sentence : StatusSentences()) {
            QVERIFY2(statusMetrics.horizontalAdvance(sentence) <= strip.width() &&
                         statusMetrics.height() <= strip.height(),
                     qPrintable(QString("\"%1\" needs %2 px of %3")
                                    .arg(sentence)
                                    .arg(statusMetrics.horizontalAdvance(sentence))
                                    .arg(strip.width())));
        }
    }

    // Every control stands out from the window under a light palette and
    // under a dark one (Adwaita-dark's colours, as Qt's GTK theme gives
    // them): its outline, as drawn, differs clearly from the window behind
    // it, the unchecked box's included.
    void outlinesVisible_data()
    {
        QTest::addColumn<QPalette>("palette");
        QTest::newRow("light") << QApplication::palette();
        QPalette dark;
        const std::pair<QPalette::ColorRole, const char*> colours[] = {
            {QPalette::WindowText, "#f0f0f0"}, {QPalette::Button, "#323232"},
            {QPalette::Light, "#4b4b4b"},      {QPalette::Midlight, "#2a2a2a"},
            {QPalette::Dark, "#212121"},       {QPalette::Mid, "#262626"},
            {QPalette::Text, "#f0f0f0"},       {QPalette::ButtonText, "#f0f0f0"},
            {QPalette::Base, "#242424"},       {QPalette::Window, "#323232"},
            {QPalette::Shadow, "#191919"},     {QPalette::Highlight, "#308cc6"},
        };
        for (const auto& [role, colour] : colours) {
            dark.setColor(role, QColor(colour));
        }
        QTest::newRow("adwaita-dark") << dark;
    }

    void outlinesVisible()
    {
        QFETCH(QPalette, palette);
        const QPalette before = QApplication::palette();
        QApplication::setPalette(palette);
        Form1 shown;
        shown.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shown));
        const Controls s = Find(shown);
        s.newMode->setChecked(false);
        const QImage image = shown.grab().toImage();
        QApplication::setPalette(before);

        // The largest difference in grey between the window's own colour
        // and the pixels on a rectangle's edge and just inside it.
        const int background = qGray(image.pixel(2, 2));
        const auto contrast = [&](const QRect& r) {
            int most = 0;
            for (int inset = 0; inset < 2; ++inset) {
                const QRect edge = r.adjusted(inset, inset, -inset, -inset);
                for (int x = edge.left(); x <= edge.right(); ++x) {
                    for (const int y : {edge.top(), edge.bottom()}) {
                        most = std::max(most, std::abs(qGray(image.pixel(x, y)) - background));
                    }
                }
                for (int y = edge.top(); y <= edge.bottom(); ++y) {
                    for (const int x : {edge.left(), edge.right()}) {
                        most = std::max(most, std::abs(qGray(image.pixel(x, y)) - background));
                    }
                }
            }
            return most;
        };
        QStyleOptionButton check;
        check.initFrom(s.newMode);
        const QRect indicator = s.newMode->style()
                                    ->subElementRect(QStyle::SE_CheckBoxIndicator, &check, s.newMode)
                                    .translated(s.newMode->pos());
        const std::pair<const char*, QRect> controls[] = {{"Text1", s.text1->geometry()},
                                                          {"Text2", s.text2->geometry()},
                                                          {"cmdTrim", s.trim->geometry()},
                                                          {"chkNewMode's box", indicator}};
        for (const auto& [name, rect] : controls) {
            QVERIFY2(contrast(rect) >= 48,
                     qPrintable(QString("%1's outline differs from the window by %2 of 255")
                                    .arg(name)
                                    .arg(contrast(rect))));
        }
    }

    // A desktop that changes its font while the window is open grows the
    // design again, to the same places as a window opened in that font.
    void fontChangeRegrows()
    {
        const QFont before = QApplication::font();
        QApplication::setFont(QFont("Sans", 12));
        Form1 fresh;
        QTRY_COMPARE(window->size(), fresh.size());
        QVERIFY(window->width() > 491);
        QCOMPARE(c.trim->geometry(), Find(fresh).trim->geometry());
        QApplication::setFont(before);
        QTRY_COMPARE(window->size(), QSize(491, 362));
        QCOMPARE(c.trim->geometry(), QRect(176, 168, 81, 33));
    }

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
        for (const char* input : {"page?a=", "page?a=", "login?next=/cart?id=5&ref="}) {
            Raised().clear();
            c.text1->setPlainText(input);
            c.trim->click();
            QVERIFY2(WasRaised(c.status, QAccessible::ObjectShow), input);
            const QString whole = StatusFor(c.text1, true).join(u' ');
            QCOMPARE(QAccessible::queryAccessibleInterface(c.status)->text(QAccessible::Description), whole);
            QVERIFY2(QAccessible::queryAccessibleInterface(c.text2)
                         ->text(QAccessible::Description)
                         .startsWith(whole + u' '),
                     input);
        }
    }

    // The line shows whole sentences in order as far as they fit, then how
    // many are left out, and is never wider than it is given.
    void statusLineFits_data()
    {
        QTest::addColumn<QStringList>("sentences");
        QTest::addColumn<QString>("asWideAs");
        QTest::addColumn<QString>("expected");
        const QString summary = "Dropped 1 empty argument; kept 2.";
        const QString lost = "Argument 3 loses \"=y\" behind a second \"=\".";
        const QString carried = "Argument 2 carries the fragment \"#top\" along.";
        const QString all = summary + u' ' + lost + u' ' + carried;
        QTest::newRow("0-none") << QStringList{} << summary << QString();
        QTest::newRow("1-one") << QStringList{summary} << summary << summary;
        QTest::newRow("3-all") << QStringList{summary, lost, carried} << all << all;
        // One letter short of all three.
        QTest::newRow("3-last-left-out") << QStringList{summary, lost, carried} << all.chopped(1)
                                         << summary + u' ' + lost + " (+1 note: Shift+F1)";
        QTest::newRow("3-two-left-out")
            << QStringList{summary, lost, carried} << summary + " (+2 notes: Shift+F1)"
            << summary + " (+2 notes: Shift+F1)";
    }

    void statusLineFits()
    {
        QFETCH(QStringList, sentences);
        QFETCH(QString, asWideAs);
        QFETCH(QString, expected);
        const QFontMetrics metrics(QApplication::font());
        const int width = metrics.horizontalAdvance(asWideAs);
        const QString line = StatusLine::Fitted(sentences, metrics, width);
        QCOMPARE(line, expected);
        QVERIFY(metrics.horizontalAdvance(line) <= width);
    }

    // A note that explains the summary's counts shows beside it, or, when
    // both do not fit, in its place.
    void statusLineNoteLeads()
    {
        const QFontMetrics metrics(QApplication::font());
        const QString summary = "No empty argument dropped; kept 2.";
        const QString keeps = "Argument 2 is kept: \"#top\" hides its empty value.";
        const QString other = "The space at the start is part of the address.";
        const int both = metrics.horizontalAdvance(summary + u' ' + keeps + " (+1 note: Shift+F1)");
        QCOMPARE(StatusLine::Fitted({summary, keeps, other}, metrics, both, true),
                 summary + u' ' + keeps + " (+1 note: Shift+F1)");
        QCOMPARE(StatusLine::Fitted({summary, keeps, other}, metrics, both - 1, true),
                 keeps + " (+2 notes: Shift+F1)");
        QCOMPARE(StatusLine::Fitted({summary, keeps, other}, metrics, both - 1, false),
                 summary + " (+2 notes: Shift+F1)");

        // In the window: the line never shows the summary alone when a note explains it.
        c.newMode->setChecked(true);
        for (const char* input : {"p?a=1&b=#top", " p?a=1&b=#top", "p?a=1&b=2#x=", "p?a=1&b= "}) {
            c.text1->setPlainText(input);
            c.trim->click();
            const QStringList sentences = StatusFor(c.text1, true);
            QVERIFY2(c.status->text().contains(sentences.at(1)),
                     qPrintable(input + (" -> " + c.status->text())));
        }
    }

    // A first sentence too long for the line is cut short, and the count of
    // the others stays.
    void statusLineCutsTheFirst()
    {
        const QFontMetrics metrics(QApplication::font());
        const QString first = "Argument 2 carries the fragment \"#top\" along.";
        const int width = metrics.horizontalAdvance(first);
        const QString line = StatusLine::Fitted({first, "Dropped 1 empty argument."}, metrics, width);
        QVERIFY2(line.startsWith(first.left(10)) && line.endsWith(u"\u2026 (+1 note: Shift+F1)"),
                 qPrintable(line));
        QVERIFY(metrics.horizontalAdvance(line) <= width);
        const QString alone = StatusLine::Fitted({first}, metrics, width - 1);
        QVERIFY2(alone.endsWith(u'\u2026') && metrics.horizontalAdvance(alone) < width, qPrintable(alone));
    }

    // The tooltip holds every sentence, one to a line, as written, even one
    // that quotes markup; a wider line shows more of them.
    void statusToolTipAndWidth()
    {
        c.text1->setPlainText("p?a=1&b=&c=x=<b>yyyyyyyyyyyyyyyyyyyy");
        c.trim->click();
        const QStringList sentences = StatusFor(c.text1, true);
        QCOMPARE(sentences.size(), 2);
        QVERIFY(Qt::mightBeRichText(c.status->toolTip()));
        QTextDocument shown;
        shown.setHtml(c.status->toolTip());
        QCOMPARE(shown.toPlainText(), sentences.join(u'\n'));

        QVERIFY(c.status->text() != sentences.join(u' '));
        c.status->resize(4 * c.status->width(), c.status->height());
        QCOMPARE(c.status->text(), sentences.join(u' '));
    }

    // Shift+F1 shows the focused control's What's This: the button and New
    // Mode say what they do, and the lower box every sentence of the line
    // under it, one to a line, notes that the line only counts included.
    // Nothing moves, and the tab order stays.
    void everySentenceByKeyboard()
    {
        // What the popup that Shift+F1 opens on the focused control shows, or
        // nothing when none opens.
        const auto whatsThisShown = [](QWidget* focused) -> QString {
            focused->setFocus();
            if (!QTest::qWaitFor([&] { return QApplication::focusWidget() == focused; })) {
                return QStringLiteral("(no focus)");
            }
            QTest::keyClick(focused, Qt::Key_F1, Qt::ShiftModifier);
            const auto popup = [] {
                const QWidgetList tops = QApplication::topLevelWidgets();
                const auto found = std::find_if(tops.cbegin(), tops.cend(), [](const QWidget* top) {
                    return top->isVisible() && top->inherits("QWhatsThat");
                });
                return found == tops.cend() ? nullptr : *found;
            };
            if (!QTest::qWaitFor([&] { return popup() != nullptr; })) {
                return QString();
            }
            QTest::keyClick(popup(), Qt::Key_Escape);
            if (!QTest::qWaitFor([&] { return popup() == nullptr; })) {
                return QStringLiteral("(the popup stays)");
            }
            QTextDocument plain;
            plain.setHtml(focused->whatsThis());
            return plain.toPlainText();
        };
        const QRect trimAt = c.trim->geometry();
        const QRect newModeAt = c.newMode->geometry();
        QVERIFY(whatsThisShown(c.trim).contains("Drops every argument with an empty value"));
        QVERIFY(whatsThisShown(c.newMode).contains("rewrites the query into a path"));
        QCOMPARE(c.trim->toolTip(), c.trim->whatsThis());
        QCOMPARE(c.newMode->toolTip(), c.newMode->whatsThis());

        c.text1->setPlainText("p?a=1&c=x=<b>y&d=2#top&e=");
        c.trim->click();
        const QStringList sentences = StatusFor(c.text1, true);
        QCOMPARE(sentences.size(), 3);
        QVERIFY2(c.status->text().endsWith("(+2 notes: Shift+F1)"), qPrintable(c.status->text()));
        QCOMPARE(whatsThisShown(c.text2), sentences.join(u'\n'));
        QCOMPARE(whatsThisShown(c.text1), sentences.join(u'\n'));
        c.text1->setPlainText("page");
        c.trim->click();
        QCOMPARE(whatsThisShown(c.text2), StatusFor(c.text1, true).join(u'\n'));

        QCOMPARE(c.trim->geometry(), trimAt);
        QCOMPARE(c.newMode->geometry(), newModeAt);
        c.text1->setFocus();
        for (const QWidget* next : {static_cast<QWidget*>(c.text2), static_cast<QWidget*>(c.trim),
                                    static_cast<QWidget*>(c.newMode), static_cast<QWidget*>(c.text1)}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
    }

    void resizingMovesNothing()
    {
        const QRect before[] = {c.text1->geometry(), c.text2->geometry(), c.trim->geometry(),
                                c.newMode->geometry()};
        window->resize(800, 600);
        QTRY_COMPARE(window->size(), QSize(800, 600));
        const QRect after[] = {c.text1->geometry(), c.text2->geometry(), c.trim->geometry(),
                               c.newMode->geometry()};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(after[i], before[i]);
        }
    }

    // Text that needs no trimming comes back character for character.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("nonAscii") << QString::fromUtf8("café?ü=Ünïcödé&ß=日本語");
        QTest::newRow("astral") << QString::fromUtf8("p?e=😀&m=𝄞&f=👩‍👩‍👧");
        QTest::newRow("noBreakSpace") << QString::fromUtf8("p?a=x\u00a0y");
        QTest::newRow("lineSeparator") << QString::fromUtf8("p?a=x\u2028y");
        QTest::newRow("tabAndSpaces") << QString::fromUtf8("p?a=\tx  y ");
        QTest::newRow("invisibles") << QString::fromUtf8("p?a=\u200b\u200d\ufeff\u00ad");
        QTest::newRow("replacement") << QString::fromUtf8("p?a=\ufffd\u0301e\u0301");
        QTest::newRow("lineBreaks") << QString::fromUtf8("p?a=1&b=\n\nq");
    }

    void roundTrip()
    {
        QFETCH(QString, text);
        c.newMode->setChecked(false);
        c.text1->setPlainText(text);
        c.trim->click();
        QCOMPARE(Held(c.text2), text);
    }

    // A 10 MB paste converts, and the window still takes typing afterwards.
    void hugePaste()
    {
        QString input = "https://example.com/p?";
        const QString argument = "k[]=%20&e=&";
        input.reserve(10'000'000);
        while (input.size() < 10'000'000 - argument.size()) {
            input += argument;
        }
        input += "z=1";
        c.text1->setPlainText(input);
        c.trim->click();
        const QString result = Held(c.text2);
        QVERIFY(result.startsWith("https://example.com/p//k-/+/k-/+/"));
        QVERIFY(result.endsWith("/z/1"));
        QCOMPARE(c.status->accessibleDescription(), StatusFor(c.text1, true).join(u' '));
        c.text2->clear();
        QTest::keyClicks(c.text2, "ok");
        QCOMPARE(Held(c.text2), QString("ok"));
    }

    // A conversion that cannot get memory leaves both boxes as they were and
    // says so; once memory is back, the window converts again. Rows differ
    // in how many copies of the input fit in the memory left, so that the
    // click runs out at different steps (a conversion needs four or more:
    // the input, the core's result, the text for the box and the box's own).
    void outOfMemory_data()
    {
        QTest::addColumn<bool>("newMode");
        QTest::addColumn<int>("copies");
        for (const int copies : {0, 1, 2}) {
            QTest::addRow("newMode-room-for-%d", copies) << true << copies;
            QTest::addRow("trimOnly-room-for-%d", copies) << false << copies;
        }
    }

    void outOfMemory()
    {
        if (kAddressSanitizer) {
            QSKIP("AddressSanitizer maps its own memory: a limit on the address space stops it first");
        }
        QFETCH(bool, newMode);
        QFETCH(int, copies);
        c.newMode->setChecked(newMode);
        c.text1->setPlainText("page?a=1&b=");
        c.trim->click();
        const QString earlier = Held(c.text2);
        const QString earlierStatus = c.status->text();
        QVERIFY(!earlier.isEmpty());

        // Nothing is dropped, so the result is as long as the input.
        QString input = "https://example.com/p?";
        const qsizetype length = 4'000'000;
        input.reserve(length);
        while (input.size() < length - 4) {
            input += "k=v&";
        }
        input += "z=1";
        c.text1->setPlainText(input);
        const std::size_t copy = static_cast<std::size_t>(length) * sizeof(QChar);
        // Room for what the status line and the descriptions need.
        const std::size_t slack = 2u << 20;
        {
            const MemoryLimit limit(static_cast<std::size_t>(copies) * copy + slack, copy);
            if (!limit.set()) {
                QSKIP("the address space cannot be limited here");
            }
            QCOMPARE(Allocatable(copy, copies + 1), copies);
            c.trim->click();
        }
        const QString sentence = "Not enough memory to convert this address; both boxes are as they were.";
        QCOMPARE(c.status->text(), sentence);
        QCOMPARE(c.status->accessibleDescription(), sentence);
        QVERIFY(c.text2->accessibleDescription().startsWith(sentence));
        QCOMPARE(Held(c.text2), earlier);
        QVERIFY(Held(c.text1) == input);

        c.text1->setPlainText("page?a=1&b=");
        c.trim->click();
        QCOMPARE(Held(c.text2), earlier);
        QCOMPARE(c.status->text(), earlierStatus);
        c.text2->clear();
        QTest::keyClicks(c.text2, "ok");
        QCOMPARE(Held(c.text2), QString("ok"));
    }

    // A long line keeps its layout between blinks of the cursor, and an edit
    // lays it out anew: typed keys, undo and what is drawn are those of a
    // box that never kept a layout.
    void longLineKeepsItsLayout()
    {
        QString line = QString::fromUtf8("p?a=x\u00a0y&f=👩\u200d👧&c=e\u0301&d=𝄞&");
        while (line.size() < 200'000) {
            line += line;
        }
        c.text1->setPlainText(line);
        c.text2->setPlainText("q\nshort");
        for (const QPlainTextEdit* box : {c.text1, c.text2}) {
            for (QTextBlock block = box->document()->begin(); block.isValid(); block = block.next()) {
                QVERIFY2(block.layout()->cacheEnabled(),
                         qPrintable(box->objectName() + ": " + block.text().left(9)));
            }
        }

        c.text1->setFocus();
        QTest::keyClick(c.text1, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClicks(c.text1, "ab");
        QTest::keyClick(c.text1, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(c.text1, Qt::Key_Backspace);
        QTest::keyClick(c.text1, Qt::Key_Return);
        QTest::keyClicks(c.text1, "z");
        QCOMPARE(Held(c.text1), "ab" + line.chopped(1) + "\nz");
        QVERIFY(c.text1->document()->lastBlock().layout()->cacheEnabled());

        // Drawn without a cursor, beside a box given the same text at once.
        c.trim->setFocus();
        c.text2->setPlainText(Held(c.text1));
        c.text2->setGeometry(c.text1->geometry());
        for (QPlainTextEdit* box : {c.text1, c.text2}) {
            box->moveCursor(QTextCursor::Start);
        }
        QCOMPARE(c.text1->grab().toImage(), c.text2->grab().toImage());

        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(c.text1, Qt::Key_Z, Qt::ControlModifier);
        }
        QCOMPARE(Held(c.text1), line);
    }

    // The boxes' own menu follows the user's language through Qt's
    // catalogues, and goes back to English without them.
    void contextMenuInUsersLanguage()
    {
        const auto copyText = [this] {
            const std::unique_ptr<QMenu> menu(c.text1->createStandardContextMenu());
            auto* copy = menu->findChild<QAction*>("edit-copy");
            return copy ? copy->text() : QString("<no copy in the menu>");
        };
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        auto translations = InstallQtTranslations();
        QLocale::setDefault(QLocale::c());
        QVERIFY2(translations, "no qtbase catalogue for German (is qt6-translations-l10n installed?)");
        QCOMPARE(copyText(), QString("&Kopieren\tStrg+C"));
        translations.reset();
        QCOMPARE(copyText(), QString("&Copy\tCtrl+C"));
    }

    void twoLinesAreOneInput()
    {
        c.newMode->setChecked(false);
        c.text1->setPlainText("p?a=1\nq?b=2");
        c.trim->click();
        QCOMPARE(Held(c.text2), QString("p?a=1\nq"));
    }
};

QTEST_MAIN(WindowTest)
#include "window_test.moc"
