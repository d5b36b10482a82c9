#include "store/query.h"
#include "store/database.h"
#include "core/error.h"
#include <sqlite3.h>

namespace store {

Query::Query(Database &db, QObject *parent) : QObject(parent), m_db(db) {}

void Query::close()
{
    if (!m_open && m_rows.rowCount() == 0)
        return;
    emit aboutToReset();
    m_open = false;
    m_rows.reset(0);
    m_names.clear();
    m_kinds.clear();
    m_current = -1;
    m_eof = true;
    emit resetDone();
}

void Query::setSql(const QStringList &lines)
{
    close();
    m_lines = lines;
    m_params.clear();
}

void Query::setParameter(int position, const QString &, const QString &text)
{
    while (m_params.size() <= position)
        m_params << QString();
    m_params[position] = text;
}

void Query::open()
{
    close();
    m_translated = dialect::translate(m_lines);
    auto st = m_db.cached(m_translated.sql);
    for (int i = 0; i < m_translated.parameterCount; ++i)
        st->bind(i + 1, i < m_params.size() ? Value::text(m_params[i]) : Value::null());
    const int rc = sqlite3_step(st->handle());
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        m_db.fail(m_translated.sql);
    const int first = m_translated.rowidColumn ? 1 : 0;
    const int n = st->columnCount();
    emit aboutToReset();
    m_rows.reset(n - first);
    auto known = m_columns.constFind(st->handle());
    if (known == m_columns.constEnd() || known->names.size() != n - first) {
        Columns columns;
        for (int c = first; c < n; ++c) {
            columns.names << st->columnName(c);
            columns.kinds.push_back(schema::kindOf(columns.names.last()));
        }
        known = m_columns.insert(st->handle(), columns);
    }
    m_names = known->names;
    m_kinds = known->kinds;
    if (!m_rows.readAll(st->handle(), rc == SQLITE_ROW, m_translated.rowidColumn ? 0 : -1, first)) {
        m_rows.reset(0);
        emit resetDone();
        m_db.fail(m_translated.sql);
    }
    m_open = true;
    m_current = rowCount() > 0 ? 0 : -1;
    m_eof = rowCount() == 0;
    emit resetDone();
    emit currentChanged();
}

void Query::first()
{
    m_current = rowCount() > 0 ? 0 : -1;
    m_eof = rowCount() == 0;
    emit currentChanged();
}

void Query::next()
{
    if (m_current < 0 || m_current >= rowCount() - 1) {
        m_eof = true;
        return;
    }
    ++m_current;
    emit currentChanged();
}

void Query::moveTo(int row)
{
    if (rowCount() == 0)
        return;
    m_current = std::clamp(row, 0, rowCount() - 1);
    m_eof = false;
    emit currentChanged();
}

QString Query::text(int col) const { return m_current < 0 ? QString() : text(m_current, col); }

QString Query::text(int row, int col) const
{
    if (row < 0 || row >= rowCount() || col < 0 || col >= columnCount())
        return QString();
    return valuetext::format(m_kinds[size_t(col)], m_rows.value(row, col));
}

void Query::removeRow(int row)
{
    if (!m_translated.rowidColumn || row < 0 || row >= rowCount())
        return;
    m_db.checkWritable();
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(m_translated.table);
    {
        Transaction tx(m_db);
        Statement st(m_db, sql);
        st.bind(1, Value::integer(m_rows.rowid(row)));
        st.step();
        tx.commit();
    }
    emit aboutToRemoveRow(row);
    m_rows.removeRow(row);
    if (m_current >= rowCount())
        m_current = rowCount() - 1;
    emit rowRemoved(row);
    emit currentChanged();
}

} // namespace store
