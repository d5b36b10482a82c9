/*
 * Runs the importar command. It parses the command's own options, finds the table named on the
 * command line, opens the database that --banco or the current folder selects, and passes the
 * spreadsheet to store::TableImport. The import first prints the detected format and how each
 * heading maps to a column, or that the heading is skipped. It then runs in one of three modes
 * chosen by the flags, and a callback prints each refused or warned line. A summary of checked,
 * valid, refused and warned lines follows. The exit status is 0 when nothing was refused, 1 on
 * refusals or any thrown error, and 2 on wrong usage.
 */
#include "importar.h"
#include "core/error.h"
#include "core/messages.h"
#include "store/database.h"
#include "store/tableimport.h"
#include <QCommandLineParser>
#include <QDir>
#include <cstdio>

namespace terraldb {

namespace {

// These are the statuses the help text promises. Refused also covers a file that could not be
// read, because every caught error ends in it.
enum Exit { Stored = 0, Refused = 1, WrongUsage = 2 };

// Appends the newline itself, so callers pass bare lines; qPrintable converts through the local
// 8-bit encoding.
void say(FILE *to, const QString &line) { std::fputs(qPrintable(line + QLatin1Char('\n')), to); }

QString help()
{
    // Builds one indented row per importable table, the table name followed by its page title,
    // which fills the %1 of the text below.
    QStringList titles;
    for (const QString &t : store::importnames::tables())
        titles << QStringLiteral("  %1  %2").arg(t, store::importnames::title(t));
    return QStringLiteral(
               "Uso: terral-db importar TABELA ARQUIVO [--simular] [--so-validas] [--banco CONEXAO]\n"
               "\n"
               "Importa a planilha ARQUIVO (CSV salvo pelo Excel ou pelo LibreOffice) na tabela TABELA de\n"
               "\"TERRAL.mdb\", numa única transação. TABELA é o nome da tabela ou o título da página:\n"
               "%1\n"
               "\n"
               "A primeira linha dá os nomes das colunas, como a página os mostra ou como o TERRAL os\n"
               "exporta (REL_EXCEL.CSV). Se alguma linha é recusada, nada é gravado.\n"
               "\n"
               "  --simular     Mostra o que seria feito com cada linha e não grava nada.\n"
               "  --so-validas  Grava as linhas válidas e salva as recusadas, com o motivo, em\n"
               "                ARQUIVO-recusadas.csv, ao lado do original.\n"               "  --banco CONEXAO\n"
               "                Importa no banco de dados do servidor PostgreSQL (sem ela, o do\n"
               "                TERRAL.ini da pasta, se houver).\n"
               "\n"
               "Saída: 0 todas as linhas gravadas, 1 linhas recusadas (nada gravado sem --so-validas)\n"
               "ou o arquivo não pôde ser lido, 2 uso incorreto.\n")
        .arg(titles.join(QLatin1Char('\n')));
}

int wrongUsage(const QString &why)
{
    // Prints the reason on stderr and returns the usage status, so each check in importar ends
    // with a single return.
    say(stderr, why);
    say(stderr, QStringLiteral("Use \"terral-db importar --help\" para ver como."));
    return WrongUsage;
}

} // namespace

int importar(const QStringList &arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Ajuda."));
    const QCommandLineOption simulate(QStringLiteral("simular"), QStringLiteral("Não grava nada."));
    const QCommandLineOption validOnly(QStringLiteral("so-validas"), QStringLiteral("Grava só as linhas válidas."));
    const QCommandLineOption serverOption(QStringLiteral("banco"), QStringLiteral("Conexão com o servidor."),
                                          QStringLiteral("CONEXAO"));
    parser.addOptions({helpOption, simulate, validOnly, serverOption});
    // QCommandLineParser takes the first element as the program name, so a name is put in front of
    // the words that followed "importar".
    if (!parser.parse(QStringList{QStringLiteral("terral-db")} + arguments))
        return wrongUsage(parser.errorText());
    // Help takes priority over every other argument and counts as success.
    if (parser.isSet(helpOption)) {
        std::fputs(qPrintable(help()), stdout);
        return Stored;
    }
    const QStringList args = parser.positionalArguments();
    // Exactly two positionals are needed, the table and the file; with three or more, the third is
    // named as unexpected.
    if (args.size() < 2)
        return wrongUsage(QStringLiteral("Informe a tabela e o arquivo: terral-db importar TABELA ARQUIVO."));
    if (args.size() > 2)
        return wrongUsage(QStringLiteral("Argumento inesperado: %1.").arg(args.at(2)));
    // A null result means neither a table name nor a page title matched, and the error then lists
    // the accepted names.
    const store::Table *table = store::importnames::tableNamed(args.at(0));
    if (!table)
        return wrongUsage(QStringLiteral("Tabela desconhecida: %1. Use uma destas: %2.")
                              .arg(args.at(0), store::importnames::tables().join(QStringLiteral(", "))));

    try {
        // With an empty --banco value, choose looks in the current folder, where a TERRAL.ini may
        // name a server.
        auto db = store::Database::open(store::Database::choose(parser.value(serverOption), QDir::currentPath()));
        store::TableImport import(*db, *table, args.at(1));
        say(stdout, import.formatText());
        // matching() is indexed like headings(). A negative entry means the heading matched no
        // column; any other entry indexes table->columns. For example, headings ["Código", "Obs"]
        // with matching [0, -1] print the first column's name and then "(não importada)".
        for (int h = 0; h < import.headings().size(); ++h) {
            const int c = import.matching().at(h);
            say(stdout, QStringLiteral("  \"%1\" -> %2").arg(import.headings().at(h),
                                                          c < 0 ? QStringLiteral("(não importada)")
                                                                : QLatin1String(table->columns[size_t(c)].name)));
        }
        // --simular wins when both flags are given. Check writes nothing, ValidOnly stores the
        // good lines, and the default AllOrNothing stores nothing if any line is refused.
        const auto mode = parser.isSet(simulate)    ? store::TableImport::Mode::Check
                          : parser.isSet(validOnly) ? store::TableImport::Mode::ValidOnly
                                                    : store::TableImport::Mode::AllOrNothing;
        // The callback runs once per line. Refusals are printed in place of warnings, so a refused
        // line never shows its warnings.
        const store::ImportSummary done = import.run(mode, [](const store::ImportLine &line) {
            if (line.refused())
                say(stdout, QStringLiteral("Linha %1: %2").arg(line.line).arg(line.refusals.join(QStringLiteral("; "))));
            else if (!line.warnings.isEmpty())
                say(stdout, QStringLiteral("Linha %1: %2").arg(line.line).arg(line.warnings.join(QStringLiteral("; "))));
        });
        namespace msg = terral::messages;
        // The valid count is derived as lines minus refused: 10 lines with 2 refused report 8
        // valid.
        say(stdout, msg::importChecked(done.lines, done.lines - done.refused, done.refused, done.warned));
        // A simulation ends after the summary, since nothing was stored or saved.
        if (mode == store::TableImport::Mode::Check)
            return done.refused ? Refused : Stored;
        // The stored count is shown when something was stored or nothing was refused, so an empty
        // file still reports zero stored. An all-or-nothing run with refusals skips this line.
        if (done.stored > 0 || done.refused == 0)
            say(stdout, msg::importStored(done.stored, QLatin1String(table->name)));
        // A non-empty refusedFile means the refused lines were saved beside the input. Otherwise,
        // refusals mean nothing was stored.
        if (!done.refusedFile.isEmpty())
            say(stdout, msg::importRefusedSaved(done.refused, QDir::toNativeSeparators(done.refusedFile)));
        else if (done.refused)
            say(stderr, msg::importNothingStored(done.refused));
        return done.refused ? Refused : Stored;
    } catch (const terral::Error &e) {
        say(stderr, e.message());
    } catch (const std::exception &e) {
        say(stderr, QString::fromLocal8Bit(e.what()));
    }
    return Refused;
}

} // namespace terraldb
