#include "store/rowset.h"
#include "store/sqlitevalue.h"

namespace store {

void RowSet::reset(int columns)
{
    m_columns = columns;
    m_rowids.clear();
    m_cells.clear();
    m_arena.clear();
}

bool RowSet::readAll(sqlite3_stmt *stmt, bool firstRowReady, int rowidColumn, int first)
{
    const int n = sqlite3_column_count(stmt);
    bool ready = firstRowReady;
    if (!ready) {
        const int rc = sqlite3_step(stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            return false;
        ready = rc == SQLITE_ROW;
    }
    while (ready) {
        m_rowids.push_back(rowidColumn >= 0 ? sqlite3_column_int64(stmt, rowidColumn) : 0);
        for (int c = first; c < n; ++c) {
            const SqliteValue v = readSqliteColumn(stmt, c);
            Cell x;
            x.off = 0;
            x.len = 0;
            x.type = v.type;
            switch (v.type) {
            case Value::Null: break;
            case Value::Integer: x.i = v.integer; break;
            case Value::Real: x.d = v.real; break;
            case Value::Text:
                x.len = quint32(v.bytes);
                x.off = m_arena.size();
                m_arena.append(v.text, x.len);
                break;
            }
            m_cells.push_back(x);
        }
        const int rc = sqlite3_step(stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            return false;
        ready = rc == SQLITE_ROW;
    }
    return true;
}

Value RowSet::value(int row, int col) const
{
    const Cell &x = cell(row, col);
    switch (x.type) {
    case Value::Null: return Value::null();
    case Value::Integer: return Value::integer(x.i);
    case Value::Real: return Value::real(x.d);
    case Value::Text: return Value::text(QString::fromUtf8(m_arena.data() + x.off, qsizetype(x.len)));
    }
    return Value::null();
}

void RowSet::setValue(int row, int col, const Value &v)
{
    Cell &x = cell(row, col);
    x.type = v.type;
    x.len = 0;
    x.off = 0;
    switch (v.type) {
    case Value::Null: break;
    case Value::Integer: x.i = v.i; break;
    case Value::Real: x.d = v.d; break;
    case Value::Text: {
        const QByteArray u = v.s.toUtf8();
        x.off = m_arena.size();
        x.len = quint32(u.size());
        m_arena.append(u.constData(), size_t(u.size()));
    }
    }
}

std::vector<Value> RowSet::row(int r) const
{
    std::vector<Value> out;
    out.reserve(size_t(m_columns));
    for (int c = 0; c < m_columns; ++c)
        out.push_back(value(r, c));
    return out;
}

void RowSet::insertRow(int at, qint64 rowid)
{
    m_rowids.insert(m_rowids.begin() + at, rowid);
    Cell empty;
    empty.off = 0;
    empty.len = 0;
    empty.type = Value::Null;
    m_cells.insert(m_cells.begin() + ptrdiff_t(at) * m_columns, size_t(m_columns), empty);
}

void RowSet::removeRow(int at)
{
    m_rowids.erase(m_rowids.begin() + at);
    auto b = m_cells.begin() + ptrdiff_t(at) * m_columns;
    m_cells.erase(b, b + m_columns);
}

} // namespace store
