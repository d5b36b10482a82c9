#pragma once
#include "store/dialect.h"
#include "store/rowset.h"
#include <QHash>
#include <QObject>
#include <QStringList>

namespace store {

class Database;

// A general query: statement lines, parameters by position, rows read whole.
class Query : public QObject
{
    Q_OBJECT
public:
    explicit Query(Database &db, QObject *parent = nullptr);

    void close();
    void setSql(const QStringList &lines); // closes the query
    const QStringList &sql() const { return m_lines; }
    // Parameter n, counted from 0 in order of appearance. The name documents; binding is by position.
    void setParameter(int position, const QString &name, const QString &text);
    void open();
    bool isOpen() const { return m_open; }
    const QString &table() const { return m_translated.table; }

    int rowCount() const { return m_rows.rowCount(); }
    int columnCount() const { return m_rows.columnCount(); }
    QString columnName(int col) const { return m_names.value(col); }
    int currentRow() const { return m_current; }
    void first();
    void next();
    bool eof() const { return m_eof; }
    void moveTo(int row);
    QString text(int col) const;           // the current row's value text
    QString text(int row, int col) const;
    // Deletes the row's record from the table the query reads, and the row from the result.
    void removeRow(int row);

signals:
    void aboutToReset();
    void resetDone();
    void aboutToRemoveRow(int row);
    void rowRemoved(int row);
    void currentChanged();

private:
    Database &m_db;
    QStringList m_lines;
    QStringList m_params;
    Translated m_translated;
    RowSet m_rows;
    QStringList m_names;
    std::vector<Kind> m_kinds;
    // Names and kinds of each prepared statement's columns, found once: the reports open the
    // same few statements once per planting.
    struct Columns {
        QStringList names;
        std::vector<Kind> kinds;
    };
    QHash<const void *, Columns> m_columns;
    bool m_open = false;
    bool m_eof = true;
    int m_current = -1;
};

} // namespace store
