#include "search/searchexport.h"
#include "core/htmlcsv.h"
#include "store/store.h"

namespace terral {

std::optional<QString> SearchExport::historyDescription(store::TableCursor &history, const QString &plot,
                                                        const QString &date, const QString &occurrence)
{
    const int codtal = history.columnIndex(QStringLiteral("CODTAL"));
    const int dathis = history.columnIndex(QStringLiteral("DATHIS"));
    const int ocotal = history.columnIndex(QStringLiteral("OCOTAL"));
    history.first();
    while (!history.eof()) {
        if (history.text(codtal) == plot && history.text(dathis) == date && history.text(ocotal) == occurrence)
            return history.text(QStringLiteral("DESHIS"));
        history.next();
    }
    return std::nullopt;
}

std::optional<QString> SearchExport::descriptionOfCurrentRow()
{
    const store::Query &q = m_store.searchQuery();
    return historyDescription(m_store.table(QStringLiteral("TRL085")), q.text(0), q.text(1), q.text(2));
}

void SearchExport::composeCsv(const SearchContext &context, LineBuffer &buffer)
{
    buffer.clear();
    buffer.append(context.csvHeadings.join(QLatin1Char(';')));
    store::Query &q = m_store.searchQuery();
    const int fromResult = int(context.csvHeadings.size()) - (context.historyDescription ? 1 : 0);
    for (q.first(); !q.eof(); q.next()) {
        QStringList fields;
        for (int col = 0; col < fromResult; ++col)
            fields << csv::field(q.text(col));
        if (context.historyDescription)
            fields << csv::field(descriptionOfCurrentRow().value_or(QString()));
        buffer.append(fields.join(QLatin1Char(';')));
    }
}

void SearchExport::composeHtml(const SearchContext &context, LineBuffer &buffer)
{
    buffer.clear();
    html::titleBlock(buffer, context.webTitle);
    html::tableOpening(buffer);
    html::rowOpening(buffer);
    for (const QString &heading : context.webHeadings)
        html::headerCell(buffer, heading);
    html::rowClosing(buffer);

    store::Query &q = m_store.searchQuery();
    for (q.first(); !q.eof(); q.next()) {
        html::rowOpening(buffer);
        if (!context.historyDescription) {
            for (int col = 0; col < context.webHeadings.size(); ++col)
                html::valueCell(buffer, q.text(col), col < 2 ? 2 : 1);
            html::rowClosing(buffer);
            continue;
        }
        // A history row takes two table rows: plot and date, then occurrence and description.
        html::valueCell(buffer, q.text(0), 2);
        html::valueCell(buffer, q.text(1), 2);
        html::rowClosing(buffer);
        html::rowOpening(buffer);
        html::blankCell(buffer);
        html::cell(buffer, {QStringLiteral("Ocorrencia: "), html::escape(q.text(2)), QStringLiteral("&nbsp;")});
        const auto description = descriptionOfCurrentRow();
        html::cell(buffer, description ? QStringList{html::escape(*description)} : QStringList());
        html::rowClosing(buffer);
    }
    html::tableClosing(buffer);
    html::endLine(buffer);
}

void SearchExport::writeCsv(const SearchContext &context, LineBuffer &buffer)
{
    composeCsv(context, buffer);
    document::save(buffer, QString::fromLatin1(document::csv));
}

void SearchExport::writeHtml(const SearchContext &context, LineBuffer &buffer)
{
    composeHtml(context, buffer);
    document::save(buffer, QString::fromLatin1(document::html));
}

} // namespace terral
