#pragma once
#include "store/schema.h"
#include "store/value.h"
#include <memory>
#include <vector>

namespace store {

class Database;
class Statement;

// Writes whole rows into one table, values in stored column order: the one place new rows are
// added outside the table cursor's post. The caller holds the transaction.
class RowWriter
{
public:
    RowWriter(Database &db, const Table &table);
    ~RowWriter();
    RowWriter(const RowWriter &) = delete;
    RowWriter &operator=(const RowWriter &) = delete;

    // Throws terral::Error when the values do not match the columns or the engine refuses the row.
    // Returns the key the row got.
    qint64 write(const std::vector<Value> &values);
    const Table &table() const { return m_table; }
    int rowsWritten() const { return m_rows; }

    // The statement that adds one row of `table` with every column given, in stored order.
    static QString insertSql(const Table &table);

private:
    const Table &m_table;
    std::unique_ptr<Statement> m_insert;
    int m_rows = 0;
};

class EngineRowStream;

// Whole tables written row after row, the keys not asked back and nothing else run on the
// connection until finish(): on a server one COPY per table instead of a round trip per row.
class RowStream
{
public:
    RowStream(Database &db, const Table &table);
    ~RowStream(); // an unfinished stream leaves its transaction to be rolled back
    RowStream(const RowStream &) = delete;
    RowStream &operator=(const RowStream &) = delete;

    void write(const std::vector<Value> &values); // throws terral::Error
    void finish();                                // throws terral::Error
    int rowsWritten() const { return m_rows; }

private:
    const Table &m_table;
    std::unique_ptr<EngineRowStream> m_stream;
    std::unique_ptr<RowWriter> m_writer; // where the engine has no stream
    int m_rows = 0;
};

} // namespace store
