/*
 * Composes the season plan and season result reports. A fixed table of four input sections is
 * resolved once per compose into query text and column indexes. Then, for each filtered planting,
 * it writes a heading with the estimated sale, each section's rows with its cost total, and a
 * summary of sale, cost and estimated result. The result variant drops rows whose SITPLA is
 * "Planejado" and adds the harvest with the realised sale and result. Plantings and detail rows
 * use the store's two queries, and the detail query is reopened for each section of each planting.
 */
#include "core/htmlcsv.h"
#include "documents/numbertext.h"
#include "store/query.h"
#include "reports/reportcomposers.h"
#include "reports/reportparts.h"
#include "reports/rownotation.h"
#include "store/schema.h"
#include "store/store.h"
#include <vector>

namespace terral {

using namespace reportparts;

namespace {

// A value cell, a lowered one ("&nbsp;" above the value), or a cost summed into the section total.
enum class CellKind { Value, Lowered, Cost };

// A column name of the section's table and how its value is written.
struct SectionCell {
    const char *column;
    CellKind kind;
};

// One input table as the harvest report lists it under its planting.
struct Section {
    // The table the schema lookup and the detail query use; it is also the context passed to
    // plantingNumber for cost texts.
    QString table;
    HeadingLine title;
    // One heading per entry of `cells`, in the same order; each of the four sections has as many
    // headings as cells.
    std::vector<HeadingLine> headings;
    std::vector<SectionCell> cells;
    int blanksBeforeTotal; // puts "Custo Total:" left of the "CUSTO" column
};

// The four sections in report order, built on the first call and then shared. Example for
// blanksBeforeTotal in TRL150: 4 leading blanks plus 6 cells put CUSTO at index 10, and 9 blanks
// plus the label put the total at index 10 too.
const std::vector<Section> &sections()
{
    using K = CellKind;
    static const std::vector<Section> s{
        {QStringLiteral("TRL150"), QStringLiteral("SEMENTES"),
         {QStringLiteral("DAT. INICIO"), QStringLiteral("SEMENTE"), QStringLiteral("ÁREA"), QStringLiteral("POP."),
          QStringLiteral("PESO"), QStringLiteral("% GER."), QStringLiteral("CUSTO"), QStringLiteral("SITUAÇÃO")},
         {{"DATINI", K::Value}, {"TIPSEM", K::Value}, {"AREUTI", K::Value}, {"POPPLA", K::Lowered}, {"PESSEM", K::Value},
          {"PERGER", K::Value}, {"CUSSEM", K::Cost}, {"SITPLA", K::Value}},
         9},
        {QStringLiteral("TRL160"), QStringLiteral("FERTILIZANTE"),
         {QStringLiteral("DAT.APL."), QStringLiteral("FERTILIZANTE"), QStringLiteral("ÁREA"), QStringLiteral("NR APL."),
          QStringLiteral("DOSAGEM"), QStringLiteral("CUSTO"), QStringLiteral("SITUAÇÃO")},
         {{"DATAPL", K::Value}, {"DESFER", K::Value}, {"AREUTI", K::Value}, {"NRSAPL", K::Lowered}, {"DOSAPL", K::Value},
          {"CUSFER", K::Cost}, {"SITPLA", K::Value}},
         8},
        {QStringLiteral("TRL170"), QStringLiteral("DEFENSIVO"),
         {QStringLiteral("DAT.APL."), QStringLiteral("TRATAMENTO"), QStringLiteral("DEFENSIVO"), QStringLiteral("ÁREA"),
          QStringLiteral("NR APL."), QStringLiteral("DOSAGEM"), QStringLiteral("NR DIAS"), QStringLiteral("CUSTO"),
          QStringLiteral("SITUAÇÃO")},
         {{"DATAPL", K::Value}, {"TRADEF", K::Value}, {"DESDEF", K::Value}, {"AREUTI", K::Lowered}, {"NRSAPL", K::Value},
          {"DOSAPL", K::Value}, {"NRSDIA", K::Value}, {"CUSFER", K::Cost}, {"SITPLA", K::Value}},
         10},
        {QStringLiteral("TRL180"), QStringLiteral("DESPESAS"),
         {QStringLiteral("DAT.APL."), QStringLiteral("OPERAÇÃO"), QStringLiteral("ÁREA"), QStringLiteral("CONSUMO"),
          QStringLiteral("EQUIPAMENTO"), QStringLiteral("CUSTO"), QStringLiteral("SITUAÇÃO")},
         {{"DATAPL", K::Value}, {"OPRREA", K::Value}, {"AREUTI", K::Value}, {"CONLIT", K::Lowered}, {"EQPUTI", K::Value},
          {"CUSDIE", K::Cost}, {"SITPLA", K::Value}},
         8},
    };
    return s;
}

// A section with its columns found once, by name, in the table's stored order.
struct PreparedSection {
    // Points into the static list from sections(), so it stays valid for as long as the program
    // runs.
    const Section *section;
    QStringList sql;
    // The column index for each entry of the section's cells, matched by position.
    std::vector<int> columns;
};

// Adds the section's rows and returns its total (0 when it wrote no total row).
double inputSection(LineSink &b, store::Query &q, const PreparedSection &s, const Planting &planting)
{
    const Section &sec = *s.section;
    // Title and heading rows appear only when the section has rows. A section without rows writes
    // nothing at all.
    if (q.rowCount() > 0) {
        ReportRow(b).blankCells(4).headingCell(sec.title).blankCells(4).end();
        ReportRow headings(b);
        headings.blankCells(4);
        for (const HeadingLine &h : sec.headings)
            headings.headingCell(h);
        headings.end();
    }
    double total = 0;
    for (q.first(); !q.eof(); q.next()) {
        ReportRow row(b);
        row.blankCells(4);
        for (size_t i = 0; i < sec.cells.size(); ++i) {
            const int col = s.columns[i];
            switch (sec.cells[i].kind) {
            case CellKind::Value: row.valueCell(cellText(q, col)); break;
            case CellKind::Lowered: row.loweredCell(cellText(q, col)); break;
            case CellKind::Cost: {
                // The cost text is converted with the table and column as context, then summed:
                // 1200.50 and 800 give a total of 2000.50.
                const double cost = plantingNumber(q.text(col), sec.table, sec.cells[i].column, planting);
                total += cost;
                row.valueCell(numbertext::twoDecimal(cost));
                break;
            }
            }
        }
        row.end();
    }
    // A total of zero or less writes no total row and adds nothing to the planting's cost.
    if (total > 0) {
        ReportRow(b).blankCells(sec.blanksBeforeTotal).bareCell(QStringLiteral("<B>Custo Total:</B>"))
            .valueCell(numbertext::twoDecimal(total)).blankCells().end();
        return total;
    }
    return 0;
}

} // namespace

HarvestReport::HarvestReport(store::Store &store, Variant variant) : m_store(store), m_variant(variant) {}

void HarvestReport::compose(LineSink &b, const ReportFilters &filters, PlantingMarks *marks)
{
    const bool result = m_variant == Result;
    // An extra condition appended to each section's query in the result variant; the plan variant
    // passes no condition and lists every row.
    const QStringList notPlanned{QStringLiteral(" and SITPLA <> \"Planejado\" ")};
    std::vector<PreparedSection> prepared;
    // Column indexes are looked up once per compose, by name, instead of once per row.
    for (const Section &s : sections()) {
        const store::Table *table = store::schema::table(s.table);
        PreparedSection p{&s, detailQueryLines(s.table, result ? notPlanned : QStringList()), {}};
        for (const SectionCell &c : s.cells)
            p.columns.push_back(table->indexOf(QLatin1String(c.column)));
        prepared.push_back(std::move(p));
    }
    const QStringList harvestSql = detailQueryLines(QStringLiteral("TRL200"));

    store::Query &plantings = m_store.searchQuery();
    store::Query &details = m_store.detailQuery();
    openPlantings(plantings, filters);

    html::titleBlock(b, result ? QStringLiteral("RESULTADO DA SAFRA") : QStringLiteral("PLANEJAMENTO DA SAFRA"));
    for (plantings.first(); !plantings.eof(); plantings.next()) {
        const Planting p = currentPlanting(plantings);
        // The estimated sale is sacks times price: 1000 × 80 = 80000.
        const double sale = plantingNumber(p.sacksText, u"TRL140", "ESTSAC", p)
                            * plantingNumber(p.priceText, u"TRL140", "PERSAC", p);
        static const HeadingLine saleHeading(QStringLiteral("VENDA SAFRA"));
        if (marks)
            marks->plantingBegins(p.season, p.start, p.plot, p.crop);
        plantingHeading(b, p, saleHeading, sale);

        // The sum of the section totals: seeds 12000 plus fertiliser 20000 gives 32000, and the
        // estimated result then shows 80000 − 32000 = 48000.
        double cost = 0;
        for (const PreparedSection &s : prepared) {
            openDetailQuery(details, s.sql, p);
            cost += inputSection(b, details, s, p);
        }

        ReportRow(b).blankCells(4).bareCell(QStringLiteral("<B>VENDA EST.:</B>"))
            .loweredCell(numbertext::amount(sale)).blankCells(2).emptyCell().blankCells(2).end();
        ReportRow(b).emptyCell().blankCells(3).bareCell(QStringLiteral("<B>CUSTO TOTAL:</B>"))
            .loweredCell(numbertext::amount(cost)).blankCells(2).emptyCell().blankCells(2).end();
        ReportRow(b).emptyCell().blankCells(3).bareCell(QStringLiteral("<B>RES.ESTIMADO:</B>"))
            .loweredCell(numbertext::amount(sale - cost)).blankCells(2).emptyCell()
            .blankCells(2).end();
        // A row of empty cells that spaces the summary from what follows.
        ReportRow(b).emptyCell().blankCells(3).emptyCell().blankCells(3).emptyCell().blankCells(2).end();

        // Only the result variant reads the harvest. The realised sale is set against the summed
        // cost, not the estimate: 90000 − 32000 gives a result of 58000.
        if (result) {
            openDetailQuery(details, harvestSql, p);
            const double realised = harvestRows(b, details, p);
            if (realised > 0) {
                ReportRow(b).blankCells(6).bareCell(QStringLiteral("<B>VENDA SAFRA:</B>"))
                    .valueCell(numbertext::amount(realised)).blankCells().end();
                ReportRow(b).blankCells(6).bareCell(QStringLiteral("<B>RESULTADO:</B>"))
                    .valueCell(numbertext::amount(realised - cost)).blankCells()
                    .end();
            }
        }
        b.append(QStringLiteral("</Font>"));
        // The break separates one planting's block from the next.
        b.append(QStringLiteral("<BR>"));
        if (marks)
            marks->plantingEnds();
    }
    html::tableClosing(b);
}

} // namespace terral
