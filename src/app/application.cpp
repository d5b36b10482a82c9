#include "app/application.h"
#include "core/messages.h"
#include "core/services.h"
#include "store/store.h"
#include "ui/look.h"
#include "app/logindialog.h"
#include "app/mainwindow.h"
#include "app/session.h"
#include "store/database.h"
#include <QIcon>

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
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        showError(e);
    } catch (...) {
        showError(messages::unexpectedFailure());
    }
    return false;
}

int runProgram()
{
    if (!convertOldFileAtStart(QString::fromLatin1(store::Database::fileName)))
        return 1;
    std::unique_ptr<store::Store> store;
    if (!guarded([&] { store = store::Store::open(); }))
        return 1;

    MainWindow window(*store);
    // Owned by the main window, so it carries no task-bar button of its own.
    auto *login = new LoginDialog(&window);
    window.setLoginDialog(login);
    window.show();
    return QApplication::exec();
}

} // namespace terral
