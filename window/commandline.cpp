#include "commandline.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <standard_descriptors.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string_view>
#include <variant>
#include <vector>

namespace {

void Print(std::FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

// A usage error names the program, says what was wrong and where to look,
// as GNU tools do, and exits with 2, as the filter does.
int UsageError(const QString& message)
{
    Print(stderr, QStringLiteral("morvane: %1\nTry 'morvane --help' for more information.\n").arg(message));
    return 2;
}

// The options the window takes, read as getopt_long reads them: a long
// name spelled out or begun ("--vers"), and a letter for some.
enum class Option { Help, Version };

struct Spelling {
    std::string_view name;
    char letter; // 0: none
    Option option;
};

constexpr Spelling kSpellings[] = {
    {"help", 'h', Option::Help},
    {"version", 0, Option::Version},
};

QString Typed(std::string_view text)
{
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

// The option that "--name" or "--name=value" spells out or begins, or the
// usage error, worded as getopt_long words it, with the option as typed.
std::variant<Option, int> Long(std::string_view typed)
{
    const std::string_view text = typed.substr(2);
    const std::size_t equals = text.find('=');
    const std::string_view name = text.substr(0, equals);
    std::vector<const Spelling*> candidates;
    for (const Spelling& spelling : kSpellings) {
        if (spelling.name == name) {
            candidates = {&spelling};
            break;
        }
        if (spelling.name.starts_with(name)) {
            candidates.push_back(&spelling);
        }
    }
    if (candidates.empty()) {
        return UsageError(QStringLiteral("unrecognized option '%1'").arg(Typed(typed)));
    }
    if (candidates.size() > 1) {
        QString message = QStringLiteral("option '%1' is ambiguous; possibilities:").arg(Typed(typed));
        for (const Spelling* candidate : candidates) {
            message += QStringLiteral(" '--%1'").arg(Typed(candidate->name));
        }
        return UsageError(message);
    }
    if (equals != std::string_view::npos) {
        return UsageError(
            QStringLiteral("option '--%1' doesn't allow an argument").arg(Typed(candidates.front()->name)));
    }
    return candidates.front()->option;
}

// An answer counts only once it is written: a failed write is an error with
// status 2, as in the filter.
int Answer(const QString& text)
{
    Print(stdout, text);
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        Print(stderr,
              QStringLiteral("morvane: write error: %1\n").arg(QString::fromLocal8Bit(std::strerror(errno))));
        return 2;
    }
    return 0;
}

// A message from Qt, kept until it is known whether the window system started.
struct HeldMessage {
    QtMsgType type;
    QByteArray file;
    int line;
    QByteArray function;
    QByteArray category;
    QString text;
};

std::mutex heldLock;
std::vector<HeldMessage> held;
QtMessageHandler passOn = nullptr;

// Null, where Qt gave no such detail (as it does for an uncategorised message).
const char* Detail(const QByteArray& detail)
{
    return detail.isNull() ? nullptr : detail.constData();
}

void PassOn(const HeldMessage& message)
{
    const QMessageLogContext context(Detail(message.file), message.line, Detail(message.function),
                                     Detail(message.category));
    passOn(message.type, context, message.text);
}

// Which displays the platform plugins could not reach, in the words of the
// plugins' own messages; empty when none of them says so.
QStringList UnreachableDisplays()
{
    static const QString x11 = QStringLiteral("could not connect to display");
    static const QString wayland = QStringLiteral("Failed to create wl_display");
    QStringList displays;
    for (const HeldMessage& message : held) {
        if (message.text.startsWith(x11)) {
            const QString name = message.text.mid(x11.size()).trimmed();
            displays << (name.isEmpty() ? QStringLiteral("DISPLAY is not set")
                                        : QStringLiteral("the X display '%1' cannot be reached").arg(name));
        } else if (message.text.startsWith(wayland)) {
            const QString name = qEnvironmentVariable("WAYLAND_DISPLAY");
            displays << (name.isEmpty()
                             ? QStringLiteral("WAYLAND_DISPLAY is not set")
                             : QStringLiteral("the Wayland display '%1' cannot be reached").arg(name));
        }
    }
    displays.removeDuplicates();
    return displays;
}

// Qt ends the program when no platform plugin starts, with advice to
// reinstall that fits only a broken installation. Where the plugins could
// not reach a display, the user learns that and how to get one instead;
// any other failure keeps Qt's words. Either way the status is 2.
void OnStartupMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    const std::scoped_lock lock(heldLock);
    if (type != QtFatalMsg) {
        held.push_back({type, context.file, context.line, context.function, context.category, text});
        return;
    }
    const QStringList displays = UnreachableDisplays();
    if (displays.isEmpty()) {
        for (const HeldMessage& message : held) {
            PassOn(message);
        }
        passOn(QtCriticalMsg, context, text);
    } else {
        Print(stderr,
              QStringLiteral("morvane: there is no display to show the window on (%1).\n"
                             "Run it in a desktop session, or under a virtual X server: xvfb-run -a morvane\n"
                             "morvane-cli converts addresses without a display.\n")
                  .arg(displays.join(QStringLiteral("; "))));
    }
    std::fflush(stderr);
    std::_Exit(2);
}

} // namespace

void KeepClosedStandardDescriptorsClosed()
{
    // A stand-in that cannot be opened leaves the descriptor closed, which the window can run with.
    static_cast<void>(morvane::posix::HoldStandardDescriptors());
}

// The window takes nothing from the command line, not even the window
// system's options (the environment variables Qt reads do that work), so
// all of it is read here, before anything needs a display. As getopt_long
// does, it reads the options in order, the first that answers or is wrong
// ending the program, letters one by one ("-platform" is an unknown "-p"),
// and arguments only once every option is read.
std::optional<int> AnswerCommandLine(int argc, char* argv[])
{
    std::optional<Option> answer;
    std::optional<std::string_view> argument;
    bool optionsEnd = false;
    for (int i = 1; i < argc && !answer; ++i) {
        const std::string_view typed = argv[i];
        if (optionsEnd || typed.size() < 2 || typed.front() != '-') {
            argument = argument.value_or(typed);
        } else if (typed == "--") {
            optionsEnd = true;
        } else if (typed.starts_with("--")) {
            const auto option = Long(typed);
            if (const int* const status = std::get_if<int>(&option)) {
                return *status;
            }
            answer = std::get<Option>(option);
        } else {
            const char letter = typed[1];
            const auto* const spelling =
                std::find_if(std::begin(kSpellings), std::end(kSpellings),
                             [&](const Spelling& each) { return each.letter == letter; });
            if (spelling == std::end(kSpellings)) {
                return UsageError(QStringLiteral("invalid option -- '%1'").arg(Typed(typed.substr(1, 1))));
            }
            const Spelling& found = *spelling;
            answer = found.option;
        }
    }
    if (answer == Option::Help) {
        QCommandLineParser parser;
        parser.setApplicationDescription(
            QStringLiteral("Opens a window that drops the empty arguments from web addresses.\n"
                           "It takes no address: morvane-cli converts addresses on the command line."));
        parser.addOption(QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                                            QStringLiteral("Show this help and exit.")));
        parser.addOption(
            QCommandLineOption(QStringLiteral("version"), QStringLiteral("Show the version and exit.")));
        // The usage line names the program as it was called, which only an
        // application object knows; this one needs no display.
        const QCoreApplication terminal(argc, argv);
        return Answer(parser.helpText());
    }
    if (answer == Option::Version) {
        return Answer(QStringLiteral("morvane %1\n").arg(QCoreApplication::applicationVersion()));
    }
    if (argument) {
        return UsageError(QStringLiteral("the window takes no arguments, and so no address ('%1').\n"
                                         "To convert addresses on the command line, use morvane-cli.")
                              .arg(Typed(*argument)));
    }
    return std::nullopt;
}

std::unique_ptr<QApplication> OpenOnDisplay(int& argc, char* argv[])
{
    passOn = qInstallMessageHandler(OnStartupMessage);
    auto application = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(passOn);
    const std::scoped_lock lock(heldLock);
    for (const HeldMessage& message : held) {
        PassOn(message);
    }
    held.clear();
    return application;
}
