/*
 * Supplies the pieces the report composers share: the filtered main query, per-planting detail
 * queries, number parsing with row context, HTML-escaped cells, and the planting heading and
 * harvest rows written to a LineSink. A composer opens the plantings (openPlantings over TRL140),
 * reads each row with currentPlanting, opens that planting's detail rows with openDetailQuery on
 * lines from detailQueryLines, then writes plantingHeading and harvestRows. Column positions come
 * from the store schema by table and column name.
 */
#include "reports/reportparts.h"
#include "core/error.h"
#include "core/htmlcsv.h"
#include "core/messages.h"
#include "documents/numbertext.h"
#include "store/query.h"
#include "reports/rownotation.h"
#include "store/schema.h"
#include "store/value.h"

namespace terral::reportparts {

namespace {
// Position of a named column in the schema's table; callers keep the results in function statics,
// so each lookup runs only on the first call.
int column(const char *table, const char *name)
{
    return store::schema::table(QLatin1String(table))->indexOf(QLatin1String(name));
}

// A contains match for Like: "soja" becomes "%soja%".
QString like(const QString &text) { return QLatin1Char('%') + text + QLatin1Char('%'); }
} // namespace

void openMainQuery(store::Query &query, const QString &select, const QString &condition, const ReportFilters &filters,
                   const SupplierCondition *supplier)
{
    QStringList lines{select, condition};
    QList<std::pair<QString, QString>> parameters; // name, value
    // An empty filter adds neither a line nor a parameter, so bound positions stay dense: with
    // only plot and crop set, PCODTAL binds at 0 and PDESCUL at 1.
    const auto filter = [&](const QString &text, const QString &line, const QString &name) {
        if (text.isEmpty())
            return;
        lines << line;
        parameters.append({name, like(text)});
    };
    filter(filters.season, QStringLiteral(" and CODSFR Like :PCODSFR"), QStringLiteral("PCODSFR"));
    filter(filters.plot, QStringLiteral(" and CODTAL Like :PCODTAL"), QStringLiteral("PCODTAL"));
    filter(filters.crop, QStringLiteral(" and DESCUL Like :PDESCUL"), QStringLiteral("PDESCUL"));
    // The supplier line, when given, always comes after season, plot and crop, so its parameter
    // takes the last position.
    if (supplier)
        filter(filters.supplier, supplier->line, supplier->parameterName);
    // Sorts by the first four columns of the select; the caller's select decides which those are.
    lines << QStringLiteral(" order by 1,2,3,4");

    query.setSql(lines);
    // Bound by position, in the order of the lines: the names only document the placeholders.
    for (int i = 0; i < parameters.size(); ++i)
        query.setParameter(i, parameters[i].first, parameters[i].second);
    query.open();
}

void openPlantings(store::Query &query, const ReportFilters &filters)
{
    // No supplier condition: the harvest and field reports ignore that filter.
    openMainQuery(query, QStringLiteral("SELECT * FROM TRL140 "), QStringLiteral(" where DATINI > 01/01/1900"), filters);
}

Planting currentPlanting(const store::Query &q)
{
    // Initialised once on the first call and reused for every row after it.
    static const int season = column("TRL140", "CODSFR"), start = column("TRL140", "DATINI"),
                     plot = column("TRL140", "CODTAL"), crop = column("TRL140", "DESCUL"),
                     harvest = column("TRL140", "DATCOL"), sacks = column("TRL140", "ESTSAC"),
                     price = column("TRL140", "PERSAC");
    return {q.text(season), q.text(start), q.text(plot), q.text(crop), q.text(harvest), q.text(sacks), q.text(price)};
}

double plantingNumber(const QString &valueText, QStringView table, const char *column, const Planting &p)
{
    // An empty or unparsable text gives no value; the error names the planting's season, plot and
    // crop so the bad row can be found.
    const auto v = store::valuetext::parseNumber(valueText);
    if (!v)
        throw terral::Error(messages::reportValueNotANumber(valueText, table.toString(), QLatin1String(column),
                                                            p.season, p.plot, p.crop));
    return *v;
}

QStringList detailQueryLines(const QString &table, const QStringList &extra)
{
    // openDetailQuery binds only these three placeholders, at positions 0 to 2, so extra lines
    // must not add placeholders of their own.
    return QStringList{QStringLiteral("SELECT * FROM ") + table + QLatin1Char(' '),
                       QStringLiteral(" WHERE CODSFR = :VCODSFR AND CODTAL = :VCODTAL AND DESCUL = :VDESCUL")}
        + extra;
}

void openDetailQuery(store::Query &query, const QStringList &lines, const Planting &planting)
{
    // The same text for each planting keeps the prepared statement; setting it again per planting
    // is expected.
    query.setSql(lines);
    query.setParameter(0, QStringLiteral("VCODSFR"), planting.season);
    query.setParameter(1, QStringLiteral("VCODTAL"), planting.plot);
    query.setParameter(2, QStringLiteral("VDESCUL"), planting.crop);
    query.open();
}

QString cellText(const store::Query &query, int column)
{
    // Only &, < and > trigger escaping; the loop stops at the first one found.
    QString text = query.text(column);
    // Most values hold nothing to escape; they go out as they are, without a copy.
    for (QChar c : std::as_const(text))
        if (c == QLatin1Char('&') || c == QLatin1Char('<') || c == QLatin1Char('>'))
            return html::escape(text);
    return text;
}

void plantingHeading(LineSink &b, const Planting &p, const HeadingLine &estimateHeading, double estimate)
{
    static const HeadingLine season(QStringLiteral("SAFRA")), start(QStringLiteral("INICIO")),
        plot(QStringLiteral("TALHÃO")), crop(QStringLiteral("CULTURA")), harvestDate(QStringLiteral("DAT.COLHEITA")),
        sacks(QStringLiteral("EST.SACAS")), price(QStringLiteral("PREÇO SACA"));
    html::tableOpening(b);
    // The first two rows hold the planting's captions and values, with PLANEJADO marking the
    // estimate columns.
    ReportRow(b).headingCell(season).headingCell(start).headingCell(plot).headingCell(crop).tallBlankCells(4).end();
    ReportRow(b).tallValueCell(html::escape(p.season)).tallValueCell(html::escape(p.start))
        .valueCell(html::escape(p.plot))
        .valueCell(html::escape(p.crop)).valueCell(QStringLiteral("<B><U>PLANEJADO</U></B>")).tallBlankCells(3).end();
    b.append(QStringLiteral("<Font Size = 2>"));
    // Four blank cells shift the estimate captions and values into columns 5 to 8, under
    // PLANEJADO.
    ReportRow(b).tallBlankCells(4).headingCell(harvestDate).headingCell(sacks).headingCell(price)
        .headingCell(estimateHeading).end();
    ReportRow(b).blankCells(4).bareCell(html::escape(p.harvestDate)).valueCell(html::escape(p.sacksText))
        .valueCell(html::escape(p.priceText))
        .valueCell(numbertext::amount(estimate)).end();
}

double harvestRows(LineSink &b, store::Query &q, const Planting &planting)
{
    static const int date = column("TRL200", "DATCOL"), sacks = column("TRL200", "QTDSAC"),
                     price = column("TRL200", "PERSAC"), loss = column("TRL200", "PERPER");
    static const HeadingLine realisedTitle(QStringLiteral("REALIZADO")), dateHeading(QStringLiteral("DAT. COLHEITA")),
        sacksHeading(QStringLiteral("QTD. SACAS")), priceHeading(QStringLiteral("PREÇO SACAS")),
        resultHeading(QStringLiteral("RESULTADO")), lossHeading(QStringLiteral("% PERDA"));
    // With no TRL200 rows the REALIZADO headings are left out and the sum returned is 0.
    if (q.rowCount() > 0) {
        ReportRow(b).blankCells(4).headingCell(realisedTitle).blankCells(4).end();
        ReportRow(b).blankCells(4).headingCell(dateHeading).headingCell(sacksHeading).headingCell(priceHeading)
            .headingCell(resultHeading).headingCell(lossHeading).end();
    }
    double realised = 0;
    // q.first() rewinds, so the query's position on entry does not matter.
    for (q.first(); !q.eof(); q.next()) {
        const QString sacksText = q.text(sacks), priceText = q.text(price);
        // For example 120 sacks at 85.50 give 10260.00; a row whose text is not a number throws
        // here, and the rows already appended stay in the sink.
        const double result = plantingNumber(sacksText, u"TRL200", "QTDSAC", planting)
                              * plantingNumber(priceText, u"TRL200", "PERSAC", planting);
        realised += result;
        ReportRow(b).blankCells(4).valueCell(cellText(q, date)).valueCell(html::escape(sacksText))
            .valueCell(html::escape(priceText))
            .valueCell(numbertext::amount(result)).valueCell(cellText(q, loss)).end();
    }
    return realised;
}

} // namespace terral::reportparts
