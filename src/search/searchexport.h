#pragma once
#include "core/outputdocument.h"
#include "search/searchcontext.h"
#include <optional>

namespace store { class Store; class TableCursor; }

namespace terral {

// The spreadsheet export and the web listing of the current search result.
// Both walk the general query from its first row, leaving its last row current.
class SearchExport
{
public:
    explicit SearchExport(store::Store &store) : m_store(store) {}

    void composeCsv(const SearchContext &context, LineSink &out);
    void composeHtml(const SearchContext &context, LineSink &out);
    // Writes "REL_EXCEL.CSV" / "REL_HTML.HTML" as it is composed; opening is the caller's. Throws
    // terral::Error, leaving any earlier file as it was.
    void writeCsv(const SearchContext &context);
    void writeHtml(const SearchContext &context);

    // DESHIS of the first history record with these plot, date and occurrence texts, walking the
    // history cursor from its first record; it stays on the record found, or on the last one.
    static std::optional<QString> historyDescription(store::TableCursor &history, const QString &plot,
                                                     const QString &date, const QString &occurrence);

private:
    class HistoryDescriptions;
    store::Store &m_store;
};

} // namespace terral
