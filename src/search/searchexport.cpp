#include "search/searchexport.h"
#include "core/htmlcsv.h"
#include "core/messages.h"
#include "store/store.h"
#include <QHash>
#include <algorithm>
#include <optional>
#include <vector>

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
    // The cursor is opened only when a description is asked for: most exports need none.
    explicit HistoryDescriptions(store::Store &store) : m_store(store) {}
    ~HistoryDescriptions()
    {
        if (!m_read)
            return;
        try {
            if (m_lastFound >= 0)
                m_history->moveTo(m_lastFound);
            else
                m_history->last();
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
        m_history = &m_store.table(QStringLiteral("TRL085"));
        m_read = true;
        store::TableCursor &history = *m_history;
        history.first(); // as a search would: a changed history record is posted first
        const int plot = history.columnIndex(QStringLiteral("CODTAL"));
        const int date = history.columnIndex(QStringLiteral("DATHIS"));
        const int occurrence = history.columnIndex(QStringLiteral("OCOTAL"));
        const int description = history.columnIndex(QStringLiteral("DESHIS"));
        // In the history's order, the first of records alike kept; the descriptions are taken
        // along, as the result asks for them in its own order.
        for (int row = 0, rows = history.rowCount(); row < rows; ++row) {
            const QString k = key(history.text(row, plot), history.text(row, date), history.text(row, occurrence));
            if (!m_first.contains(k))
                m_first.insert(k, {row, history.text(row, description)});
        }
    }

    struct Found {
        int row;
        QString description;
    };
    store::Store &m_store;
    store::TableCursor *m_history = nullptr;
    QHash<QString, Found> m_first;
    int m_lastFound = -1;
    bool m_read = false;
};

int SearchExport::changedRows(const ResultOrigin &origin)
{
    store::Query &shown = m_store.searchQuery();
    if (!shown.isOpen())
        return 0;
    const auto rowHash = [](const QStringList &texts) { return qHashRange(texts.cbegin(), texts.cend()); };

    // The rows the search gives now, by content, each with its place.
    store::Query again(m_store.database());
    again.setSql(origin.lines);
    if (origin.parameter)
        again.setParameter(0, QStringLiteral("Param1"), *origin.parameter);
    std::vector<std::pair<size_t, int>> now;
    again.stream([&](const QStringList &texts) { now.emplace_back(rowHash(texts), int(now.size())); });
    std::sort(now.begin(), now.end());

    // Each shown row's place among them, -1 when it has none (deleted: its texts read empty). Rows
    // alike take the places of their kind in turn, as both orders break ties by rowid.
    std::vector<int> taken(now.size()); // per run of equal contents, how many are taken
    std::vector<int> places;
    places.reserve(size_t(shown.rowCount()));
    const int current = shown.currentRow();
    shown.walk([&](const QStringList &texts) {
        const size_t h = rowHash(texts);
        const auto run = std::lower_bound(now.begin(), now.end(), std::make_pair(h, -1));
        const size_t start = size_t(run - now.begin());
        const size_t at = run == now.end() ? now.size() : start + size_t(taken[start]);
        if (at >= now.size() || now[at].first != h) {
            places.push_back(-1);
            return;
        }
        ++taken[start];
        places.push_back(now[at].second);
    });
    if (current >= 0)
        shown.moveTo(current);

    // The rows that still stand in the search's order: the longest rising run of places.
    std::vector<int> tails;
    for (int place : places) {
        if (place < 0)
            continue;
        const auto it = std::lower_bound(tails.begin(), tails.end(), place);
        if (it == tails.end())
            tails.push_back(place);
        else
            *it = place;
    }
    return int(places.size() - tails.size());
}

// One view of the file for a whole export of the shown result: the check that nobody changed it
// and the rows written. Nested in another, it only checks again, which then costs one pragma.
class SearchExport::Snapshot
{
public:
    Snapshot(SearchExport &exporter, const SearchContext &context)
    {
        if (exporter.m_source != Source::Result)
            return;
        // A pending history record is posted as the description lookup would post it, before the
        // read transaction that a post could not run inside.
        if (context.historyDescription)
            exporter.m_store.table(QStringLiteral("TRL085")).checkBrowseMode();
        store::Database &db = exporter.m_store.database();
        m_snapshot.emplace(db);
        if (exporter.m_mustMatch) {
            if (const int changed = exporter.changedRows(*exporter.m_mustMatch))
                throw Error(Error::Code::RecordChanged, messages::resultChangedElsewhere(changed));
            exporter.m_mustMatch = nullptr; // once per export: the view of the file is held
            return;
        }
        ResultOrigin *origin = exporter.m_origin;
        if (!origin)
            return;
        const qint64 version = db.dataVersion();
        if (version == origin->dataVersion)
            return;
        if (const int changed = exporter.changedRows(*origin))
            throw Error(Error::Code::RecordChanged, messages::resultChangedElsewhere(changed));
        origin->dataVersion = version;
    }

private:
    std::optional<store::ReadTransaction> m_snapshot;
};

int SearchExport::eachRow(const std::function<void(const QStringList &texts)> &take)
{
    store::Query &q = m_store.searchQuery();
    const int total = m_source == Source::Statement ? 0 : q.rowCount();
    int done = 0;
    const auto counted = [&](const QStringList &texts) {
        if (m_carryOn && done % 256 == 0 && !m_carryOn(done, total))
            throw WorkStopped();
        take(texts);
        ++done;
    };
    if (m_source == Source::Statement)
        return q.stream(m_carryOn ? counted : take);
    q.walk(m_carryOn ? counted : take);
    return q.rowCount();
}

int SearchExport::composeCsv(const SearchContext &context, LineSink &buffer)
{
    const Snapshot snapshot(*this, context);
    HistoryDescriptions history(m_store);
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
    const Snapshot snapshot(*this, context);
    HistoryDescriptions history(m_store);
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

int SearchExport::writeUncommitted(const SearchContext &context, bool web, std::unique_ptr<DocumentStream> &out)
{
    const Snapshot snapshot(*this, context); // refused before the document is begun
    out = std::make_unique<DocumentStream>(QString::fromLatin1(web ? document::html : document::csv));
    const int rows = web ? composeHtml(context, *out) : composeCsv(context, *out);
    out->finishWriting();
    return rows;
}

int SearchExport::writeCsv(const SearchContext &context)
{
    std::unique_ptr<DocumentStream> out;
    const int rows = writeUncommitted(context, false, out);
    out->commit();
    return rows;
}

int SearchExport::writeHtml(const SearchContext &context)
{
    std::unique_ptr<DocumentStream> out;
    const int rows = writeUncommitted(context, true, out);
    out->commit();
    return rows;
}

ResultExport::ResultExport(store::Store &shown, const SearchContext &context, Kind kind,
                           const std::optional<ResultOrigin> &origin, bool checkAlways)
    : m_context(context), m_kind(kind), m_rows(shown.searchQuery().order())
{
    if (context.historyDescription)
        shown.table(QStringLiteral("TRL085")).checkBrowseMode();
    if (!origin)
        return;
    // Only the window's connection tells whether another program wrote since the search.
    m_versionNow = shown.database().dataVersion();
    m_looked = true;
    if (checkAlways || m_versionNow != origin->dataVersion)
        m_recheck = origin;
}

QString ResultExport::fileName() const
{
    return QString::fromLatin1(m_kind == Kind::Csv ? document::csv : document::html);
}

int ResultExport::write(const store::Location &location, const std::function<bool(int done, int total)> &carryOn)
{
    const std::unique_ptr<store::Store> store = store::Store::openForQueries(location);
    SearchExport exporter(*store, m_rows.open && !m_rows.onDemand ? SearchExport::Source::Statement
                                                                   : SearchExport::Source::Result);
    if (m_rows.open && !m_rows.onDemand) {
        // Read whole, as no search result is: its statement run again.
        store->searchQuery().setSql(m_rows.lines);
        for (int i = 0; i < m_rows.parameters.size(); ++i)
            store->searchQuery().setParameter(i, QString(), m_rows.parameters[i]);
    } else {
        store->searchQuery().openInOrder(std::move(m_rows)); // the worker's query keeps the keys
    }
    if (m_recheck)
        exporter.checkAlways(*m_recheck);
    exporter.reportTo(carryOn);
    const int rows = exporter.writeUncommitted(m_context, m_kind == Kind::Html, m_document);
    if (m_context.historyDescription && rows > 0)
        m_historyRow = store->table(QStringLiteral("TRL085")).currentRow();
    return rows;
}

ResultExport::Finished ResultExport::finish(store::Store &shown, std::optional<ResultOrigin> &origin)
{
    // Against the version at the click: the window may have read its result again meanwhile.
    if (m_looked && !m_recheck && shown.database().dataVersion() != m_versionNow) {
        m_document.reset();
        return Finished::Again;
    }
    if (m_document)
        m_document->commit();
    if (origin && m_recheck)
        origin->dataVersion = m_versionNow;
    store::Query &q = shown.searchQuery();
    if (q.isOpen() && q.rowCount() > 0)
        q.moveTo(q.rowCount() - 1);
    if (m_historyRow >= 0)
        shown.table(QStringLiteral("TRL085")).moveTo(m_historyRow);
    return Finished::Done;
}

} // namespace terral
