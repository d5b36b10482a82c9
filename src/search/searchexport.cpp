#include "search/searchexport.h"
#include "core/htmlcsv.h"
#include "store/store.h"
#include <QHash>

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

// The history descriptions an export needs, read in one walk of the history cursor the first time
// one is asked for: the first record of each plot, date and occurrence, as historyDescription()
// finds it. Once done, the cursor is left where a search for the last row asked would have left it.
class SearchExport::HistoryDescriptions
{
public:
    explicit HistoryDescriptions(store::TableCursor &history) : m_history(history) {}
    ~HistoryDescriptions()
    {
        if (!m_read)
            return;
        try {
            if (m_lastFound >= 0)
                m_history.moveTo(m_lastFound);
            else
                m_history.last();
        } catch (...) {
            // The cursor's place is a courtesy to the history page; the document is already whole.
        }
    }

    std::optional<QString> find(const QString &plot, const QString &date, const QString &occurrence)
    {
        if (!m_read)
            read();
        const auto it = m_first.constFind(key(plot, date, occurrence));
        if (it == m_first.constEnd()) {
            m_lastFound = -1;
            return std::nullopt;
        }
        m_lastFound = it->row;
        return it->description;
    }

private:
    static QString key(const QString &plot, const QString &date, const QString &occurrence)
    {
        return plot + QChar(0) + date + QChar(0) + occurrence;
    }
    void read()
    {
        m_read = true;
        m_history.first(); // as a search would: a changed history record is posted first
        const int plot = m_history.columnIndex(QStringLiteral("CODTAL"));
        const int date = m_history.columnIndex(QStringLiteral("DATHIS"));
        const int occurrence = m_history.columnIndex(QStringLiteral("OCOTAL"));
        const int description = m_history.columnIndex(QStringLiteral("DESHIS"));
        // In the history's order, the first of records alike kept; the descriptions are taken
        // along, as the result asks for them in its own order.
        for (int row = 0, rows = m_history.rowCount(); row < rows; ++row) {
            const QString k = key(m_history.text(row, plot), m_history.text(row, date), m_history.text(row, occurrence));
            if (!m_first.contains(k))
                m_first.insert(k, {row, m_history.text(row, description)});
        }
    }

    struct Found {
        int row;
        QString description;
    };
    store::TableCursor &m_history;
    QHash<QString, Found> m_first;
    int m_lastFound = -1;
    bool m_read = false;
};

int SearchExport::eachRow(const std::function<void(const QStringList &texts)> &take)
{
    store::Query &q = m_store.searchQuery();
    if (m_source == Source::Statement)
        return q.stream(take);
    q.walk(take);
    return q.rowCount();
}

int SearchExport::composeCsv(const SearchContext &context, LineSink &buffer)
{
    HistoryDescriptions history(m_store.table(QStringLiteral("TRL085")));
    buffer.append(context.csvHeadings.join(QLatin1Char(';')));
    const int fromResult = int(context.csvHeadings.size()) - (context.historyDescription ? 1 : 0);
    QString line;
    return eachRow([&](const QStringList &texts) {
        line.resize(0); // keeps its room, where clear() would give it back
        csv::appendFields(line, texts, fromResult);
        if (context.historyDescription) {
            line += QLatin1Char(';');
            csv::appendField(line, history.find(texts.value(0), texts.value(1), texts.value(2)).value_or(QString()));
        }
        buffer.append(line);
    });
}

int SearchExport::composeHtml(const SearchContext &context, LineSink &buffer)
{
    HistoryDescriptions history(m_store.table(QStringLiteral("TRL085")));
    html::titleBlock(buffer, context.webTitle);
    html::tableOpening(buffer);
    html::rowOpening(buffer);
    for (const QString &heading : context.webHeadings)
        html::headerCell(buffer, heading);
    html::rowClosing(buffer);

    const int rows = eachRow([&](const QStringList &texts) {
        html::rowOpening(buffer);
        if (!context.historyDescription) {
            for (int col = 0; col < context.webHeadings.size(); ++col)
                html::valueCell(buffer, texts.value(col), col < 2 ? 2 : 1);
            html::rowClosing(buffer);
            return;
        }
        // A history row takes two table rows: plot and date, then occurrence and description.
        html::valueCell(buffer, texts.value(0), 2);
        html::valueCell(buffer, texts.value(1), 2);
        html::rowClosing(buffer);
        html::rowOpening(buffer);
        html::blankCell(buffer);
        html::cell(buffer, {QStringLiteral("Ocorrencia: "), html::escape(texts.value(2)), QStringLiteral("&nbsp;")});
        const auto description = history.find(texts.value(0), texts.value(1), texts.value(2));
        html::cell(buffer, description ? QStringList{html::escape(*description)} : QStringList());
        html::rowClosing(buffer);
    });
    html::tableClosing(buffer);
    html::endLine(buffer);
    return rows;
}

int SearchExport::writeCsv(const SearchContext &context)
{
    DocumentStream out(QString::fromLatin1(document::csv));
    const int rows = composeCsv(context, out);
    out.commit();
    return rows;
}

int SearchExport::writeHtml(const SearchContext &context)
{
    DocumentStream out(QString::fromLatin1(document::html));
    const int rows = composeHtml(context, out);
    out.commit();
    return rows;
}

} // namespace terral
