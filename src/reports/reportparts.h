#pragma once
#include "core/outputdocument.h"
#include "reports/reportkinds.h"
#include "reports/rownotation.h"
#include <QStringList>

namespace store { class Query; }

// Pieces the report composers share: the main query with its filters, the planting heading,
// the per-planting detail query and the harvest rows.
namespace terral::reportparts {

// A supply kind's condition on its supplier column, bound when Edit2 holds text.
struct SupplierCondition {
    QString line;          // e.g. " and FORSEM Like :PFORSEM"
    QString parameterName; // "PFORSEM" or "PFORFER"
};

// Opens the main query: select line, first condition, one line per non-empty filter (season, plot,
// crop, then the supplier when a condition is given), " order by 1,2,3,4"; each filter bound at the
// next position as "%" + text + "%".
void openMainQuery(store::Query &query, const QString &select, const QString &condition, const ReportFilters &filters,
                   const SupplierCondition *supplier = nullptr);

// The plantings of TRL140 that have a start date, filtered by season, plot and crop.
void openPlantings(store::Query &query, const ReportFilters &filters);

// The current TRL140 row as value texts.
struct Planting {
    QString season, start, plot, crop, harvestDate, sacksText, priceText;
};
Planting currentPlanting(const store::Query &plantings);

// A number column's value text in a row of `planting`'s, as a number. Empty or odd text (a null, a
// stored NaN or infinity) throws terral::Error naming the table, the planting and the column.
double plantingNumber(const QString &valueText, QStringView table, const char *column, const Planting &planting);

// "SELECT * FROM <table> " and the planting-key condition, plus any further lines.
QStringList detailQueryLines(const QString &table, const QStringList &extra = {});
// Runs the same statement text for every planting so the prepared statement is reused; only the
// three key values change.
void openDetailQuery(store::Query &query, const QStringList &lines, const Planting &planting);

// A column of the current row as the report writes it: the value text, escaped for HTML.
QString cellText(const store::Query &query, int column);

// Steps shared by the harvest and field reports: table opening, the planting's heading and
// key rows, the estimate headings (the last one given) and the estimate row with `estimate`.
void plantingHeading(LineSink &b, const Planting &planting, const HeadingLine &estimateHeading, double estimate);

// The TRL200 rows of `planting`, already opened in `harvests`: the "REALIZADO" headings when
// there are rows, one row each; returns the sum of QTDSAC × PERSAC.
double harvestRows(LineSink &b, store::Query &harvests, const Planting &planting);

} // namespace terral::reportparts
