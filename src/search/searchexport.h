#pragma once
#include "core/outputdocument.h"
#include "search/searchcontext.h"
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
    int eachRow(const std::function<void(const QStringList &texts)> &take);
    store::Store &m_store;
    Source m_source;
};

} // namespace terral
