/*
 * Helpers that let the server tests reach the PostgreSQL test database through libpq directly,
 * outside the program under test, with the connection string taken from TERRAL_TEST_BANCO.
 * serverExec, serverRows and serverFingerprint each open a connection, run their statements and
 * close it, so nothing set in one call carries into the next. ServerSession instead keeps one
 * connection open across its exec calls, so a transaction it begins stays open between them.
 * emptyServer drops and recreates the public schema so a test can build the program's schema on an
 * empty database.
 */
#include "serverfixture.h"
#include <QTest>
#include <libpq-fe.h>

namespace testsupport {

QString serverConnection() { return qEnvironmentVariable("TERRAL_TEST_BANCO"); }

bool serverExec(const QString &sql, QString *why)
{
    // A new connection for every call, so the SET below lasts only for this call's statement.
    PGconn *conn = PQconnectdb(serverConnection().toUtf8().constData());
    bool ok = PQstatus(conn) == CONNECTION_OK;
    if (ok) {
        // Lowers the level of messages sent to the client, so notices such as those DROP ...
        // CASCADE emits are not printed in the test log; its own result is not checked.
        PQclear(PQexec(conn, "SET client_min_messages = warning"));
        PGresult *r = PQexec(conn, sql.toUtf8().constData());
        // A statement with no rows and one that returns rows both count as success; for a string
        // of several statements PQexec reports the last one's status.
        ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        PQclear(r);
    }
    if (!ok && why)
        *why = QString::fromUtf8(PQerrorMessage(conn));
    PQfinish(conn);
    return ok;
}

QStringList serverRows(const QString &sql, const QString &connection)
{
    QStringList rows;
    PGconn *conn = PQconnectdb(connection.toUtf8().constData());
    // If connecting fails no query runs and r stays null; libpq reads a null result as a failure
    // with no rows, so the warning is printed and an empty list comes back.
    PGresult *r = PQstatus(conn) == CONNECTION_OK ? PQexec(conn, sql.toUtf8().constData()) : nullptr;
    if (PQresultStatus(r) != PGRES_TUPLES_OK)
        qWarning("cannot read the server: %s", PQerrorMessage(conn));
    for (int i = 0; i < PQntuples(r); ++i) {
        QStringList cells;
        for (int c = 0; c < PQnfields(r); ++c)
            cells << QString::fromUtf8(PQgetvalue(r, i, c));
        // Each row becomes one string, e.g. cells "P1" and "x" give "P1|x"; a NULL cell reads as
        // empty text.
        rows << cells.join(QLatin1Char('|'));
    }
    PQclear(r);
    PQfinish(conn);
    return rows;
}

ServerSession::ServerSession(const QString &connection) : m_conn(PQconnectdb(connection.toUtf8().constData()))
{
    // Runs on the session's own connection, so the lowered message level holds for every later
    // exec on it.
    exec(QStringLiteral("SET client_min_messages = warning"));
}

ServerSession::~ServerSession() { PQfinish(static_cast<PGconn *>(m_conn)); }

bool ServerSession::exec(const QString &sql, QString *why)
{
    PGconn *conn = static_cast<PGconn *>(m_conn);
    PGresult *r = PQexec(conn, sql.toUtf8().constData());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    PQclear(r);
    if (!ok && why)
        *why = QString::fromUtf8(PQerrorMessage(conn));
    return ok;
}
namespace {

// Reads only the first column of each row; on error it warns and returns whatever rows the result
// holds.
QStringList column(PGconn *conn, const char *sql)
{
    QStringList values;
    PGresult *r = PQexec(conn, sql);
    if (PQresultStatus(r) != PGRES_TUPLES_OK)
        qWarning("fingerprint: %s", PQerrorMessage(conn));
    for (int i = 0; i < PQntuples(r); ++i)
        values << QString::fromUtf8(PQgetvalue(r, i, 0));
    PQclear(r);
    return values;
}

} // namespace

QString serverFingerprint(const QString &connection)
{
    PGconn *conn = PQconnectdb(connection.toUtf8().constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        const QString why = QString::fromUtf8(PQerrorMessage(conn));
        PQfinish(conn);
        return QStringLiteral("cannot connect: ") + why;
    }
    // Every line starts with its kind and the whole list is sorted in SQL, so two fingerprints of
    // the same content come out as identical strings.
    QStringList lines = column(conn, R"(
        SELECT line FROM (
          SELECT format('column %s %s %s %s', c.relname, c.relkind, a.attname, format_type(a.atttypid, a.atttypmod)) AS line
            FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
            LEFT JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped
           WHERE n.nspname = 'public'
          UNION ALL SELECT format('grant %s %s', c.relname, c.relacl) FROM pg_class c
            JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = 'public'
          UNION ALL SELECT 'trigger ' || tgname FROM pg_trigger WHERE NOT tgisinternal
          UNION ALL SELECT 'rule ' || rulename FROM pg_rules WHERE schemaname = 'public'
          UNION ALL SELECT 'sequence ' || sequencename || ' ' || coalesce(last_value::text, '-') FROM pg_sequences
           WHERE schemaname = 'public'
          UNION ALL SELECT 'setting ' || array_to_string(setconfig, ',') FROM pg_db_role_setting
           WHERE setdatabase = (SELECT oid FROM pg_database WHERE datname = current_database())
        ) x ORDER BY line)");
    // Only ordinary tables (relkind 'r') in public get a row summary below.
    const QStringList tables = column(conn, "SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                            "WHERE n.nspname = 'public' AND c.relkind = 'r' ORDER BY 1");
    for (const QString &t : tables) {
        // Per table, the row count and an md5 over all rows as text, sorted by that text so
        // storage order does not change it; an empty table gives "0 ", since md5 of no rows is
        // null and becomes ''. The name is double-quoted so its exact case is used.
        const QByteArray sql = QStringLiteral("SELECT count(*) || ' ' || coalesce(md5(string_agg(t::text, ',' ORDER BY t::text)), '') "
                                              "FROM public.\"%1\" t").arg(t).toUtf8();
        lines << QStringLiteral("rows %1 ").arg(t) + column(conn, sql.constData()).value(0);
    }
    PQfinish(conn);
    return lines.join(QLatin1Char('\n'));
}

// Appends a user keyword to the test connection string; no password is added.
QString serverConnectionAs(const QString &user) { return serverConnection() + QStringLiteral(" user=") + user; }

bool emptyServer()
{
    // A missing variable gives a warning and false rather than failing here; callers wrap the call
    // in QVERIFY.
    if (serverConnection().isEmpty()) {
        qWarning("TERRAL_TEST_BANCO is not set: scripts/test.sh starts a server and sets it");
        return false;
    }
    QString why;
    // CASCADE removes every object in public with the schema; roles belong to the cluster and
    // stay.
    if (!serverExec(QStringLiteral("DROP SCHEMA IF EXISTS public CASCADE; CREATE SCHEMA public"), &why)) {
        qWarning("cannot empty the server database: %s", qPrintable(why));
        return false;
    }
    return true;
}

} // namespace testsupport
