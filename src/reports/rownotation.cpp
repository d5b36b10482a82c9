#include "reports/rownotation.h"
#include "core/htmlcsv.h"

namespace terral {

namespace {
struct CellLines {
    QString opening, closing, nbsp;
};

// The cell's own lines, taken once from html::cell so they stay defined in one place. The rows
// write them line by line: a report runs to millions of lines, and a list per cell costs more
// than the lines themselves.
const CellLines &lines()
{
    static const CellLines l = [] {
        LineBuffer b;
        html::cell(b, {});
        return CellLines{b.lines().at(0), b.lines().at(1), QStringLiteral("&nbsp;")};
    }();
    return l;
}
} // namespace

ReportRow::ReportRow(LineSink &buffer) : m_b(buffer) { html::rowOpening(m_b); }

ReportRow &ReportRow::emptyCell()
{
    m_b.append(lines().opening);
    m_b.append(lines().closing);
    return *this;
}

ReportRow &ReportRow::blankCells(int times)
{
    const CellLines &l = lines();
    for (int i = 0; i < times; ++i) {
        m_b.append(l.opening);
        m_b.append(l.nbsp);
        m_b.append(l.closing);
    }
    return *this;
}

ReportRow &ReportRow::tallBlankCells(int times)
{
    const CellLines &l = lines();
    for (int i = 0; i < times; ++i) {
        m_b.append(l.opening);
        m_b.append(l.nbsp);
        m_b.append(l.nbsp);
        m_b.append(l.closing);
    }
    return *this;
}

ReportRow &ReportRow::headingCell(const HeadingLine &heading)
{
    m_b.append(lines().opening);
    m_b.append(heading.line());
    m_b.append(lines().nbsp);
    m_b.append(lines().closing);
    return *this;
}

ReportRow &ReportRow::valueCell(const QString &line)
{
    m_b.append(lines().opening);
    m_b.append(line);
    m_b.append(lines().nbsp);
    m_b.append(lines().closing);
    return *this;
}

ReportRow &ReportRow::tallValueCell(const QString &line)
{
    m_b.append(lines().opening);
    m_b.append(line);
    m_b.append(lines().nbsp);
    m_b.append(lines().nbsp);
    m_b.append(lines().closing);
    return *this;
}

ReportRow &ReportRow::bareCell(const QString &line)
{
    m_b.append(lines().opening);
    m_b.append(line);
    m_b.append(lines().closing);
    return *this;
}

ReportRow &ReportRow::loweredCell(const QString &line)
{
    m_b.append(lines().opening);
    m_b.append(lines().nbsp);
    m_b.append(line);
    m_b.append(lines().closing);
    return *this;
}

void ReportRow::end() { html::rowClosing(m_b); }

} // namespace terral
