#pragma once
#include "store/engine.h"
#include "store/postgres/serversql.h"
#include <QByteArray>
#include <QList>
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
    void readInPieces() override { m_inPieces = true; }

private:
    bool run();
    // Runs the statement as a cursor on the server and fetches its first piece.
    bool declare(const std::vector<const char *> &values);
    // The cursor's next rows into m_result, no row current; closes it after its last piece.
    bool fetchPiece();
    void closeCursor();
    bool describe() const;
    // Prepares the statement on the connection now open, when it was prepared on an earlier one.
    bool preparedHere() const;

    PgEngine &m_engine;
    ServerStatement m_statement;
    QString m_name; // prepared on the server under this name; empty: sent whole each time
    std::vector<QByteArray> m_values;
    std::vector<bool> m_null;
    PGresult *m_result = nullptr;
    mutable PGresult *m_description = nullptr;
    int m_row = -1;
    mutable int m_connection = 0; // the engine's connection it was prepared on
    bool m_inPieces = false;
    // The server-side cursor this run reads from, empty when none (or after its last piece).
    QByteArray m_cursor;
    bool m_cursorHeld = false;    // declared outside a transaction: it outlives its end
    int m_cursorEnds = 0;         // the engine's transaction ends when it was declared
    int m_cursorConnection = 0;
    int m_piece = 0;              // rows the next fetch asks for
};

// What a connection was opened with, to open it again the same way.
struct ConnectionParameters {
    QList<QByteArray> keys;
    QList<QByteArray> values;
};

class PgEngine final : public Engine
{
public:
    // Takes the connection, open; `parameters` open it again after it breaks.
    PgEngine(PGconn *connection, ServerName name, ConnectionParameters parameters);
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
    QString orderIndexStatement(const schema::OrderIndex &index) const override;
    bool hasIndex(const QString &name) override;
    std::unique_ptr<EngineRowStream> rowStream(const Table &table) override;
    QString rowVersion() const override { return QStringLiteral("xmin"); }

    // The session's settings, same on every connection: on the first, and after a reconnect.
    void startSession();
    // Whether a connection is open: after one broke, the next action opens another the same way
    // (a transaction that was open on the broken one must be ended first). False when it cannot.
    bool reopen();
    // Connections opened so far: a statement prepared on an earlier one is prepared again.
    int connectionNumber() const { return m_connectionNumber; }
    // Transactions ended so far: a cursor declared inside one is gone after its end.
    int transactionEnds() const { return m_transactionEnds; }
    bool isBroken() const { return m_broken || PQstatus(m_conn) != CONNECTION_OK; }
    QByteArray nextCursorName() { return "terral_rows_" + QByteArray::number(++m_nextCursor); }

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
    void noteBroken();
    PGconn *open() const;

    PGconn *m_conn;
    ServerName m_name;
    ConnectionParameters m_parameters;
    int m_connectionNumber = 1;
    bool m_broken = false;     // the connection broke: the next action connects again
    bool m_inTransaction = false;
    bool m_lostTransaction = false; // it broke inside a transaction, not yet ended by its owner
    int m_nextName = 0;
    int m_nextCursor = 0;
    int m_transactionEnds = 0;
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
