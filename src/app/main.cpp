#include "application.h"
#include "desktopservices.h"
#include "core/translations.h"

int main(int argc, char *argv[])
{
    terral::Application app(argc, argv);
    // The interface is Portuguese whatever the system's language: Qt's own dialogs too.
    terral::installPortugueseTranslations(app);
    terral::installDesktopServices();
    return terral::runProgram();
}
