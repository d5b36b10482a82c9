#pragma once
#include <QString>
#include <QStringList>

namespace testsupport {

// The server database the tests use: TERRAL_TEST_BANCO, a connection string the test script sets
// to a throwaway cluster. Without it, or when the server cannot be reached, the test fails.
QString serverConnection();
// Empties the server database (drops and recreates its schema), as a person would with psql.
// Fails the test on error.
bool emptyServer();
// Runs SQL on the server directly, outside the program; false on error (the message in `why`).
bool serverExec(const QString &sql, QString *why = nullptr);
// The rows a query gives, read directly, each row's cells joined by '|' (NULL as empty text).
QStringList serverRows(const QString &sql, const QString &connection = serverConnection());

// A connection of its own outside the program, held open: another person's psql, whose
// transaction stays open between statements.
class ServerSession
{
public:
    explicit ServerSession(const QString &connection = serverConnection());
    ~ServerSession();
    ServerSession(const ServerSession &) = delete;
    ServerSession &operator=(const ServerSession &) = delete;
    // False on error, the message in `why`.
    bool exec(const QString &sql, QString *why = nullptr);

private:
    void *m_conn;
};
// What a server database holds, read as its superuser: every table and column with its kind, the
// triggers, rules, grants, the database's settings, the sequences and every table's rows. Two
// equal answers: nothing changed between them. `connection` names the superuser's connection.
QString serverFingerprint(const QString &connection = serverConnection());
// The test server's connection as another user (the password comes separately).
QString serverConnectionAs(const QString &user);

} // namespace testsupport
