#include "accessibility.h"
#include "commandline.h"
#include "form1.h"
#include "qttranslations.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    KeepClosedStandardDescriptorsClosed();
    QCoreApplication::setApplicationName(QStringLiteral("morvane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MORVANE_VERSION));
    if (const auto status = AnswerCommandLine(argc, argv)) {
        return *status;
    }
    // Only the program's name reaches Qt: the window processes no command line.
    int nameOnly = 1;
    const auto app = OpenOnDisplay(nameOnly, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("org.morvane.Morvane"));
    const auto translations = InstallQtTranslations();
    // Before the window: a control's interface, once asked for, is kept.
    InstallAccessibleInterfaces();
    Form1 window;
    window.show();
    return QApplication::exec();
}
