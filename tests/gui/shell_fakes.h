#pragma once
#include "fakes.h"
#include "store/store.h"
#include "app/logindialog.h"
#include "app/mainwindow.h"
#include <QLineEdit>
#include <QStringList>
#include <QTest>
#include <memory>

namespace shelltest {

using testsupport::Fakes;

// The login dialog as a person would use it: types into the two edits, then closes it
// with "Confirmar" (or with the window's close button when nothing is typed).
class ScriptedLogin : public terral::LoginDialog
{
public:
    QString user;
    QString password;
    bool typeNothing = false;
    int shown = 0;

    void showModal() override
    {
        ++shown;
        if (typeNothing) {
            close();
            return;
        }
        findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(user);
        findChild<QLineEdit *>(QStringLiteral("MaskEdit1"))->setText(password);
        confirm();
    }
};

// Object names of the visible pages of the page set.
inline QStringList visiblePages(const terral::MainWindow &window)
{
    QStringList names;
    for (const QWidget *p : window.pages())
        if (!p->isHidden())
            names << p->objectName();
    return names;
}

// The main window on a store, shown, its show handler run.
struct Shell {
    std::unique_ptr<store::Store> store = store::Store::open();
    terral::MainWindow window{*store};
    ScriptedLogin login;

    Shell() { window.setLoginDialog(&login); }
    void start()
    {
        window.show();
        window.showFirstTime();
    }
};

} // namespace shelltest
