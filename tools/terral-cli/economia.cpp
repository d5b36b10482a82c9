/*
 * Runs the economia command: it parses and checks its own options, opens the store for queries,
 * composes the season's economics lines with the given filters and writes them as CSV, HTML or PDF
 * through the economics writers. Every check that needs only the arguments runs before the store
 * is opened and returns 2, while a terral::Error from the store or a writer returns 1. When
 * --saida is given, an OutputRedirect stays in place until the function returns, so whichever
 * writer runs creates its document at that path.
 */
#include "commands.h"
#include "output.h"
#include "core/messages.h"
#include "economics/economicsdocuments.h"
#include "economics/economicsprint.h"
#include "store/store.h"
#include "core/error.h"
#include <QCommandLineParser>
#include <QFileInfo>
#include <cstdio>
#include <optional>

int runEconomia(const QStringList &arguments, const store::Location &location)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Grava a economia da safra (custos por hectare e por saca, equilíbrio, margem) como REL_ECONOMIA.CSV,\n"
        "REL_ECONOMIA.HTML ou REL_ECONOMIA.PDF na pasta atual, a partir de TERRAL.mdb na mesma pasta.\n"
        "Os filtros vazios não são aplicados."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Mostra esta ajuda."));
    const QCommandLineOption format(QStringLiteral("formato"), QStringLiteral("csv, html ou pdf."),
                                    QStringLiteral("formato"));
    const QCommandLineOption season(QStringLiteral("safra"), QStringLiteral("Filtro de safra."), QStringLiteral("texto"));
    const QCommandLineOption plot(QStringLiteral("talhao"), QStringLiteral("Filtro de talhão."), QStringLiteral("texto"));
    const QCommandLineOption crop(QStringLiteral("cultura"), QStringLiteral("Filtro de cultura."),
                                  QStringLiteral("texto"));
    const QCommandLineOption saida = outputOption();
    parser.addOptions({help, format, season, plot, crop, saida});

    // Unknown options and options missing their value end here with status 2, before any other
    // check runs.
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "%s\n", qPrintable(terral::messages::wrongUsage(parser.errorText())));
        return 2;
    }
    if (parser.isSet(help)) {
        QString text = parser.helpText();
        // indexOf finds the end of Qt's first help line, and mid keeps that newline, so the
        // Portuguese usage line takes the place of Qt's line and the rest follows on the next
        // line.
        text = QStringLiteral("Uso: terral-cli economia --formato csv|html|pdf [opções]")
               + text.mid(text.indexOf(QLatin1Char('\n')));
        std::fputs(qPrintable(text.replace(QStringLiteral("Options:"), QStringLiteral("Opções:"))), stdout);
        return 0;
    }
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "%s\n",
                     qPrintable(terral::messages::unexpectedArgument(parser.positionalArguments().first())));
        return 2;
    }
    if (!parser.isSet(format)) {
        std::fprintf(stderr, "%s\n", qPrintable(terral::messages::economicsFormatMissing()));
        return 2;
    }
    // The value is lowered so that PDF or Csv as typed still match, and an unknown value is
    // reported in its lowered form.
    const QString kind = parser.value(format).toLower();
    if (kind != QLatin1String("csv") && kind != QLatin1String("html") && kind != QLatin1String("pdf")) {
        std::fprintf(stderr, "%s\n", qPrintable(terral::messages::unknownEconomicsFormat(kind)));
        return 2;
    }

    if (parser.isSet(saida))
        if (const QString refusal = outputRefusal(parser.value(saida)); !refusal.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(refusal));
            return 2;
        }

    // The fourth filter, which relatorio fills from --fornecedor, stays empty here, and empty
    // filters are not applied.
    const terral::ReportFilters filters{parser.value(season), parser.value(plot), parser.value(crop), QString()};
    const char *file = nullptr;
    bool nothing = false;
    // It is emplaced outside the try block, so it is still in place for the success message, and
    // its destructor puts the previous document storage back when the function returns.
    std::optional<OutputRedirect> redirect;
    if (parser.isSet(saida))
        redirect.emplace(parser.value(saida));
    try {
        auto store = store::Store::openForQueries(location);
        const auto lines = terral::economics::compose(*store, filters);
        // This is read before writing, so an empty result still gets a document and only adds a
        // warning after the success line.
        nothing = lines.empty();
        if (kind == QLatin1String("csv")) {
            terral::economics::writeCsv(lines);
            file = terral::economics::csvFile;
        } else if (kind == QLatin1String("html")) {
            terral::economics::writeHtml(lines, terral::economics::readHeading(*store, filters));
            file = terral::economics::htmlFile;
        } else {
            terral::economics::writePdf(lines, terral::economics::readHeading(*store, filters));
            file = terral::economics::pdfFile;
        }
    } catch (const terral::Error &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    // QFileInfo resolves either the --saida path or the fixed file name against the current
    // folder, so an absolute path is printed.
    std::printf("Economia da safra gravada em %s\n",
                qPrintable(QFileInfo(parser.isSet(saida) ? parser.value(saida) : QString::fromLatin1(file))
                               .absoluteFilePath()));
    if (nothing)
        std::fprintf(stderr, "%s\n", qPrintable(terral::messages::economicsNothingFound()));
    return 0;
}
