#pragma once
#include "store/engine.h"
#include <sqlite3.h>

namespace store::sqlite {

// SQLite's failure code and text as the error a person reads, naming the file at path.
terral::Error engineError(int code, const QString &engineText, const QString &path, const QString &sql = {});

// The settings every connection to a TERRAL file gets, wherever it is opened: defensive
// mode, no trusted schema, no triggers or views, FULL sync, the short busy wait.
void applySafetySettings(sqlite3 *db);

class SqliteStatement final : public EngineStatement
{
public:
    explicit SqliteStatement(sqlite3_stmt *stmt) : m_stmt(stmt) {}
    ~SqliteStatement() override { sqlite3_finalize(m_stmt); }
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    bool bind(int index, const Value &v) override;
    bool bindKey(int index, qint64 key) override { return sqlite3_bind_int64(m_stmt, index, key) == SQLITE_OK; }
    int step() override;
    bool insert(qint64 *key) override;
    void reset() override;
    int columnCount() const override { return sqlite3_column_count(m_stmt); }
    QString columnName(int i) const override;
    Value value(int i) const override;
    bool isNull(int i) const override { return sqlite3_column_type(m_stmt, i) == SQLITE_NULL; }
    qint64 key(int i) const override { return sqlite3_column_int64(m_stmt, i); }
    void valueText(QString &into, int column, Kind kind) const override;
    bool readRows(RowSet &rows, bool firstRowReady, int keyColumn, int first) override;

private:
    sqlite3_stmt *m_stmt;
};

// A connection to an SQLite file; takes the handle over.
class SqliteEngine final : public Engine
{
public:
    SqliteEngine(sqlite3 *db, QString path) : m_db(db), m_path(std::move(path)) {}
    ~SqliteEngine() override
    {
        sqlite3_finalize(m_mark);
        sqlite3_close_v2(m_db);
    }
    SqliteEngine(const SqliteEngine &) = delete;
    SqliteEngine &operator=(const SqliteEngine &) = delete;

    std::unique_ptr<EngineStatement> prepare(const QString &sql, bool persistent) override;
    void exec(const QString &sql) override;
    void endQuietly(bool commit) override;
    bool inTransaction() const override { return !sqlite3_get_autocommit(m_db); }
    qint64 changeMark() override;
    std::vector<qint64> keysInOrder(const QString &table) override;
    qint64 changedRows() const override { return sqlite3_changes64(m_db); }
    qint64 lastInsertKey() const override { return sqlite3_last_insert_rowid(m_db); }
    terral::Error lastError(const QString &sql) const override;
    std::vector<schema::DeclaredColumn> declaredColumns(const Table &table) override;
    QString orderIndexStatement(const schema::OrderIndex &index) const override;
    bool hasIndex(const QString &name) override;

    sqlite3 *handle() const { return m_db; }
    // Registers the functions that match on a value's displayed text (terral_like, terral_match).
    void addTextMatching();

private:
    sqlite3 *m_db;
    QString m_path;
    sqlite3_stmt *m_mark = nullptr;
};

} // namespace store::sqlite
