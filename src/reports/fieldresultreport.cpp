/*
 * Composes the field result report, which weighs each filtered planting's expected result against
 * its realised result. Plantings are stepped through the store's search query. For each one, the
 * harvest rows are read through the detail query, which is reopened for every planting. When marks
 * are given, they bracket each planting's lines.
 */
#include "core/htmlcsv.h"
#include "documents/numbertext.h"
#include "store/query.h"
#include "reports/reportcomposers.h"
#include "reports/reportparts.h"
#include "reports/rownotation.h"
#include "store/store.h"

namespace terral {

using namespace reportparts;

FieldResultReport::FieldResultReport(store::Store &store) : m_store(store) {}

void FieldResultReport::compose(LineSink &b, const ReportFilters &filters, PlantingMarks *marks)
{
    const QStringList harvestSql = detailQueryLines(QStringLiteral("TRL200"));
    store::Query &plantings = m_store.searchQuery();
    store::Query &harvests = m_store.detailQuery();
    openPlantings(plantings, filters);

    html::titleBlock(b, QStringLiteral("RELATÓRIO RESULTADO DE LAVOURAS"));
    for (plantings.first(); !plantings.eof(); plantings.next()) {
        const Planting p = currentPlanting(plantings);
        // The expected result is estimated sacks times price per sack: 1000 sacks at 80 each gives
        // 80000.
        const double expected = plantingNumber(p.sacksText, u"TRL140", "ESTSAC", p)
                                * plantingNumber(p.priceText, u"TRL140", "PERSAC", p);
        static const HeadingLine expectedHeading(QStringLiteral("RES.ESPERADO"));
        // The begin mark comes before the heading and the end mark after the closing lines, so
        // every line of the planting falls between them.
        if (marks)
            marks->plantingBegins(p.season, p.start, p.plot, p.crop);
        plantingHeading(b, p, expectedHeading, expected);

        openDetailQuery(harvests, harvestSql, p);
        const double realised = harvestRows(b, harvests, p);
        // With no positive realised total, both rows are left out. Otherwise realised 90000
        // against expected 80000 writes a difference of 10000, and a shortfall writes a negative
        // one.
        if (realised > 0) {
            ReportRow(b).blankCells(6).bareCell(QStringLiteral("&nbsp;<B>RESULTADO:</B>"))
                .valueCell(numbertext::amount(realised)).blankCells().end();
            ReportRow(b).blankCells(6).bareCell(QStringLiteral("&nbsp;<B>DIFERENÇA:</B>"))
                .valueCell(numbertext::amount(realised - expected))
                .blankCells().end();
        }
        b.append(QStringLiteral("</Font>"));
        b.append(QStringLiteral("<BR>"));
        if (marks)
            marks->plantingEnds();
    }
    html::tableClosing(b);
}

} // namespace terral
