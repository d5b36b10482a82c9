/*
 * Sets up the Qt application object with its pictures, name, icon and default font, and routes
 * every delivered event through guarded so an error a handler does not catch stops only that
 * handler. It keeps one settings store for the whole run. Start-up goes through FarmShell before
 * the event loop begins.
 */
#include "app/application.h"
#include "ui/errorview.h"
#include "core/messages.h"
#include "core/services.h"
#include "store/store.h"
#include "ui/look.h"
#include "app/logindialog.h"
#include "app/mainwindow.h"
#include "app/farmshell.h"
#include "app/session.h"
#include "store/database.h"
#include <QDir>
#include <QIcon>
#include <QSettings>

namespace terral {

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    initPictures();
    setApplicationName(QStringLiteral("TERRAL"));
    setWindowIcon(QIcon(QStringLiteral(":/img/terral.svg")));
    setFont(tahoma(11));
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    // An error no handler caught ends that handler; the event loop goes on.
    bool handled = false;
    // handled is set only when the base notify returns, so an event whose handler throws reports
    // false.
    guarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

QSettings &programSettings()
{
    // A function-local static is built on the first call, shared by every caller and kept until
    // exit.
    static QSettings settings(QStringLiteral("TERRAL"), QStringLiteral("TERRAL"));
    return settings;
}

int runProgram(const QString &folder, const QString &serverConnection)
{
    FarmShell farms(programSettings());
    farms.setServerOption(serverConnection);
    // An empty folder becomes the current path with named false, so a missing database is not
    // offered as a new farm. On failure the result is 0 when another program took the farm over,
    // else 1.
    if (!farms.start(folder.isEmpty() ? QDir::currentPath() : folder, !folder.isEmpty()))
        return farms.handedOver() ? 0 : 1;
    return QApplication::exec();
}

} // namespace terral
