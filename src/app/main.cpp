#include "application.h"
#include "desktopservices.h"
#include <QLibraryInfo>
#include <QTranslator>

int main(int argc, char *argv[])
{
    terral::Application app(argc, argv);
    // The interface is Portuguese whatever the system's language: Qt's own dialogs too.
    QTranslator qtBase;
    if (qtBase.load(QStringLiteral("qtbase_pt_BR"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtBase);
    terral::installDesktopServices();
    return terral::runProgram();
}
