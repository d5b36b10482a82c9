/*
 * Builds the SQL text a table cursor runs, from the table's columns and an optional version
 * column: reads by rowid, a key search and the writes. The column list is joined once in the
 * constructor and reused by both reads, so selected columns come in table order with the version
 * appended last when one is named. With a version, every write adds it as a final condition, so a
 * row changed since it was read is left alone.
 */
#include "store/tablestatements.h"
#include "store/dialect.h"
#include "store/rowwriter.h"
#include <QStringList>

namespace store {

namespace {
// Names in the table's order joined with ", ", so columns a and b give "a, b".
QString columnList(const Table &table)
{
    QStringList cols;
    for (const Column &c : table.columns)
        cols << QLatin1String(c.name);
    return cols.join(QStringLiteral(", "));
}
} // namespace

TableStatements::TableStatements(const Table &table, const QString &version)
    : m_table(table), m_name(QLatin1String(table.name)), m_columns(columnList(table)), m_version(version)
{
}

QString TableStatements::rowsByKey(int marks) const
{
    QStringList places;
    for (int i = 0; i < marks; ++i)
        places << QStringLiteral("?");
    // With marks 3 and version "v" on table t: "SELECT rowid, a, b, v FROM t WHERE rowid IN
    // (?,?,?)".
    const QString version = m_version.isEmpty() ? QString() : QStringLiteral(", ") + m_version;
    return QStringLiteral("SELECT rowid, %1%2 FROM %3 WHERE rowid IN (%4)")
        .arg(m_columns, version, m_name, places.join(QLatin1Char(',')));
}

QString TableStatements::rowByKey() const
{
    const QString version = m_version.isEmpty() ? QString() : QStringLiteral(", ") + m_version;
    return QStringLiteral("SELECT %1%2 FROM %3 WHERE rowid = ?").arg(m_columns, version, m_name);
}

TableStatements::Search TableStatements::keysWhere(const std::vector<TextCondition> &conditions) const
{
    Search search;
    QStringList where;
    for (const TextCondition &c : conditions) {
        // One condition on a column outside the table drops the whole search: the empty Search has
        // no sql and no binds.
        if (c.column < 0 || c.column >= int(m_table.columns.size()))
            return {};
        const Column &col = m_table.columns[size_t(c.column)];
        const QString name = QLatin1String(col.name);
        const bool text = col.kind == Kind::Text || col.kind == Kind::LongText;
        if (text && c.match == TextMatch::Exact) {
            // A text column's value text is its stored text (the index finds it); no value shows empty.
            where << (c.text.isEmpty() ? QStringLiteral("(%1 = ? OR %1 IS NULL)") : QStringLiteral("%1 = ?")).arg(name);
        } else {
            where << QStringLiteral("%1(%2, '%3', ?, %4)")
                         .arg(QLatin1String(dialect::matchFunction), name, QChar(char(col.kind)),
                              QLatin1String(c.match == TextMatch::Exact ? "0" : "1"));
        }
        // One bind per condition, in condition order, for the single "?" each clause adds.
        search.binds.push_back(Value::text(c.text));
    }
    search.sql = QStringLiteral("SELECT rowid FROM %1 WHERE %2 ORDER BY rowid").arg(m_name, where.join(QStringLiteral(" AND ")));
    return search;
}

QString TableStatements::insertRow() const { return RowWriter::insertSql(m_table); }

QString TableStatements::updateRow(const QList<int> &columns) const
{
    QStringList sets;
    // Indices are used unchecked, so each must be a column of the table.
    for (int c : columns)
        sets << QLatin1String(m_table.columns[size_t(c)].name) + QStringLiteral(" = ?");
    if (m_version.isEmpty())
        return QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(m_name, sets.join(QStringLiteral(", ")));
    // Written only over the version the edit began from.
    return QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ? AND %3 = ? RETURNING %3")
        .arg(m_name, sets.join(QStringLiteral(", ")), m_version);
}

QString TableStatements::deleteRow() const
{
    if (m_version.isEmpty())
        return QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(m_name);
    // A version that no longer matches deletes no row.
    return QStringLiteral("DELETE FROM %1 WHERE rowid = ? AND %2 = ?").arg(m_name, m_version);
}

} // namespace store
