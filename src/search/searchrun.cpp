/*
 * Composes the search page's statements as lists of SQL lines and runs them on the store's one
 * search query, which the page's grid also shows. setUp and search close the query and set the new
 * statement. When opened now, they read it inside one read snapshot and keep the statement,
 * parameter and data version as the origin. reread repeats that reading for the same statement
 * after others' changes. pick moves the context table's cursor to the result's current record, and
 * deleteCurrentRow removes that row.
 */
#include "search/searchrun.h"
#include "core/messages.h"
#include "store/store.h"
#include <algorithm>

namespace terral {

namespace searchstatement {

QStringList setUp(const SearchContext &context)
{
    return {QStringLiteral("select * ") + QStringLiteral("from ") + context.table + QStringLiteral(" order by 1")};
}

std::optional<QStringList> search(const SearchContext &context, const QString &choice)
{
    QString where;
    // The all-fields choice filters nothing: the where piece is a blank and search() binds no
    // parameter, so the filter text is ignored.
    if (choice == QLatin1String(allFieldsChoice)) {
        where = QStringLiteral(" ");
    } else if (const auto *f = context.choice(choice)) {
        where = QStringLiteral(" where ") + f->column + QStringLiteral(" Like :Param1");
    } else {
        // An unknown choice is refused here, before search() closes or changes the query.
        return std::nullopt;
    }
    return QStringList{QStringLiteral("select"), QStringLiteral(" * FROM ") + context.table + QLatin1Char(' '), where,
                       QStringLiteral(" order by 1,2")};
}

// For the filter "ab", the value is "%ab%".
QString parameter(const QString &filterText) { return QLatin1Char('%') + filterText + QLatin1Char('%'); }


} // namespace searchstatement

void SearchRun::setUp(const SearchContext &context, Opening opening)
{
    store::Query &q = m_store.searchQuery();
    q.close();
    q.setSql(searchstatement::setUp(context));
    open(opening, std::nullopt);
}

Result<void> SearchRun::search(const SearchContext &context, const QString &choice, const QString &filterText,
                               Opening opening)
{
    const auto lines = searchstatement::search(context, choice);
    if (!lines)
        return refuse(Error(messages::unknownSearchField(choice)));
    store::Query &q = m_store.searchQuery();
    q.close();
    q.setSql(*lines);
    std::optional<QString> parameter;
    if (choice != QLatin1String(allFieldsChoice)) {
        parameter = searchstatement::parameter(filterText);
        q.setParameter(0, QStringLiteral("Param1"), *parameter);
    }
    open(opening, parameter);
    return {};
}

void SearchRun::open(Opening opening, const std::optional<QString> &parameter)
{
    // Reset first, so a deferred opening, or an open that throws, leaves no origin.
    m_origin.reset();
    if (opening != Opening::Now)
        return;
    store::Query &q = m_store.searchQuery();
    // The version and the rows' order from one snapshot of the file.
    store::ReadTransaction snapshot(m_store.database());
    const qint64 version = m_store.database().dataVersion();
    q.open(store::Query::Reading::OnDemand);
    m_origin = ResultOrigin{q.sql(), parameter, version};
}

void SearchRun::reread(ResultOrigin &origin)
{
    store::Query &q = m_store.searchQuery();
    if (!q.isOpen() || q.sql() != origin.lines)
        return;
    const int row = q.currentRow();
    store::ReadTransaction snapshot(m_store.database());
    const qint64 version = m_store.database().dataVersion();
    q.open(store::Query::Reading::OnDemand);
    // Row 7 of a result that now has 5 rows becomes row 4; row 0, or a result without rows, is not
    // moved.
    if (row > 0 && q.rowCount() > 0)
        q.moveTo(std::min(row, q.rowCount() - 1));
    origin.dataVersion = version;
}

bool SearchRun::pick(const SearchContext &context)
{
    const store::Query &q = m_store.searchQuery();
    if (!q.isOpen())
        return false;
    store::TableCursor &t = m_store.table(context.table);
    const int row = q.currentRow(); // no row: every key compares as empty text
    t.first();
    if (context.pickByPrefix) {
        const SearchContext::PickKey &k = context.pickKeys.first();
        // Prefix picking uses only the first pick key, matched at the start of the column without
        // regard to case.
        return t.locate(k.column, q.text(row, k.position), store::TableCursor::Match::PrefixIgnoringCase);
    }
    // The first record holding every key, asked of the file; without one the table is left on
    // its last row, where a walk through it would end.
    std::vector<store::TableCursor::Condition> keys;
    for (const SearchContext::PickKey &k : context.pickKeys)
        keys.push_back({t.columnIndex(k.column), q.text(row, k.position), store::TableCursor::Match::Exact});
    const int found = t.findRow(keys);
    if (found < 0) {
        t.last();
        return false;
    }
    t.moveTo(found);
    return true;
}

bool SearchRun::hasCurrentRow() const
{
    const store::Query &q = m_store.searchQuery();
    return q.isOpen() && q.currentRow() >= 0;
}

bool SearchRun::deleteCurrentRow()
{
    if (!hasCurrentRow())
        return false;
    store::Query &q = m_store.searchQuery();
    q.removeRow(q.currentRow());
    return true;
}

} // namespace terral
