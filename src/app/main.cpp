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
    ". Abre a fazenda da PASTA, o banco de dados \"TERRAL.mdb\" que\n"
    "ela guarda; sem PASTA, a da pasta atual. Os documentos são gravados na pasta da fazenda.\n"
    "Uma PASTA sem \"TERRAL.mdb\" pode receber uma fazenda nova.\n"
    "\n"
    "Opções:\n"
    "  --banco CONEXAO abre o banco de dados do servidor PostgreSQL da cooperativa, como\n"
    "                  \"host=servidor dbname=terral user=nome\" (sem ela, o [banco] conexao=\n"
    "                  do TERRAL.ini da pasta, se houver); a senha vem do ~/.pgpass ou\n"
    "                  é pedida, com o usuário, na janela \"Senha de Usuário\"\n"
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
            std::printf("Uso: terral [PASTA] [--banco CONEXAO] [--version] [--help]\n\n%s%s", terral::applicationTitle,
                        helpAfterTitle);
            return 0;
        }
    }
    terral::Application app(argc, argv);
    // After Qt took its own options (-platform offscreen …) out of the arguments.
    QString folder, connection;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--banco") == 0 && i + 1 < argc)
            connection = QString::fromLocal8Bit(argv[++i]);
        else if (std::strncmp(argv[i], "--banco=", 8) == 0)
            connection = QString::fromLocal8Bit(argv[i] + 8);
        else if (argv[i][0] != '-' && folder.isEmpty())
            folder = QString::fromLocal8Bit(argv[i]);
    }
    // The interface is Portuguese whatever the system's language: Qt's own dialogs too.
    terral::installPortugueseTranslations(app);
    terral::installDesktopServices();
    return terral::runProgram(folder, connection);
}
