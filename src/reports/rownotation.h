#pragma once
#include "core/htmlcsv.h"

namespace terral {

// A heading's line, made once and written into every row that shows it: a report repeats its few
// headings for every planting.
class HeadingLine
{
public:
    HeadingLine(const QString &heading) : m_line(html::headerLine(heading)) {}
    const QString &line() const { return m_line; }

private:
    QString m_line;
};

// One table row of a report, written cell by cell:
//   ReportRow(b).blankCells(4).bareCell(harvestDate).valueCell(sacks).valueCell(price).end();
// Every cell is its opening line, the lines named below, its closing line. A "tall" cell carries a
// second "&nbsp;" so that it lines up with two-line cells beside it. Each call takes its line as it
// stands: database values are escaped by the caller (terral::html::escape), literal lines such as
// "<B>Custo Total:</B>" are not.
class ReportRow
{
public:
    explicit ReportRow(LineSink &buffer);
    ReportRow &emptyCell();                          // no line
    ReportRow &blankCells(int times = 1);            // "&nbsp;"
    ReportRow &tallBlankCells(int times = 1);        // "&nbsp;", "&nbsp;"
    ReportRow &headingCell(const HeadingLine &heading); // the heading's line, "&nbsp;"
    ReportRow &headingCell(const QString &) = delete;    // make the line once, as a HeadingLine
    ReportRow &valueCell(const QString &line);       // line, "&nbsp;"
    ReportRow &tallValueCell(const QString &line);   // line, "&nbsp;", "&nbsp;"
    ReportRow &bareCell(const QString &line);        // line
    ReportRow &loweredCell(const QString &line);     // "&nbsp;", line
    void end();                                      // the row's closing line

private:
    LineSink &m_b;
};

} // namespace terral
