#pragma once
#include "core/outputdocument.h"
#include "reports/seasoneconomics.h"
#include <QDate>

namespace terral::economics {

constexpr const char *csvFile = "REL_ECONOMIA.CSV";
constexpr const char *htmlFile = "REL_ECONOMIA.HTML";
constexpr const char *pdfFile = "REL_ECONOMIA.PDF";

// What stands above the table of the web page and the PDF.
struct Heading {
    QString farm;  // NOMEMP of the property record
    QString town;  // CIDEND and SIGUFS, "Rio Verde - GO"
    ReportFilters filters;
    QDate date;
};

// The property's first record, the filters and today's date from the installed clock.
Heading readHeading(store::Store &store, const ReportFilters &filters);

// "Safra: 2021/22 · Talhão: todos · Cultura: todas".
QString filterText(const ReportFilters &filters);

// A figure as the documents write it: two decimals, no thousands separator, empty when unknown.
QString numberText(const std::optional<double> &value);

// The line's 26 fields: Safra, Talhão, Cultura and the figures.
QStringList fields(const Line &line);

// What the page, the web page and the PDF show, for people to read rather than for spreadsheets:
// thousands grouped ("1.447.115,08"), the money columns headed with "R$".
QString displayText(const std::optional<double> &value);
QStringList displayFields(const Line &line);
const QStringList &displayHeadings();
// What Margem means and what the costs leave out, said under the heading of every view.
QString marginNote();

// The CSV: one heading line, one line per table line; REL_EXCEL.CSV's quoting and formula guard.
void composeCsv(const std::vector<Line> &lines, LineSink &buffer);
// A whole web page declaring Windows-1252, every text escaped, the numbers as displayText writes them.
void composeHtml(const std::vector<Line> &lines, const Heading &heading, LineSink &buffer);

// Compose and save in the working folder; opening is the caller's. Throw terral::Error.
void writeCsv(const std::vector<Line> &lines);
void writeHtml(const std::vector<Line> &lines, const Heading &heading);

} // namespace terral::economics
