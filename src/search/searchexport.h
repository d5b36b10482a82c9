#pragma once
#include "core/outputdocument.h"
#include "search/searchcontext.h"
#include "search/searchrun.h"
#include "store/query.h"
#include <functional>
#include <memory>
#include <optional>

namespace store { class Store; class TableCursor; struct Location; }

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
    // For a result read on a connection of its own in the order another connection showed it: it is
    // checked as checkAgainst() checks, whatever the version, inside the export's own view of the
    // file; the origin is left as it is.
    void checkAlways(const ResultOrigin &origin) { m_mustMatch = &origin; }
    // Asked every so many rows with the rows written and how many there are (0: not known yet);
    // false stops the export, throwing WorkStopped: nothing is committed, the earlier file stays.
    void reportTo(std::function<bool(int done, int total)> carryOn) { m_carryOn = std::move(carryOn); }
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
    // As writeCsv() or, with `web`, writeHtml(), the document left in `out` with every byte on the
    // disk under its temporary name: the caller commits it, or drops it and the earlier file stays.
    int writeUncommitted(const SearchContext &context, bool web, std::unique_ptr<DocumentStream> &out);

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
    const ResultOrigin *m_mustMatch = nullptr;
    std::function<bool(int done, int total)> m_carryOn;
};

// An export of the result a window shows, written off the window's thread on a connection of its
// own. Made on the window's thread, it reads there only what the worker needs: the result's
// statement and its rows' order, and whether another program wrote to the file since the result
// was read. write() runs on the worker and touches nothing of the window's; finish() runs on the
// window's thread once it is done. The bytes are those an export through the window's own result
// would write: the same rows in the same order, rows added since the search not among them.
class ResultExport
{
public:
    enum class Kind { Csv, Html };
    // Posts a pending history record, as the description lookup would. `checkAlways`: the rows are
    // checked against the origin whatever the window's connection saw. Throws terral::Error.
    ResultExport(store::Store &shown, const SearchContext &context, Kind kind, const std::optional<ResultOrigin> &origin,
                 bool checkAlways = false);
    QString fileName() const;
    // On the worker: opens the file at `location`, checks the rows against the origin when another
    // program wrote since, and writes the document. Returns the rows written; throws terral::Error
    // or WorkStopped, leaving any earlier file as it was.
    int write(const store::Location &location, const std::function<bool(int done, int total)> &carryOn);
    // On the window's thread after write(). Another program may have written after the window's
    // look and before the worker's: when the window's connection saw a commit by then and the rows
    // were not checked, the document is dropped (the earlier file stays) and the export must run
    // again, checked (Again). Otherwise the document takes the earlier one's place; the window's
    // result stands on its last row and the history cursor where the description lookup ended, as
    // an export through them would leave them; the origin is marked as read at the version found
    // when this was made. Throws terral::Error when the document cannot be put in place.
    enum class Finished { Done, Again };
    Finished finish(store::Store &shown, std::optional<ResultOrigin> &origin);

private:
    SearchContext m_context;
    Kind m_kind;
    store::Query::Order m_rows;
    std::optional<ResultOrigin> m_recheck; // when another program wrote since the search
    qint64 m_versionNow = -1;
    bool m_looked = false; // the window's connection was asked for its version
    int m_historyRow = -1;
    std::unique_ptr<DocumentStream> m_document; // written, not yet in place
};

} // namespace terral
