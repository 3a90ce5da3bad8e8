#include "form1.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("org.morvane.Morvane"));
    Form1 window;
    window.show();
    return QApplication::exec();
}
