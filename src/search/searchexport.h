#pragma once
#include "core/outputdocument.h"
#include "search/searchcontext.h"
#include "search/searchrun.h"
#include <functional>
#include <optional>

namespace store { class Store; class TableCursor; }

namespace terral {

// The spreadsheet export and the web listing of the current search result.
// Result: they walk the general query's open result from its first row, leaving its last row
// current. Statement: they read the rows once straight from the general query's statement, which
// is left closed (a search set up with SearchRun::Opening::Deferred); the same rows in the same order.
class SearchExport
{
public:
    enum class Source { Result, Statement };
    explicit SearchExport(store::Store &store, Source source = Source::Result) : m_store(store), m_source(source) {}

    // For the window's result: how it was read. An export then first asks whether another program
    // wrote to the file since; when it did, a result with rows that program deleted, or changed so
    // that the search no longer lists them where they stand, is refused with terral::Error
    // (RecordChanged) before anything is written. One that passes is marked as read at the file's
    // version now. Rows added since are not the result's and change nothing.
    void checkAgainst(ResultOrigin &origin) { m_origin = &origin; }
    // How many rows of the open result, read now, are missing from the origin's statement run now or
    // stand out of its order. The result's current row is kept.
    int changedRows(const ResultOrigin &origin);

    // Each returns the number of rows written.
    int composeCsv(const SearchContext &context, LineSink &out);
    int composeHtml(const SearchContext &context, LineSink &out);
    // Writes "REL_EXCEL.CSV" / "REL_HTML.HTML" as it is composed; opening is the caller's. Throws
    // terral::Error, leaving any earlier file as it was.
    int writeCsv(const SearchContext &context);
    int writeHtml(const SearchContext &context);

    // DESHIS of the first history record with these plot, date and occurrence texts, walking the
    // history cursor from its first record; it stays on the record found, or on the last one.
    static std::optional<QString> historyDescription(store::TableCursor &history, const QString &plot,
                                                     const QString &date, const QString &occurrence);

private:
    class HistoryDescriptions;
    class Snapshot;
    int eachRow(const std::function<void(const QStringList &texts)> &take);
    store::Store &m_store;
    Source m_source;
    ResultOrigin *m_origin = nullptr;
};

} // namespace terral
