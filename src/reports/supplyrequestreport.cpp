/*
 * Writes the supply request report for one input table: a title, a heading row, and one row for
 * each planned row of that table that passes the report filters and a supplier condition.
 * request() holds each supply's table, title, supplier condition and extra headings. compose()
 * opens the store's search query with them and writes every row through ReportRow.
 */
#include "core/htmlcsv.h"
#include "store/query.h"
#include "reports/reportcomposers.h"
#include "reports/reportparts.h"
#include "reports/rownotation.h"
#include "store/store.h"

namespace terral {

using namespace reportparts;

namespace {

struct Request {
    QString table;
    QString title;
    reportparts::SupplierCondition supplier;
    std::vector<HeadingLine> headings; // after "SAFRA", "INICIO", "TALHÃO", "CULTURA"
};

const Request &request(SupplyRequestReport::Supply supply)
{
    // Built once on first use and indexed by the Supply value, so the entries must stay in that
    // enum's order.
    static const Request requests[] = {
        {QStringLiteral("TRL150"), QStringLiteral("SOLICITAÇÃO DE SEMENTES"),
         {QStringLiteral(" and FORSEM Like :PFORSEM"), QStringLiteral("PFORSEM")},
         {QStringLiteral("TIP.SEM."), QStringLiteral("AREA"), QStringLiteral("POPULAÇÃO"), QStringLiteral("PESO"),
          QStringLiteral("% GER."), QStringLiteral("CUSTO"), QStringLiteral("SITUAÇÃO"), QStringLiteral("AGRONOMO"),
          QStringLiteral("FORNECEDOR")}},
        {QStringLiteral("TRL160"), QStringLiteral("SOLICITAÇÃO DE FERTILIZANTES"),
         {QStringLiteral(" and FORFER Like :FORFER"), QStringLiteral("PFORFER")},
         {QStringLiteral("FERTILIZANTE"), QStringLiteral("AREA"), QStringLiteral("NR APLIC."), QStringLiteral("DOSAGEM"),
          QStringLiteral("CUSTO"), QStringLiteral("SITUAÇÃO"), QStringLiteral("AGRONOMO"), QStringLiteral("FORNECEDOR")}},
        {QStringLiteral("TRL170"), QStringLiteral("SOLICITAÇÃO DE DEFENSIVOS"),
         {QStringLiteral(" and FORDES Like :FORFER"), QStringLiteral("PFORFER")},
         {QStringLiteral("TRATAMENTO"), QStringLiteral("DEFENSIVO"), QStringLiteral("AREA"), QStringLiteral("NR APLIC."),
          QStringLiteral("DOSAGEM"), QStringLiteral("NR DIAS"), QStringLiteral("CUSTO"), QStringLiteral("SITUAÇÃO"),
          QStringLiteral("AGRONOMO"), QStringLiteral("FORNECEDOR")}},
        {QStringLiteral("TRL180"), QStringLiteral("SOLICITAÇÃO DE OLEO DIESEL E OUTRAS DESPESAS"),
         {QStringLiteral(" and FOROLE Like :FORFER"), QStringLiteral("PFORFER")},
         {QStringLiteral("OPERAÇÃO"), QStringLiteral("AREA"), QStringLiteral("CONSUMO"), QStringLiteral("EQUIPAMENTO"),
          QStringLiteral("CUSTO"), QStringLiteral("SITUAÇÃO"), QStringLiteral("FORNECEDOR")}},
    };
    return requests[supply];
}

} // namespace

SupplyRequestReport::SupplyRequestReport(store::Store &store, Supply supply) : m_store(store), m_supply(supply) {}

void SupplyRequestReport::compose(LineSink &b, const ReportFilters &filters)
{
    const Request &r = request(m_supply);
    store::Query &items = m_store.searchQuery();
    // Only rows whose situation is "Planejado" are asked for; the supplier condition, a SQL
    // fragment with its parameter name, goes to openMainQuery along with the report filters.
    openMainQuery(items, QStringLiteral("SELECT * FROM ") + r.table + QLatin1Char(' '),
                  QStringLiteral(" where SITPLA = \"Planejado\""), filters, &r.supplier);

    html::titleBlock(b, r.title);
    html::tableOpening(b);
    // Static, so these four heading lines are built once for the life of the program and shared by
    // every report.
    static const HeadingLine season(QStringLiteral("SAFRA")), start(QStringLiteral("INICIO")),
        plot(QStringLiteral("TALHÃO")), crop(QStringLiteral("CULTURA"));
    // The heading row holds the four fixed headings, then the supply's own list, one cell each.
    ReportRow headings(b);
    headings.headingCell(season).headingCell(start).headingCell(plot).headingCell(crop);
    for (const HeadingLine &h : r.headings)
        headings.headingCell(h);
    headings.end();

    // Every column as it reads, the cost included: a request copies, it does not compute.
    for (items.first(); !items.eof(); items.next()) {
        ReportRow row(b);
        // The first two columns take tall cells with a second "&nbsp;"; every later column gets an
        // ordinary value cell, in the query's own column order.
        row.tallValueCell(cellText(items, 0)).tallValueCell(cellText(items, 1));
        for (int col = 2; col < items.columnCount(); ++col)
            row.valueCell(cellText(items, col));
        row.end();
    }
    html::tableClosing(b);
}

} // namespace terral
