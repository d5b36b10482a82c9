/*
 * Manages the server's login roles for the program: it creates a user with a password, moves a
 * user between the editor and reader groups, and drops a user. The constructor checks that the
 * connected role may create roles and throws otherwise, so the later methods run with that right.
 * A user counts as the program's own only if it belongs to terral_editor or terral_leitor, can log
 * in and is not a superuser; checkOurs enforces this before setRole and remove. Names enter
 * statements through identifier(), and values are passed as parameters or escaped literals.
 */
#include "store/serverusers.h"
#include "core/messages.h"
#include "store/database.h"
#include "store/postgres/pgengine.h"

namespace store {

namespace msg = terral::messages;
using postgres::PgEngine;

namespace {

// One value of a one-row answer.
QString single(PgEngine &engine, const QString &sql, const std::vector<QByteArray> &parameters = {})
{
    PGresult *r = engine.run(sql, parameters);
    // Gives the first column of the first row as text, or an empty string when there is no row or
    // the value is NULL. The result is freed before returning.
    const QString value = PQntuples(r) > 0 && !PQgetisnull(r, 0, 0) ? QString::fromUtf8(PQgetvalue(r, 0, 0)) : QString();
    PQclear(r);
    return value;
}

} // namespace

QString ServerUsers::groupName(Role role)
{
    // Any role other than Editor maps to the reader group.
    return role == Role::Editor ? QStringLiteral("terral_editor") : QStringLiteral("terral_leitor");
}

QString ServerUsers::roleWord(Role role) { return role == Role::Editor ? QStringLiteral("editor") : QStringLiteral("leitor"); }

ServerUsers::ServerUsers(Database &db) : m_db(db)
{
    Q_ASSERT(m_db.isServer()); // roles are a server's; the file has none
    auto &engine = static_cast<PgEngine &>(m_db.engine());
    const QString user = single(engine, QStringLiteral("SELECT current_user"));
    // pg_roles gives booleans as the text t or f, so only t passes. A missing row gives an empty
    // string and also throws ReadOnly, naming the connected user.
    if (single(engine, QStringLiteral("SELECT rolsuper OR rolcreaterole FROM pg_roles WHERE rolname = current_user"))
        != QLatin1String("t"))
        throw terral::Error(terral::Error::Code::ReadOnly, msg::usersNeedCreateRole(engine.name().host, user));
}

QString ServerUsers::identifier(const QString &name) const
{
    auto &engine = static_cast<PgEngine &>(m_db.engine());
    const QByteArray utf8 = name.toUtf8();
    // Quotes the name as an SQL identifier according to the connection. A null result goes to
    // m_db.fail.
    char *quoted = PQescapeIdentifier(engine.handle(), utf8.constData(), size_t(utf8.size()));
    if (!quoted)
        m_db.fail(QString());
    const QString text = QString::fromUtf8(quoted);
    PQfreemem(quoted);
    return text;
}

void ServerUsers::ensureGroups()
{
    auto &engine = static_cast<PgEngine &>(m_db.engine());
    for (Role role : {Role::Editor, Role::Reader}) {
        const QString group = groupName(role);
        // A group is created only when missing, as NOLOGIN so no one signs in as it. The group
        // names are fixed words, so they go into the statement unquoted.
        if (single(engine, QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = $1"), {group.toUtf8()}).isEmpty())
            PQclear(engine.run(QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(group)));
    }
}

void ServerUsers::checkOurs(const QString &name)
{
    auto &engine = static_cast<PgEngine &>(m_db.engine());
    const QString host = engine.name().host;
    // The statement gives one row when the role exists. No row means an unknown name, and false
    // means the role is in neither group, cannot log in, or is a superuser.
    const QString found =
        single(engine,
               QStringLiteral("SELECT EXISTS (SELECT 1 FROM pg_auth_members m JOIN pg_roles g ON g.oid = m.roleid "
                              "WHERE m.member = r.oid AND g.rolname IN ('terral_editor', 'terral_leitor')) "
                              "AND r.rolcanlogin AND NOT r.rolsuper FROM pg_roles r WHERE r.rolname = $1"),
               {name.toUtf8()});
    if (found.isEmpty())
        throw terral::Error(terral::Error::Code::NotOurs, msg::usersUnknown(host, name));
    if (found != QLatin1String("t"))
        throw terral::Error(terral::Error::Code::NotOurs, msg::usersNotOurs(host, name));
}

void ServerUsers::create(const QString &name, Role role, const QString &password)
{
    auto &engine = static_cast<PgEngine &>(m_db.engine());
    if (password.isEmpty())
        throw terral::Error(terral::Error::Code::InvalidValue, msg::passwordEmpty());
    // Any existing role of that name, whether ours or not, is refused as Duplicate.
    if (!single(engine, QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = $1"), {name.toUtf8()}).isEmpty())
        throw terral::Error(terral::Error::Code::Duplicate, msg::usersExists(engine.name().host, name));
    // The server keeps only the verifier; the password itself never leaves this process.
    char *verifier = PQencryptPasswordConn(engine.handle(), password.toUtf8().constData(), name.toUtf8().constData(),
                                           "scram-sha-256");
    if (!verifier)
        m_db.fail(QString());
    const QByteArray verifierText(verifier);
    PQfreemem(verifier);
    // CREATE ROLE takes no bound parameters, so the verifier goes into the statement as an escaped
    // literal.
    char *literal = PQescapeLiteral(engine.handle(), verifierText.constData(), size_t(verifierText.size()));
    const QString verifierLiteral = QString::fromUtf8(literal);
    PQfreemem(literal);
    // Creating a missing group and creating the role commit together, or not at all.
    Transaction t(m_db);
    ensureGroups();
    PQclear(engine.run(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD %2 IN ROLE %3")
                           .arg(identifier(name), verifierLiteral, groupName(role))));
    t.commit();
}

void ServerUsers::setRole(const QString &name, Role role)
{
    checkOurs(name);
    // Membership in the other group is revoked before the chosen one is granted, and each step
    // runs only when needed. Setting the role a user already has therefore changes nothing.
    const Role other = role == Role::Editor ? Role::Reader : Role::Editor;
    auto &engine = static_cast<PgEngine &>(m_db.engine());
    Transaction t(m_db);
    ensureGroups();
    if (!single(engine,
                QStringLiteral("SELECT 1 FROM pg_auth_members m JOIN pg_roles g ON g.oid = m.roleid JOIN pg_roles r "
                               "ON r.oid = m.member WHERE g.rolname = $1 AND r.rolname = $2"),
                {groupName(other).toUtf8(), name.toUtf8()})
             .isEmpty())
        PQclear(engine.run(QStringLiteral("REVOKE %1 FROM %2").arg(groupName(other), identifier(name))));
    if (single(engine,
               QStringLiteral("SELECT 1 FROM pg_auth_members m JOIN pg_roles g ON g.oid = m.roleid JOIN pg_roles r "
                              "ON r.oid = m.member WHERE g.rolname = $1 AND r.rolname = $2"),
               {groupName(role).toUtf8(), name.toUtf8()})
            .isEmpty())
        PQclear(engine.run(QStringLiteral("GRANT %1 TO %2").arg(groupName(role), identifier(name))));
    t.commit();
}

void ServerUsers::remove(const QString &name)
{
    checkOurs(name);
    auto &engine = static_cast<PgEngine &>(m_db.engine());
    try {
        // When the drop fails, a role that still exists is reported as owning objects. If the role
        // is already gone, the original error is rethrown.
        PQclear(engine.run(QStringLiteral("DROP ROLE %1").arg(identifier(name))));
    } catch (const terral::Error &) {
        // Still the owner of objects, or holding privileges, somewhere on the server.
        if (!single(engine, QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = $1"), {name.toUtf8()}).isEmpty())
            throw terral::Error(terral::Error::Code::General, msg::usersOwnsObjects(engine.name().host, name));
        throw;
    }
}

} // namespace store
