#pragma once
#include "store/value.h"
#include <string>
#include <vector>

namespace store {

// Rows read from the engine, held compactly: one fixed-size cell per value, texts in one arena.
class RowSet
{
public:
    explicit RowSet(int columns = 0) : m_columns(columns) {}
    void reset(int columns);
    // A row read from the engine: its key, then each of its values in column order.
    void appendRow(qint64 rowid) { m_rowids.push_back(rowid); }
    void appendNull() { m_cells.push_back(Cell{}); }
    void appendInteger(qint64 i);
    void appendReal(double d);
    void appendText(const char *utf8, int bytes);

    int rowCount() const { return int(m_rowids.size()); }
    int columnCount() const { return m_columns; }
    qint64 rowid(int row) const { return m_rowids[size_t(row)]; }
    void setRowid(int row, qint64 id) { m_rowids[size_t(row)] = id; }
    bool isNull(int row, int col) const { return cell(row, col).type == Value::Null; }
    Value value(int row, int col) const;
    void setValue(int row, int col, const Value &v);
    std::vector<Value> row(int row) const;
    void insertRow(int at, qint64 rowid); // an empty row
    void removeRow(int at);

private:
    struct Cell {
        union {
            double d;
            qint64 i;
            quint64 off = 0;
        };
        quint32 len = 0;
        Value::Type type = Value::Null;
    };
    const Cell &cell(int row, int col) const { return m_cells[size_t(row) * size_t(m_columns) + size_t(col)]; }
    Cell &cell(int row, int col) { return m_cells[size_t(row) * size_t(m_columns) + size_t(col)]; }

    int m_columns = 0;
    std::vector<qint64> m_rowids;
    std::vector<Cell> m_cells;
    std::string m_arena; // UTF-8 texts; edits append, the old bytes stay until the next read
};

} // namespace store
