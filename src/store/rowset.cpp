/*
 * Holds a result as one flat row-major vector of cells, m_columns cells per row, beside a vector
 * with one rowid per row. A text cell keeps only an offset and a length into a single UTF-8 byte
 * arena. Rows are filled by appendRow() followed by one append call per column, in column order.
 * value() decodes a cell back to a Value, and setValue() overwrites one. insertRow() and
 * removeRow() shift a whole row's cells, so reset() must first have set the column count.
 */
#include "store/rowset.h"

namespace store {

void RowSet::reset(int columns)
{
    m_columns = columns;
    m_rowids.clear();
    m_cells.clear();
    // Clearing the arena together with the cells keeps every text offset pointing inside it.
    m_arena.clear();
}

void RowSet::appendInteger(qint64 i)
{
    Cell x;
    x.type = Value::Integer;
    x.i = i;
    m_cells.push_back(x);
}

void RowSet::appendReal(double d)
{
    Cell x;
    x.type = Value::Real;
    x.d = d;
    m_cells.push_back(x);
}

void RowSet::appendText(const char *utf8, int bytes)
{
    Cell x;
    x.type = Value::Text;
    x.len = quint32(bytes);
    // The offset is the arena size before the append: with 5 bytes held, appending "abc" gives
    // offset 5 and length 3, and the arena grows to 8.
    x.off = m_arena.size();
    m_arena.append(utf8, size_t(bytes));
    m_cells.push_back(x);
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
    // off shares storage with i and d, so zeroing it and len leaves no stale text reference when
    // the new value is a number or null.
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
    // Cells of row `at` start at at * m_columns: with 3 columns, inserting at row 2 puts three
    // null cells at cells 6 to 8.
    m_cells.insert(m_cells.begin() + ptrdiff_t(at) * m_columns, size_t(m_columns), empty);
}

void RowSet::removeRow(int at)
{
    m_rowids.erase(m_rowids.begin() + at);
    auto b = m_cells.begin() + ptrdiff_t(at) * m_columns;
    // Removing a row leaves its text bytes in the arena.
    m_cells.erase(b, b + m_columns);
}

} // namespace store
