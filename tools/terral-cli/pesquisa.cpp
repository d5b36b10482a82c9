/*
 * Runs the pesquisa command. It checks the context, format, output path and field against the
 * known search contexts. It then runs the search, or lists every record of the context when
 * --campo is absent, and exports the rows as CSV or HTML. Argument mistakes and a failed search
 * exit with 2, and a thrown terral::Error exits with 1. The --saida redirect is set up only after
 * the search has run, just before the export writes the document.
 */
#include "commands.h"
#include "output.h"
#include "core/messages.h"
#include "core/outputdocument.h"
#include "search/searchcontext.h"
#include "search/searchexport.h"
#include "search/searchrun.h"
#include "store/store.h"
#include "core/error.h"
#include <QCommandLineParser>
#include <cstdio>
#include <optional>

namespace {

void fail(const QString &message) { std::fprintf(stderr, "%s\n", qPrintable(message)); }

// Gives the keywords of every search context, in the order searchContexts yields them, for the
// help text and for the error messages that list the choices.
QStringList contextNames()
{
    QStringList names;
    for (const terral::SearchContext &c : terral::searchContexts())
        names << c.keyword;
    return names;
}

} // namespace

int runPesquisa(const QStringList &arguments, const store::Location &location)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Grava o resultado de uma pesquisa da pasta de trabalho como planilha (REL_EXCEL.CSV) "
                       "ou como página web (REL_HTML.HTML). Sem --campo, lista todos os registros do contexto."));
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Mostra esta ajuda."));
    const QCommandLineOption contextOption(QStringLiteral("contexto"),
                                           QStringLiteral("Contexto da pesquisa: %1.").arg(contextNames().join(QStringLiteral(", "))),
                                           QStringLiteral("contexto"));
    const QCommandLineOption fieldOption(QStringLiteral("campo"),
                                         QStringLiteral("Campo a filtrar, como na tela de pesquisa (\"(Todos)\" "
                                                        "lista todos os registros)."),
                                         QStringLiteral("campo"));
    const QCommandLineOption textOption(QStringLiteral("texto"),
                                        QStringLiteral("Texto procurado em qualquer parte do campo."),
                                        QStringLiteral("texto"));
    const QCommandLineOption formatOption(QStringLiteral("formato"), QStringLiteral("csv ou html."),
                                          QStringLiteral("formato"));
    parser.addOption(helpOption);
    parser.addOption(contextOption);
    parser.addOption(fieldOption);
    parser.addOption(textOption);
    parser.addOption(formatOption);
    const QCommandLineOption saida = outputOption();
    parser.addOption(saida);

    if (!parser.parse(arguments)) {
        fail(terral::messages::wrongUsage(parser.errorText()));
        return 2;
    }
    if (parser.isSet(helpOption)) {
        // Qt's own first line is English and names the executable's full path.
        QString help = parser.helpText();
        // The +1 drops Qt's first line together with its newline, and the usage line below ends in
        // its own newline. Without any newline, indexOf gives -1 and the whole text is kept.
        help = help.mid(help.indexOf(QLatin1Char('\n')) + 1);
        help.replace(QStringLiteral("Options:"), QStringLiteral("Opções:"));
        std::fputs(qPrintable(QStringLiteral("Uso: terral-cli pesquisa --contexto <contexto> [--campo <campo> "
                                             "[--texto <texto>]] --formato csv|html\n")
                              + help),
                   stdout);
        return 0;
    }
    if (!parser.positionalArguments().isEmpty()) {
        fail(terral::messages::unexpectedArgument(parser.positionalArguments().first()));
        return 2;
    }
    if (!parser.isSet(contextOption)) {
        fail(terral::messages::searchContextMissing(contextNames()));
        return 2;
    }
    const terral::SearchContext *context = terral::findSearchContext(parser.value(contextOption));
    if (!context) {
        fail(terral::messages::unknownSearchContext(parser.value(contextOption), contextNames()));
        return 2;
    }
    // There is no default here, so a missing --formato gives an empty value and fails the same
    // check as an unknown one, both with the missing-format message.
    const QString format = parser.value(formatOption).toLower();
    if (format != QLatin1String("csv") && format != QLatin1String("html")) {
        fail(terral::messages::searchFormatMissing());
        return 2;
    }
    if (parser.isSet(saida))
        if (const QString refusal = outputRefusal(parser.value(saida)); !refusal.isEmpty()) {
            fail(refusal);
            return 2;
        }
    const bool filtered = parser.isSet(fieldOption);
    // --texto only narrows a field, so it is refused without --campo instead of being ignored.
    if (!filtered && parser.isSet(textOption)) {
        fail(terral::messages::searchTextWithoutField());
        return 2;
    }
    const QString field = parser.value(fieldOption);
    // The field is checked before the store is opened, and an unknown one is reported together
    // with the field labels that the context offers.
    if (filtered && !terral::searchstatement::search(*context, field)) {
        fail(terral::messages::unknownSearchField(field) + QLatin1Char(' ')
             + terral::messages::searchFieldsOffered(context->fieldChoiceLabels()));
        return 2;
    }

    try {
        auto store = store::Store::openForQueries(location);
        terral::SearchRun run(*store);
        // Nothing is shown here, so the rows are read once, straight into the document.
        constexpr auto once = terral::SearchRun::Opening::Deferred;
        if (filtered) {
            // A search that fails is reported with its own message and exit status 2, not the 1
            // used for a thrown terral::Error.
            if (const terral::Result<void> searched = run.search(*context, field, parser.value(textOption), once);
                !searched) {
                fail(searched.error().message());
                return 2;
            }
        } else
            run.setUp(*context, once);
        terral::SearchExport out(*store, terral::SearchExport::Source::Statement);
        const bool csv = format == QLatin1String("csv");
        // It lives only inside the try block, so the previous document storage is back before the
        // function returns, including when an error is thrown.
        std::optional<OutputRedirect> redirect;
        if (parser.isSet(saida))
            redirect.emplace(parser.value(saida));
        // Both writers return the number of records written, which is printed. When it is zero a
        // warning is added, while the status stays 0.
        const int rows = csv ? out.writeCsv(*context) : out.writeHtml(*context);
        // Unlike the other commands, this prints the name as given, without making it absolute.
        const QString written = parser.isSet(saida) ? parser.value(saida)
                                                    : QString::fromLatin1(csv ? terral::document::csv : terral::document::html);
        std::printf("%s: %d registro(s).\n", qPrintable(written), rows);
        if (rows == 0)
            fail(terral::messages::searchNothingFound());
    } catch (const terral::Error &e) {
        fail(e.message());
        return 1;
    }
    return 0;
}
