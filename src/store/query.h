#pragma once
#include "store/dialect.h"
#include "store/rowcache.h"
#include "store/rowset.h"
#include <QHash>
#include <QObject>
#include <QStringList>
#include <functional>
#include <vector>

namespace store {

class Database;
class Statement;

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
    // Whole: every row read at once. OnDemand: the rows' order first (their rowids), the rows
    // themselves in windows as they are asked for; for a statement that reads all columns of one
    // table, filtered and ordered at most ("select * from ... where ... order by ..."), otherwise
    // as Whole.
    enum class Reading { Whole, OnDemand };
    static constexpr int windowRows = 64;
    static constexpr int keptRows = 2048;
    void open(Reading reading = Reading::Whole);
    bool isOpen() const { return m_open; }
    // Rows held in memory now.
    int keptRowCount() const { return m_onDemand ? m_kept.size() : m_rows.rowCount(); }
    const QString &table() const { return m_translated.table; }

    int rowCount() const { return m_onDemand ? int(m_keys.size()) : m_rows.rowCount(); }
    int columnCount() const { return int(m_kinds.size()); }
    QString columnName(int col) const { return m_names.value(col); }
    int currentRow() const { return m_current; }
    void first();
    void next();
    bool eof() const { return m_eof; }
    void moveTo(int row);
    QString text(int col) const;           // the current row's value text
    QString text(int row, int col) const;
    // Every row from the first, in order, its value texts handed to `take`; afterwards the last row
    // is current, as after a walk with next(). The rows are read in windows and not kept: an export
    // reads each once.
    void walk(const std::function<void(const QStringList &texts)> &take);
    // The rows an OnDemand opening and a walk would give, in the same order, read once straight
    // from the statement without opening the query (it is left closed) or keeping any row: for a
    // caller that reads a result once and never shows it. Returns the number of rows.
    int stream(const std::function<void(const QStringList &texts)> &take);

    // What an open result is made of, to be read again on another connection: its statement, its
    // parameters and, for a result read on demand, its rows' order (their rowids; a result read
    // whole has none, and a closed one is not open).
    struct Order {
        QStringList lines;
        QStringList parameters;
        std::vector<qint64> keys;
        bool open = false;
        bool onDemand = false;
    };
    Order order() const;
    // Opens this query, on its own connection, over the rows of another's result read on demand:
    // the same rows in the same order, read in windows as they are asked for; no statement is run
    // for their order, so rows added since are not among them and rows deleted since read empty.
    // Throws terral::Error.
    void openInOrder(Order order);
    // Deletes the row's record from the table the query reads, and the row from the result.
    void removeRow(int row);

signals:
    void aboutToReset();
    void resetDone();
    void aboutToRemoveRow(int row);
    void rowRemoved(int row);
    void currentChanged();

private:
    struct Columns;
    const Columns &columnsOf(const Statement &st, int first);
    void translateLines();
    std::vector<Value> bindings() const;
    bool openOnDemand(const QString &keySql, const std::vector<Value> &binds);
    // Opened on demand over these keys, in their order, after aboutToReset().
    void showKeys(std::vector<qint64> keys);
    const std::vector<Value> &keptRow(int row) const;
    // The rows `first` .. `first + count - 1` of the order, read by rowid through the statement of
    // `marks` places; `take` gets each row still in the table, in the order SQLite gives them.
    void readByRowid(int first, int count, int marks,
                     const std::function<void(qint64 rowid, const Statement &row)> &take) const;
    qint64 rowidAt(int row) const { return m_onDemand ? m_keys[size_t(row)] : m_rows.rowid(row); }

    Database &m_db;
    QStringList m_lines;
    QStringList m_params;
    Translated m_translated;
    QStringList m_translatedLines; // what m_translated was made from
    RowSet m_rows;
    QStringList m_names;
    std::vector<Kind> m_kinds;
    // Names and kinds of each prepared statement's columns, found once: the reports open the
    // same few statements once per planting.
    struct Columns {
        QStringList names;
        std::vector<Kind> kinds;
    };
    QHash<QString, Columns> m_columns; // by statement text
    bool m_onDemand = false;
    std::vector<qint64> m_keys;
    mutable RowCache m_kept{keptRows};
    bool m_open = false;
    bool m_eof = true;
    int m_current = -1;
};

} // namespace store
