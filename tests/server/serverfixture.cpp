#include "serverfixture.h"
#include <QTest>
#include <libpq-fe.h>

namespace testsupport {

QString serverConnection() { return qEnvironmentVariable("TERRAL_TEST_BANCO"); }

bool serverExec(const QString &sql, QString *why)
{
    PGconn *conn = PQconnectdb(serverConnection().toUtf8().constData());
    bool ok = PQstatus(conn) == CONNECTION_OK;
    if (ok) {
        PQclear(PQexec(conn, "SET client_min_messages = warning"));
        PGresult *r = PQexec(conn, sql.toUtf8().constData());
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
    PGresult *r = PQstatus(conn) == CONNECTION_OK ? PQexec(conn, sql.toUtf8().constData()) : nullptr;
    if (PQresultStatus(r) != PGRES_TUPLES_OK)
        qWarning("cannot read the server: %s", PQerrorMessage(conn));
    for (int i = 0; i < PQntuples(r); ++i) {
        QStringList cells;
        for (int c = 0; c < PQnfields(r); ++c)
            cells << QString::fromUtf8(PQgetvalue(r, i, c));
        rows << cells.join(QLatin1Char('|'));
    }
    PQclear(r);
    PQfinish(conn);
    return rows;
}

ServerSession::ServerSession(const QString &connection) : m_conn(PQconnectdb(connection.toUtf8().constData()))
{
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

bool emptyServer()
{
    if (serverConnection().isEmpty()) {
        qWarning("TERRAL_TEST_BANCO is not set: scripts/test.sh starts a server and sets it");
        return false;
    }
    QString why;
    if (!serverExec(QStringLiteral("DROP SCHEMA IF EXISTS public CASCADE; CREATE SCHEMA public"), &why)) {
        qWarning("cannot empty the server database: %s", qPrintable(why));
        return false;
    }
    return true;
}

} // namespace testsupport
