/*
 * Runs the relatorio command: it checks the report kind, format and output path, opens the store
 * for queries and generates the report as HTML or as a PDF. The kind must match a name from
 * reportKinds, and the format is html when --formato is absent. Argument mistakes exit with 2
 * before the store is opened and a terral::Error exits with 1, while a report that found no
 * planting still exits with 0 and a warning on stderr.
 */
#include "commands.h"
#include "output.h"
#include "core/messages.h"
#include "reports/reportframe.h"
#include "reports/reportprint.h"
#include "store/store.h"
#include "core/error.h"
#include <QCommandLineParser>
#include <QFileInfo>
#include <cstdio>
#include <optional>

namespace {
// Gives the names of every report kind, for the --tipo help and for the unknown-kind message.
QStringList kindNames()
{
    QStringList names;
    for (const terral::ReportKind &k : terral::reportKinds())
        names << k.name;
    return names;
}
} // namespace

int runRelatorio(const QStringList &arguments, const store::Location &location)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Grava um relatório como REL_HTML.HTML (ou, com --formato pdf, REL_RELATORIO.PDF em folhas A4) na pasta\n"
        "atual, a partir de TERRAL.mdb na mesma pasta.\n"
        "Os filtros vazios não são aplicados; o fornecedor vale só para as solicitações."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Mostra esta ajuda."));
    const QCommandLineOption kind(QStringLiteral("tipo"),
                                  QStringLiteral("Tipo do relatório, como na lista da página de relatórios: \"%1\".")
                                      .arg(kindNames().join(QStringLiteral("\", \""))),
                                  QStringLiteral("tipo"));
    const QCommandLineOption season(QStringLiteral("safra"), QStringLiteral("Filtro de safra."), QStringLiteral("texto"));
    const QCommandLineOption plot(QStringLiteral("talhao"), QStringLiteral("Filtro de talhão."), QStringLiteral("texto"));
    const QCommandLineOption crop(QStringLiteral("cultura"), QStringLiteral("Filtro de cultura."),
                                  QStringLiteral("texto"));
    const QCommandLineOption supplier(QStringLiteral("fornecedor"), QStringLiteral("Filtro de fornecedor."),
                                      QStringLiteral("texto"));
    const QCommandLineOption format(QStringLiteral("formato"), QStringLiteral("html (o padrão) ou pdf."),
                                    QStringLiteral("formato"), QStringLiteral("html"));
    const QCommandLineOption saida = outputOption();
    parser.addOptions({help, kind, season, plot, crop, supplier, format, saida});

    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "%s\n", qPrintable(terral::messages::wrongUsage(parser.errorText())));
        return 2;
    }
    if (parser.isSet(help)) {
        // Qt's own first line names the executable's path and is in English.
        QString text = parser.helpText();
        // mid keeps the newline that ends Qt's first line, so the Portuguese usage line takes that
        // line's place.
        text = QStringLiteral("Uso: terral-cli relatorio --tipo <tipo> [opções]") + text.mid(text.indexOf(QLatin1Char('\n')));
        std::fputs(qPrintable(text.replace(QStringLiteral("Options:"), QStringLiteral("Opções:"))), stdout);
        return 0;
    }
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(terral::messages::unexpectedArgument(parser.positionalArguments().first())));
        return 2;
    }
    if (!parser.isSet(kind)) {
        std::fprintf(stderr, "%s\n", qPrintable(terral::messages::reportKindMissing()));
        return 2;
    }
    // The window composes nothing for a kind it does not know; asked for by name here, such a
    // kind is a mistake to point out before any file is touched.
    if (!terral::findReportKind(parser.value(kind))) {
        std::fprintf(stderr, "%s\n", qPrintable(terral::messages::unknownReportKind(parser.value(kind), kindNames())));
        return 2;
    }

    // "PDF" or "Html" as typed: the format is a word, not a file name.
    const QString formatName = parser.value(format).toLower();
    // main gives relatorio a GUI application, which PDF fonts need, only when it sees --formato
    // pdf in the raw arguments. Any new way of asking for PDF here must be recognized there as
    // well.
    const bool pdf = formatName == QLatin1String("pdf");
    if (!pdf && formatName != QLatin1String("html")) {
        // Unlike the comparison above, the message shows the value as typed, not lowered.
        std::fprintf(stderr, "%s\n", qPrintable(terral::messages::unknownReportFormat(parser.value(format))));
        return 2;
    }

    if (parser.isSet(saida))
        if (const QString refusal = outputRefusal(parser.value(saida)); !refusal.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(refusal));
            return 2;
        }

    // Here all four filters are filled, the fourth from --fornecedor.
    const terral::ReportFilters filters{parser.value(season), parser.value(plot), parser.value(crop),
                                        parser.value(supplier)};
    int plantings = 0;
    // It is emplaced before the try block, so the redirect holds until the function returns and
    // the previous storage comes back after the success message.
    std::optional<OutputRedirect> redirect;
    if (parser.isSet(saida))
        redirect.emplace(parser.value(saida));
    try {
        auto store = store::Store::openForQueries(location);
        // The PDF generator reports the planting count through its last pointer, while the HTML
        // generator returns it.
        if (pdf)
            terral::generateReportPdf(*store, parser.value(kind), filters, terral::OpenDocument::No, nullptr, &plantings);
        else
            plantings = terral::generateReport(*store, parser.value(kind), filters, terral::OpenDocument::No);
    } catch (const terral::Error &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    // With --saida the given path is printed, otherwise the fixed file name, and QFileInfo makes
    // either one absolute against the current folder.
    const QString written = parser.isSet(saida) ? parser.value(saida)
                                                : QString::fromLatin1(pdf ? terral::reportPdfFile : terral::document::html);
    std::printf("Relatório gravado em %s\n", qPrintable(QFileInfo(written).absoluteFilePath()));
    // reportFoundNoPlanting decides from the kind and the count whether the warning applies. The
    // warning goes to stderr and the status stays 0.
    if (terral::reportFoundNoPlanting(parser.value(kind), plantings))
        std::fprintf(stderr, "%s\n", qPrintable(terral::messages::reportNothingFound()));
    return 0;
}
