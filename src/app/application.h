#pragma once
#include <QApplication>
#include <exception>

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

// The text the error box shows for an error: the data layer's message, or what() of others.
QString errorText(const std::exception &error);

// Shows an error in the application's error box (through services().messages).
void showError(const std::exception &error);

// Runs a handler; an error leaving it is shown in the error box. False when it failed.
template <class Handler>
bool guarded(Handler &&handler)
{
    try {
        handler();
        return true;
    } catch (const std::exception &e) {
        showError(e);
        return false;
    }
}

} // namespace terral
