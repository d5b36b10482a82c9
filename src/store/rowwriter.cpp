/*
 * RowWriter prepares one INSERT naming every column of a Table, with one placeholder per column.
 * For each row it checks the width, binds the values by 1-based position, runs the statement to
 * get the new key, and resets it for reuse. RowStream asks the engine for a bulk stream and falls
 * back to a RowWriter when there is none. Both check every row's width first and count the rows
 * written.
 */
#include "store/rowwriter.h"
#include "store/database.h"
#include "store/engine.h"
#include "core/error.h"
#include <QStringList>

namespace store {

RowWriter::RowWriter(Database &db, const Table &table)
    : m_table(table), m_insert(std::make_unique<Statement>(db, insertSql(table)))
{
}

RowWriter::~RowWriter() = default;

QString RowWriter::insertSql(const Table &table)
{
    QStringList names, marks;
    for (const Column &c : table.columns) {
        names << QLatin1String(c.name);
        marks << QStringLiteral("?");
    }
    // Columns A and B of table X give "INSERT INTO X (A, B) VALUES (?, ?)".
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(QLatin1String(table.name), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
}

static void checkWidth(const Table &table, const std::vector<Value> &values)
{
    // Throws before anything is bound, naming the table, the number of values given and the number
    // of columns.
    if (values.size() != table.columns.size())
        throw terral::Error(QStringLiteral("%1: %2 valores para %3 colunas.")
                               .arg(QLatin1String(table.name))
                               .arg(values.size())
                               .arg(table.columns.size()));
}

qint64 RowWriter::write(const std::vector<Value> &values)
{
    checkWidth(m_table, values);
    for (size_t i = 0; i < values.size(); ++i)
        m_insert->bind(int(i) + 1, values[i]);
    const qint64 key = m_insert->insert();
    // The reset lets the same prepared statement take the next row's bindings.
    m_insert->reset();
    ++m_rows;
    return key;
}

RowStream::RowStream(Database &db, const Table &table) : m_table(table), m_stream(db.engine().rowStream(table))
{
    // A null stream means the engine offers none, so rows go through single inserts instead.
    if (!m_stream)
        m_writer = std::make_unique<RowWriter>(db, table);
}

RowStream::~RowStream() = default;

void RowStream::write(const std::vector<Value> &values)
{
    checkWidth(m_table, values);
    if (m_stream)
        m_stream->add(values);
    else
        m_writer->write(values);
    ++m_rows;
}

void RowStream::finish()
{
    if (m_stream)
        m_stream->finish();
    // Releases the fallback writer and its prepared statement once the rows are done.
    m_writer.reset();
}

} // namespace store
