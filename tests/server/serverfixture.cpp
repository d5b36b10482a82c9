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
