#pragma once
#include "core/outputdocument.h"
#include "documents/documentheading.h"
#include "economics/seasoneconomics.h"

namespace terral::economics {

constexpr const char *csvFile = "REL_ECONOMIA.CSV";
constexpr const char *htmlFile = "REL_ECONOMIA.HTML";
constexpr const char *pdfFile = "REL_ECONOMIA.PDF";

// What stands above the table of the web page and the PDF.
using Heading = DocumentHeading;
using terral::filterText;
using terral::readHeading;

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

// Compose and save in the working folder; opening is the caller's. Throw terral::Error. `carryOn`
// is asked every so many lines; false throws WorkStopped with the earlier file kept.
void writeCsv(const std::vector<Line> &lines, const std::function<bool()> &carryOn = {});
void writeHtml(const std::vector<Line> &lines, const Heading &heading, const std::function<bool()> &carryOn = {});

} // namespace terral::economics
