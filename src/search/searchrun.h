#pragma once
#include "core/result.h"
#include "search/searchcontext.h"
#include <QStringList>
#include <optional>

namespace store { class Store; class Query; }

namespace terral {

// The statements of the search page, composed as Jet SQL lines.
namespace searchstatement {
// One line: "select * " + "from <table> order by 1".
QStringList setUp(const SearchContext &context);
// "select", " * FROM <table> ", the where piece of the choice or " " for "(Todos)", " order by 1,2".
// Nothing for a choice the context does not offer.
std::optional<QStringList> search(const SearchContext &context, const QString &choice);
// The value of :Param1: the filter text anywhere in the column.
QString parameter(const QString &filterText);
} // namespace searchstatement

// How a shown result was read: its statement, its parameter and the file's data version then. An
// export of the result compares that version with the file's to tell whether another program
// wrote to the file since, and then reads the statement again to see which rows it changed.
struct ResultOrigin {
    QStringList lines;
    std::optional<QString> parameter;
    qint64 dataVersion = -1;
};

// Set-up, search and pick on the general query and the shared table cursors.
class SearchRun
{
public:
    explicit SearchRun(store::Store &store) : m_store(store) {}

    // Now: the result is opened for the page. Deferred: only its statement and parameter are set,
    // for an export that reads the rows once straight from the statement (the command line).
    enum class Opening { Now, Deferred };
    // Every row of the context table, ordered by the first column. Throws terral::Error.
    void setUp(const SearchContext &context, Opening opening = Opening::Now);
    // The rows whose chosen column holds the filter text (every row for "(Todos)").
    // Refused, with the query untouched, for a choice the context does not offer. Throws
    // terral::Error when the database fails.
    Result<void> search(const SearchContext &context, const QString &choice, const QString &filterText,
                        Opening opening = Opening::Now);
    // Makes current, in the context table, the record of the result's current row; without an open
    // result the table is left as it is. True when a matching record was found. Throws terral::Error.
    bool pick(const SearchContext &context);
    // Whether the result has a current row that deleteCurrentRow() would delete.
    bool hasCurrentRow() const;
    // Deletes the result's current row from its table and from the result; the row after it becomes
    // current, or the one before it when it was the last. False, with nothing changed, when there is
    // no current row. Throws terral::Error, leaving the row where it was.
    bool deleteCurrentRow();
    // The shown result read again, as `origin` says it was read, after other people changed the
    // data: the same statement and parameter, the current row kept where the result still has it.
    // Nothing when the query now holds another statement (a report's). Throws terral::Error.
    void reread(ResultOrigin &origin);
    // How the result the last setUp() or search() opened was read; none when it opened none.
    const std::optional<ResultOrigin> &origin() const { return m_origin; }

private:
    void open(Opening opening, const std::optional<QString> &parameter);
    store::Store &m_store;
    std::optional<ResultOrigin> m_origin;
};

} // namespace terral
