#pragma once
#include "ui/errorview.h"
#include <QApplication>

class QSettings;

namespace terral {

// The running program. An error that an event handler does not catch ends that handler,
// is shown in the error box and the event loop goes on.
class Application : public QApplication
{
    Q_OBJECT
public:
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// Start-up after the application and its services exist: opens the farm in `folder` (the working
// folder when empty), creates the main window and the hidden login dialog, runs the event loop.
// When the database cannot be opened, its error is shown and 1 returned; no window is shown.
int runProgram(const QString &folder = QString(), const QString &serverConnection = QString());

// Where the program remembers the farms it opened.
QSettings &programSettings();

} // namespace terral
