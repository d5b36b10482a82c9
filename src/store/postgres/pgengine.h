#pragma once
#include "store/engine.h"
#include "store/postgres/serversql.h"
#include <libpq-fe.h>

namespace store::postgres {

class PgEngine;

// The names a person reads for a connection: host (or "este computador") and database.
struct ServerName {
    QString host;
    QString database;
    QString shown() const { return host + QLatin1Char('/') + database; }
};

class PgStatement final : public EngineStatement
{
public:
    PgStatement(PgEngine &engine, ServerStatement statement, QString name);
    ~PgStatement() override;
    PgStatement(const PgStatement &) = delete;
    PgStatement &operator=(const PgStatement &) = delete;

    bool bind(int index, const Value &v) override;
    bool bindKey(int index, qint64 key) override;
    int step() override;
    bool insert(qint64 *key) override;
    void reset() override;
    int columnCount() const override;
    QString columnName(int i) const override;
    Value value(int i) const override;
    bool isNull(int i) const override;
    qint64 key(int i) const override;
    void valueText(QString &into, int column, Kind kind) const override;
    bool readRows(RowSet &rows, bool firstRowReady, int keyColumn, int first) override;

private:
    bool run();
    bool describe() const;

    PgEngine &m_engine;
    ServerStatement m_statement;
    QString m_name; // prepared on the server under this name; empty: sent whole each time
    std::vector<QByteArray> m_values;
    std::vector<bool> m_null;
    PGresult *m_result = nullptr;
    mutable PGresult *m_description = nullptr;
    int m_row = -1;
};

class PgEngine final : public Engine
{
public:
    PgEngine(PGconn *connection, ServerName name) : m_conn(connection), m_name(std::move(name)) {}
    ~PgEngine() override { PQfinish(m_conn); }
    PgEngine(const PgEngine &) = delete;
    PgEngine &operator=(const PgEngine &) = delete;

    std::unique_ptr<EngineStatement> prepare(const QString &sql, bool persistent) override;
    void exec(const QString &sql) override;
    void endQuietly(bool commit) override;
    bool inTransaction() const override;
    qint64 changeMark() override;
    std::vector<qint64> keysInOrder(const QString &table) override;
    qint64 changedRows() const override { return m_changed; }
    qint64 lastInsertKey() const override { return m_lastKey; }
    terral::Error lastError(const QString &sql) const override;
    std::vector<schema::DeclaredColumn> declaredColumns(const Table &table) override;

    PGconn *handle() const { return m_conn; }
    const ServerName &name() const { return m_name; }
    // A statement's result, kept as the connection's last failure when it failed. Takes the result.
    bool accept(PGresult *result, bool wantRows);
    void noteChanges(PGresult *result, bool wrote);
    void noteInsert(qint64 key) { m_lastKey = key; }
    // Runs a statement of the engine's own and returns its result, or throws.
    PGresult *run(const QString &sql, const std::vector<QByteArray> &parameters = {});
    // The keys of a table's rows whose displayed text matches the term's pattern, as an array literal.
    QByteArray matchingKeys(const ClientTerm &term, const QString &wanted);

private:
    void keepError(PGresult *result);

    PGconn *m_conn;
    ServerName m_name;
    int m_nextName = 0;
    qint64 m_changed = 0;
    qint64 m_lastKey = 0;
    qint64 m_mark = 0;
    bool m_wrote = false;
    QByteArray m_errorState;  // SQLSTATE of the last failure
    QString m_errorText;
    QString m_errorTable, m_errorColumn, m_errorConstraint;
};

// The server's failure as the error a person reads.
terral::Error serverError(const ServerName &name, const QByteArray &state, const QString &text, const QString &sql,
                          const QString &table = {}, const QString &column = {}, const QString &constraint = {});

} // namespace store::postgres
