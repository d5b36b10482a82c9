/*
 * Turns the season economics lines into three kinds of text: plain two-decimal fields for the CSV,
 * locale-grouped fields with unit-marked headings for people to read, and a whole HTML page.
 * composeCsv and composeHtml only append lines to a LineSink. writeCsv and writeHtml wrap a
 * DocumentStream in a StoppableSink, so each appended line passes through the carryOn check, and
 * they call commit only after composing has returned without throwing.
 */
#include "economics/economicsdocuments.h"
#include "core/htmlcsv.h"
#include "store/database.h"
#include "documents/numbertext.h"
#include "core/services.h"
#include "store/store.h"
#include <QLocale>
#include <algorithm>

namespace terral::economics {

QString numberText(const std::optional<double> &value)
{
    // An unknown figure becomes an empty cell, not "0.00".
    return value ? numbertext::twoDecimal(*value) : QString();
}

QStringList fields(const Line &line)
{
    // The three text columns come first, so figure f always lands at field f + 3; displayHeadings
    // and the HTML cell alignment rely on that offset.
    QStringList out{line.season, line.plot, line.cropColumn()};
    for (const auto &v : line.figures)
        out << numberText(v);
    return out;
}

QString displayText(const std::optional<double> &value)
{
    if (!value)
        return QString();
    // A copy of the shared locale. Resetting its options to the defaults lets the group separator
    // appear even if the shared locale has options that leave it out.
    QLocale grouped = store::valuetext::locale();
    grouped.setNumberOptions(QLocale::DefaultNumberOptions);
    QString s = grouped.toString(*value, 'f', 2);
    // A value that rounds to nothing carries no sign: "-0,00" would read as a loss.
    if (s.startsWith(grouped.negativeSign()) && !std::any_of(s.cbegin(), s.cend(), [](QChar c) {
            return c.isDigit() && c.digitValue() > 0;
        }))
        s.remove(0, grouped.negativeSign().size());
    return s;
}

QStringList displayFields(const Line &line)
{
    QStringList out{line.season, line.plot, line.cropColumn()};
    for (const auto &v : line.figures)
        out << displayText(v);
    return out;
}

const QStringList &displayHeadings()
{
    // Built once, on the first call, and shared by every later call.
    static const QStringList headings = [] {
        QStringList h = columnHeadings();
        for (int f = 0; f < FigureCount; ++f) {
            if (!isMoney(Figure(f)))
                continue;
            // Per-hectare figures get R$/ha, the three prices get R$/sc, and every other money
            // figure gets plain R$. Figures that are not money keep their heading unchanged.
            const QString unit = f == CostPerHectare || f == MarginPerHectare ? QStringLiteral("(R$/ha)")
                                 : f == EstimatedPrice || f == RealisedPrice || f == BreakEvenPrice
                                     ? QStringLiteral("(R$/sc)")
                                     : QStringLiteral("(R$)");
            // The offset of 3 skips Safra, Talhão and Cultura. This needs columnHeadings to hold
            // those three followed by one heading per figure.
            h[f + 3] += QLatin1Char(' ') + unit;
        }
        return h;
    }();
    return headings;
}

QString marginNote()
{
    return QStringLiteral("Margem: receita realizada menos o custo quando a lavoura já foi colhida; receita "
                          "estimada menos o custo antes da colheita. Os custos não contam os insumos "
                          "\"Cancelado\". No total de uma safra com várias culturas, as colunas em sacas ficam "
                          "vazias: sacas de culturas diferentes não se somam.");
}

void composeCsv(const std::vector<Line> &lines, LineSink &buffer)
{
    // Each value goes through csv::field before the values are joined with semicolons.
    const auto join = [](const QStringList &values) {
        QStringList quoted;
        quoted.reserve(values.size());
        for (const QString &v : values)
            quoted << csv::field(v);
        return quoted.join(QLatin1Char(';'));
    };
    // The CSV uses the bare headings and numberText, never the display forms: no units in the
    // headings and no thousands grouping in the numbers.
    buffer.append(join(columnHeadings()));
    for (const Line &l : lines)
        buffer.append(join(fields(l)));
}

void composeHtml(const std::vector<Line> &lines, const Heading &heading, LineSink &b)
{
    b.append(QStringLiteral("<!DOCTYPE html>"));
    b.append(QStringLiteral("<html lang=\"pt-BR\">"));
    b.append(QStringLiteral("<head>"));
    b.append(QStringLiteral("<meta charset=\"windows-1252\">"));
    b.append(QStringLiteral("<title>Economia da Safra</title>"));
    b.append(QStringLiteral("<style>"
                            "body{font-family:Tahoma,Arial,sans-serif;font-size:12px;color:#000080}"
                            "table{border-collapse:collapse}"
                            "th,td{border:1px solid #b0b8c8;padding:2px 4px}"
                            "th{background:#e4ecf4}"
                            "td.n{text-align:right;white-space:nowrap}"
                            "p.nota{font-size:11px;max-width:60em}"
                            "tr.subtotal td{font-weight:bold;background:#f2f5f9}"
                            "tr.total td{font-weight:bold;background:#e4ecf4}"
                            "</style>"));
    b.append(QStringLiteral("</head>"));
    b.append(QStringLiteral("<body>"));
    b.append(QStringLiteral("<h1>Economia da Safra</h1>"));
    // Farm and town are joined by a dash only when both are present. A town alone stands without
    // the dash, and with neither there is no paragraph at all.
    QString farm = html::escape(heading.farm);
    if (!heading.town.isEmpty())
        farm += (farm.isEmpty() ? QString() : QStringLiteral(" &ndash; ")) + html::escape(heading.town);
    if (!farm.isEmpty())
        b.append(QStringLiteral("<p>") + farm + QStringLiteral("</p>"));
    // The filters paragraph is written on every page, even when filterText returns nothing.
    b.append(QStringLiteral("<p>") + html::escape(filterText(heading.filters)) + QStringLiteral("</p>"));
    b.append(QStringLiteral("<p>Emitido em ") + html::escape(store::valuetext::formatDate(heading.date))
             + QStringLiteral("</p>"));
    b.append(QStringLiteral("<p class=\"nota\">") + html::escape(marginNote()) + QStringLiteral("</p>"));
    b.append(QStringLiteral("<table>"));
    QString row = QStringLiteral("<tr>");
    for (const QString &h : displayHeadings())
        row += QStringLiteral("<th>") + html::escape(h) + QStringLiteral("</th>");
    b.append(row + QStringLiteral("</tr>"));
    for (const Line &l : lines) {
        // Reassigning row here drops the previous line's cells. The class picks the subtotal or
        // total style from the style sheet above.
        switch (l.kind) {
        case Line::Planting: row = QStringLiteral("<tr>"); break;
        case Line::CropSubtotal: row = QStringLiteral("<tr class=\"subtotal\">"); break;
        case Line::SeasonTotal: row = QStringLiteral("<tr class=\"total\">"); break;
        }
        const QStringList values = displayFields(l);
        // The first three cells are text and left-aligned; every figure cell gets class "n", which
        // aligns it right and keeps it on one line.
        for (int i = 0; i < values.size(); ++i)
            row += (i < 3 ? QStringLiteral("<td>") : QStringLiteral("<td class=\"n\">")) + html::escape(values[i])
                   + QStringLiteral("</td>");
        b.append(row + QStringLiteral("</tr>"));
    }
    b.append(QStringLiteral("</table>"));
    // With no lines the table still carries its heading row, followed by this message.
    if (lines.empty())
        b.append(QStringLiteral("<p>Nenhuma lavoura com data de início atende aos filtros.</p>"));
    b.append(QStringLiteral("</body>"));
    b.append(QStringLiteral("</html>"));
}

void writeCsv(const std::vector<Line> &lines, const std::function<bool()> &carryOn)
{
    // The stream writes to the fixed name in the working folder. An exception from composing,
    // including a stop through carryOn, leaves commit unreached.
    DocumentStream out(QString::fromLatin1(csvFile));
    StoppableSink watched(out, carryOn);
    composeCsv(lines, watched);
    out.commit();
}

void writeHtml(const std::vector<Line> &lines, const Heading &heading, const std::function<bool()> &carryOn)
{
    DocumentStream out(QString::fromLatin1(htmlFile));
    StoppableSink watched(out, carryOn);
    composeHtml(lines, heading, watched);
    out.commit();
}

} // namespace terral::economics
