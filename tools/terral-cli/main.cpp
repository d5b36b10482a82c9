#include "commands.h"
#include <QCoreApplication>
#include <cstdio>

static void usage(FILE *to)
{
    std::fputs("Uso: terral-cli <comando> [opções]\n"
               "Executado na pasta de trabalho, onde está TERRAL.mdb.\n\n"
               "Comandos:\n"
               "  pesquisa   grava o resultado de uma pesquisa como REL_EXCEL.CSV ou REL_HTML.HTML\n"
               "  relatorio  grava um relatório como REL_HTML.HTML\n\n"
               "Use \"terral-cli <comando> --help\" para as opções de cada comando.\n",
               to);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("terral-cli"));
    const QStringList args = app.arguments();
    if (args.size() < 2 || args[1] == QLatin1String("--help") || args[1] == QLatin1String("-h")) {
        usage(args.size() < 2 ? stderr : stdout);
        return args.size() < 2 ? 2 : 0;
    }
    const QStringList rest = args.mid(1);
    if (args[1] == QLatin1String("pesquisa"))
        return runPesquisa(rest);
    if (args[1] == QLatin1String("relatorio"))
        return runRelatorio(rest);
    std::fprintf(stderr, "Comando desconhecido: %s\n", qPrintable(args[1]));
    usage(stderr);
    return 2;
}
