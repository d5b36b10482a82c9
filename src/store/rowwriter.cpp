#include "store/rowwriter.h"
#include "store/database.h"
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
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(QLatin1String(table.name), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
}

qint64 RowWriter::write(const std::vector<Value> &values)
{
    if (values.size() != m_table.columns.size())
        throw terral::Error(QStringLiteral("%1: %2 valores para %3 colunas.")
                               .arg(QLatin1String(m_table.name))
                               .arg(values.size())
                               .arg(m_table.columns.size()));
    for (size_t i = 0; i < values.size(); ++i)
        m_insert->bind(int(i) + 1, values[i]);
    const qint64 key = m_insert->insert();
    m_insert->reset();
    ++m_rows;
    return key;
}

} // namespace store
