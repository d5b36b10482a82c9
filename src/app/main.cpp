#include "app/application.h"
#include "app/desktopservices.h"
#include "core/services.h"
#include "core/translations.h"
#include "core/version.h"
#include <cstdio>
#include <cstring>

namespace {

// The help, from just after the program's title.
constexpr const char *helpAfterTitle =
    ". Abre o banco de dados \"TERRAL.mdb\" da pasta atual;\n"
    "inicie o programa na pasta que guarda o banco de dados.\n"
    "\n"
    "Opções:\n"
    "  --version, -v   mostra a versão do programa e termina\n"
    "  --help, -h      mostra esta ajuda e termina\n";

} // namespace

int main(int argc, char *argv[])
{
    // Answered before any window or database is opened, so they work without a display too.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-v") == 0) {
            std::printf("TERRAL %s\n", TERRAL_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("Uso: terral [--version] [--help]\n\n%s%s", terral::applicationTitle, helpAfterTitle);
            return 0;
        }
    }
    terral::Application app(argc, argv);
    // The interface is Portuguese whatever the system's language: Qt's own dialogs too.
    terral::installPortugueseTranslations(app);
    terral::installDesktopServices();
    return terral::runProgram();
}
