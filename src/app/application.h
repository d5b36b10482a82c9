#pragma once
#include "ui/errorview.h"
#include <QApplication>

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

// Start-up after the application and its services exist: opens the database in the working
// folder, creates the main window and the hidden login dialog, runs the event loop. When the
// database cannot be opened, its error is shown and 1 returned; no window is shown.
int runProgram();

} // namespace terral
