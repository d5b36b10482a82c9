/*
 * This is the entry point of terral-cli. It picks a GUI or console Qt application from the raw
 * arguments and answers the global help and version options. It then strips --banco from the
 * arguments to choose the database, refuses a file of the earlier version, and hands the remaining
 * arguments, with the command word first, to the matching run function. Usage errors exit with 2
 * and an old database file with 1, and any other status comes from the command.
 */
#include "commands.h"
#include "core/messages.h"
#include "core/translations.h"
#include "core/version.h"
#include "oldfile/jetfile.h"
#include "store/database.h"
#include <QDir>
#include <QFileInfo>
#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <memory>

static void usage(FILE *to)
{
    std::fputs("Uso: terral-cli <comando> [opções]\n"
               "Executado na pasta de trabalho, onde está TERRAL.mdb.\n"
               "Com --banco CONEXAO (depois do comando), ou com [banco] conexao=... no\n"
               "TERRAL.ini da pasta, lê o banco de dados do servidor PostgreSQL da cooperativa.\n\n"
               "Comandos:\n"
               "  pesquisa   grava o resultado de uma pesquisa como REL_EXCEL.CSV ou REL_HTML.HTML\n"
               "  relatorio  grava um relatório como REL_HTML.HTML ou REL_RELATORIO.PDF\n"
               "  economia   grava a economia da safra como REL_ECONOMIA.CSV, .HTML ou .PDF\n\n"
               "Opções:\n"
               "  -h, --help     Mostra esta ajuda.\n"
               "  -v, --version  Mostra a versão.\n\n"
               "Use \"terral-cli <comando> --help\" para as opções de cada comando.\n",
               to);
}

// A PDF is laid out with fonts, which only a GUI application has: economia (any format, as
// before) and relatorio --formato pdf.
static bool needsFonts(int argc, char **argv)
{
    // It reads argv directly because the application object, and so app.arguments(), does not
    // exist yet, and the command must be the first argument.
    if (argc < 2)
        return false;
    if (std::strcmp(argv[1], "economia") == 0)
        return true;
    if (std::strcmp(argv[1], "relatorio") != 0)
        return false;
    // Both --formato=pdf and --formato followed by pdf count, with pdf matched without regard to
    // case, just as relatorio lowers the value before comparing it.
    for (int i = 2; i < argc; ++i)
        if (strcasecmp(argv[i], "--formato=pdf") == 0
            || (std::strcmp(argv[i], "--formato") == 0 && i + 1 < argc && strcasecmp(argv[i + 1], "pdf") == 0))
            return true;
    return false;
}

int main(int argc, char **argv)
{
    std::unique_ptr<QCoreApplication> application;
    if (needsFonts(argc, argv)) {
        // It never shows a window, so it needs no display.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication &app = *application;
    QCoreApplication::setApplicationName(QStringLiteral("terral-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TERRAL_VERSION));
    // The command-line parser's own errors then read in Portuguese too.
    terral::installPortugueseTranslations(app);
    const QStringList args = app.arguments();
    // With no command at all the usage goes to stderr and the exit status is 2, while an explicit
    // request sends it to stdout with status 0.
    if (args.size() < 2 || args[1] == QLatin1String("--help") || args[1] == QLatin1String("-h")) {
        usage(args.size() < 2 ? stderr : stdout);
        return args.size() < 2 ? 2 : 0;
    }
    if (args[1] == QLatin1String("--version") || args[1] == QLatin1String("-v")) {
        std::printf("terral-cli %s\n", TERRAL_VERSION);
        return 0;
    }
    // The database to read, for every command: --banco, else TERRAL.ini, else TERRAL.mdb.
    QStringList rest = args.mid(1);
    QString connection;
    // Each --banco and its value are removed wherever they appear, before or after the command, so
    // the command parsers never see them. i steps back so the element that moves into the freed
    // slot is still examined, and when the option is given twice the last value wins.
    for (int i = 0; i < rest.size(); ++i) {
        if (rest[i] == QLatin1String("--banco") && i + 1 < rest.size()) {
            connection = rest[i + 1];
            rest.remove(i, 2);
            --i;
        } else if (rest[i].startsWith(QLatin1String("--banco="))) {
            // 8 is the length of --banco=, so --banco=abc leaves abc.
            connection = rest[i].mid(8);
            rest.remove(i);
            --i;
        } else if (rest[i] == QLatin1String("--banco")) {
            std::fprintf(stderr, "%s\n", qPrintable(terral::messages::wrongUsage(QStringLiteral("--banco CONEXAO"))));
            return 2;
        }
    }
    const store::Location location = store::Database::choose(connection, QDir::currentPath());
    // value(0) gives an empty string when nothing is left, for example after terral-cli --banco x,
    // and that empty string then falls through to the unknown-command message.
    const QString command = rest.value(0);
    // The earlier version's file is converted first, never read as it stands.
    const bool known = command == QLatin1String("pesquisa") || command == QLatin1String("relatorio")
                       || command == QLatin1String("economia");
    const QString database = location.file;
    // A server location has no file to inspect, so only a local file is tested, and only for a
    // known command, so a mistyped command still gets its own message.
    if (const oldfile::JetKind jet = location.isServer() ? oldfile::JetKind::None : oldfile::jetKind(database);
        known && jet != oldfile::JetKind::None) {
        const QString shown = QDir::toNativeSeparators(QFileInfo(database).absoluteFilePath());
        std::fprintf(stderr, "%s\n", qPrintable(terral::messages::oldFileFound(shown, oldfile::describe(jet))));
        return 1;
    }
    if (command == QLatin1String("pesquisa"))
        return runPesquisa(rest, location);
    if (command == QLatin1String("relatorio"))
        return runRelatorio(rest, location);
    if (command == QLatin1String("economia"))
        return runEconomia(rest, location);
    std::fprintf(stderr, "%s\n", qPrintable(terral::messages::unknownCommand(command)));
    usage(stderr);
    return 2;
}
