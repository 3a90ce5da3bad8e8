#include "commandline.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

void Print(std::FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

// A usage error names the program, says what was wrong and where to look,
// and exits with 2, as the filter does.
int UsageError(const QString& message)
{
    Print(stderr, QStringLiteral("morvane: %1\nTry 'morvane --help'.\n").arg(message));
    return 2;
}

} // namespace

// The window takes nothing from the command line, not even the window
// system's options (the environment variables Qt reads do that work), so
// all of it is read here, before anything needs a display.
std::optional<int> AnswerCommandLine(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    if (arguments.size() <= 1) {
        return std::nullopt;
    }

    QCommandLineParser parser;
    // "-platform" is one unknown option, not eight unknown letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Opens a window that drops the empty arguments from web addresses.\n"
                       "It takes no address: morvane-cli converts addresses on the command line."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Show the version and exit."));
    parser.addOption(help);
    parser.addOption(version);

    if (!parser.parse(arguments)) {
        return UsageError(parser.errorText());
    }
    if (parser.isSet(help)) {
        // The usage line names the program as it was called, which only an
        // application object knows; this one needs no display.
        const QCoreApplication terminal(argc, argv);
        Print(stdout, parser.helpText());
        return 0;
    }
    if (parser.isSet(version)) {
        Print(stdout, QStringLiteral("morvane %1\n").arg(QCoreApplication::applicationVersion()));
        return 0;
    }
    if (!parser.positionalArguments().isEmpty()) {
        return UsageError(QStringLiteral("the window takes no arguments, and so no address ('%1').\n"
                                         "To convert addresses on the command line, use morvane-cli.")
                              .arg(parser.positionalArguments().constFirst()));
    }
    return std::nullopt;
}
