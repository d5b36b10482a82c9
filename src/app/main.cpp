#include "application.h"
#include "desktopservices.h"
#include "services.h"
#include "store.h"
#include "usenhausu.h"
#include "uterral.h"

int main(int argc, char *argv[])
{
    terral::Application app(argc, argv);
    terral::installDesktopServices();

    std::unique_ptr<store::Store> store;
    if (!terral::guarded([&] { store = store::Store::open(); }))
        return 1;

    terral::TForm_TERRAL Form_TERRAL(*store);
    // Owned by the main window, so it carries no task-bar button of its own.
    auto *Form_Senha = new terral::TForm_Senha(&Form_TERRAL);
    Form_TERRAL.setLoginDialog(Form_Senha);
    Form_TERRAL.show();
    return app.exec();
}
