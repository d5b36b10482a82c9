/*
 * Connects Database to a PostgreSQL server through libpq and decides whether the database there
 * may be used. connectEngine parses the connection string, adds TLS and keep-alive defaults,
 * connects, turns a refusal into an error naming host and database, and checks the server's
 * version and encoding. connect, createOnServer and inspectServer each build a Database over that
 * engine and fill its server fields. checkServerSchema runs only reads: the table, key and
 * foreign-object checks come first and the read-only probe last, so a database that is not the
 * program's is refused before anything is written to it. createOnServer instead requires an empty
 * schema and creates, grants, checks and fills inside one transaction.
 */
#include "store/database.h"
#include "core/messages.h"
#include "store/postgres/pgengine.h"
#include <QHash>
#include <cstring>

// The members of Database that know the data is on a PostgreSQL server: connecting, creating the
// tables and the checks that the database is the program's.
namespace store {

namespace msg = terral::messages;
using postgres::PgEngine;
using postgres::ServerName;

namespace {

struct Options {
    QHash<QString, QString> given; // what the connection string says, keyword by keyword
};

// Uses libpq's own parser, so the keywords and quoting accepted here are exactly those
// PQconnectdbParams later accepts; a string it rejects throws NotOurs with libpq's reason, or an
// empty reason when none came back.
Options parseConnection(const QString &connection)
{
    char *error = nullptr;
    PQconninfoOption *options = PQconninfoParse(connection.toUtf8().constData(), &error);
    if (!options) {
        const QString why = error ? QString::fromUtf8(error).trimmed() : QString();
        PQfreemem(error);
        throw terral::Error(terral::Error::Code::NotOurs, msg::serverConnectionInvalid(why));
    }
    Options o;
    // Keywords with no value or an empty one are dropped, so a string saying host= counts the same
    // as one with no host at all.
    for (PQconninfoOption *p = options; p->keyword; ++p)
        if (p->val && *p->val)
            o.given.insert(QString::fromUtf8(p->keyword), QString::fromUtf8(p->val));
    PQconninfoFree(options);
    return o;
}

// Local means no host, a Unix socket given by a name starting with '/' or '@', or a loopback name;
// anything else, including this computer's own network name, counts as remote.
bool isLocalHost(const QString &host)
{
    return host.isEmpty() || host.startsWith(QLatin1Char('/')) || host.startsWith(QLatin1Char('@'))
           || host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1") || host == QLatin1String("::1");
}

// The host shown to the person is host, else hostaddr, else what libpq connected to, and a socket
// shows as localhost; the database is dbname or, failing that, the one the connection reports.
ServerName nameOf(const Options &o, PGconn *conn)
{
    ServerName name;
    QString host = o.given.value(QStringLiteral("host"), o.given.value(QStringLiteral("hostaddr")));
    if (host.isEmpty() && conn && PQhost(conn))
        host = QString::fromUtf8(PQhost(conn));
    // A Unix socket is this computer's server.
    name.host = host.isEmpty() || host.startsWith(QLatin1Char('/')) || host.startsWith(QLatin1Char('@'))
                    ? QStringLiteral("localhost")
                    : host;
    name.database = o.given.value(QStringLiteral("dbname"));
    if (name.database.isEmpty() && conn && PQdb(conn))
        name.database = QString::fromUtf8(PQdb(conn));
    return name;
}

// Why a connection failed, in one sentence naming the host and the database.
terral::Error connectionRefused(PGconn *conn, const ServerName &name, bool typed)
{
    // libpq's message is matched by substrings, in this order; a message matching none ends in the
    // last case, which keeps only its first line as the reason.
    const QString why = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    using C = terral::Error::Code;
    // No password file gave one: the window asks the person, and tries once more.
    if (PQconnectionNeedsPassword(conn) && !typed)
        return terral::Error(C::PasswordNeeded, msg::serverLoginRefused(name.host, name.database));
    // A database that does not exist is told apart from a refused login and reported as missing.
    if (why.contains(QLatin1String("does not exist")) && why.contains(QLatin1String("database")))
        return terral::Error(C::NotOurs, msg::serverDatabaseMissing(name.host, name.database));
    if (why.contains(QLatin1String("authentication failed")) || why.contains(QLatin1String("no password supplied"))
        || why.contains(QLatin1String("role \"")))
        return terral::Error(C::NotOurs, typed ? msg::serverTypedLoginRefused(name.host, name.database)
                                               : msg::serverLoginRefused(name.host, name.database));
    if (why.contains(QLatin1String("permission denied")) || why.contains(QLatin1String("pg_hba.conf")))
        return terral::Error(C::NotOurs, msg::serverRefused(name.host, name.database, why.section(QLatin1Char('\n'), 0, 0)));
    // Network-level failures are Io rather than NotOurs: the server was not reached, as opposed to
    // refusing the program.
    if (why.contains(QLatin1String("Connection refused")) || why.contains(QLatin1String("No such file"))
        || why.contains(QLatin1String("timeout")) || why.contains(QLatin1String("could not translate host name"))
        || why.contains(QLatin1String("No route")) || why.contains(QLatin1String("is the server running")))
        return terral::Error(C::Io, msg::serverUnreachable(name.host, name.database));
    return terral::Error(C::NotOurs, msg::serverRefused(name.host, name.database, why.section(QLatin1Char('\n'), 0, 0)));
}

// Problems of the server itself (version, encoding) are thrown, or listed in `problems` when given.
std::unique_ptr<PgEngine> connectEngine(const QString &connection, const QString &password, const QString &user,
                                        QStringList *problems = nullptr)
{
    const Options o = parseConnection(connection);
    // A password inside the string is refused outright; a password only ever travels as the
    // separate parameter.
    if (o.given.contains(QStringLiteral("password")))
        throw terral::Error(terral::Error::Code::NotOurs, msg::serverPasswordInConnection());
    // To another computer only encrypted, unless the string says otherwise: libpq then refuses a
    // server without TLS before anything, a password included, is sent.
    Options effective = o;
    const QString sslmode = o.given.value(QStringLiteral("sslmode"));
    QString hosts = o.given.value(QStringLiteral("host"));
    // With no host in the string libpq falls back to PGHOST, so the remote test reads it too; when
    // hostaddr is given, PGHOST is not consulted.
    if (hosts.isEmpty() && !o.given.contains(QStringLiteral("hostaddr")))
        hosts = qEnvironmentVariable("PGHOST");
    // hostaddr decides only when there is no host list; otherwise every comma-separated host is
    // tested and a single remote one makes the whole connection remote, so host=localhost,db2 is
    // remote.
    bool remote = o.given.contains(QStringLiteral("hostaddr")) && hosts.isEmpty()
                      ? !isLocalHost(o.given.value(QStringLiteral("hostaddr")))
                      : false;
    for (const QString &h : hosts.split(QLatin1Char(',')))
        remote = remote || !isLocalHost(h.trimmed());
    const bool encrypted = sslmode == QLatin1String("require") || sslmode == QLatin1String("verify-ca")
                           || sslmode == QLatin1String("verify-full");
    // An explicit sslmode=disable is respected and the three encrypting modes are kept; any other
    // mode, or none, becomes require for a remote host.
    if (remote && !encrypted && sslmode != QLatin1String("disable"))
        effective.given.insert(QStringLiteral("sslmode"), QStringLiteral("require"));
    // A server that stops answering is noticed within seconds, unless the string says otherwise:
    // a connection is given up after 5 s, a quiet one probed after 5 s every 2 s three times,
    // and sent data not acknowledged in 10 s ends it.
    static const std::pair<const char *, const char *> away[] = {
        {"connect_timeout", "5"}, {"keepalives", "1"}, {"keepalives_idle", "5"}, {"keepalives_interval", "2"},
        {"keepalives_count", "3"}, {"tcp_user_timeout", "10000"}};
    // Each default is added only where the string has none of its own, so connect_timeout=30 in
    // the string stays 30.
    for (const auto &[key, value] : away)
        if (!effective.given.contains(QLatin1String(key)))
            effective.given.insert(QLatin1String(key), QLatin1String(value));
    // The user typed in the login dialog goes with the password typed beside it.
    if (!user.isEmpty())
        effective.given.insert(QStringLiteral("user"), user);
    // These keyword lists are also handed to the engine, which reconnects with them, so a
    // reconnect sends the same user, password and defaults.
    QList<QByteArray> keys, values;
    for (auto it = effective.given.constBegin(); it != effective.given.constEnd(); ++it) {
        keys << it.key().toUtf8();
        values << it.value().toUtf8();
    }
    if (!password.isEmpty()) {
        keys << "password";
        values << password.toUtf8();
    }
    keys << "client_encoding";
    values << "UTF8";
    keys << "application_name";
    values << "TERRAL";
    // k and v point into keys and values, which stay alive until the engine copies them and
    // PQconnectdbParams has returned.
    std::vector<const char *> k, v;
    for (int i = 0; i < keys.size(); ++i) {
        k.push_back(keys[i].constData());
        v.push_back(values[i].constData());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);
    // With expand_dbname 0, a dbname value is taken as a name only, never parsed as a further
    // connection string.
    PGconn *conn = PQconnectdbParams(k.data(), v.data(), 0);
    // Worked out before the status check so every failure message can name the host and the
    // database.
    const ServerName name = nameOf(o, conn);
    if (!conn || PQstatus(conn) != CONNECTION_OK) {
        // An SSL failure when encryption was asked for, or imposed above, is reported as
        // serverNeedsTls rather than as a general refusal.
        const bool noTls = conn && QString::fromUtf8(PQerrorMessage(conn)).contains(QLatin1String("SSL"))
                           && (encrypted || effective.given.value(QStringLiteral("sslmode")) == QLatin1String("require"));
        const terral::Error e = noTls  ? terral::Error(terral::Error::Code::NotOurs, msg::serverNeedsTls(name.host, name.database))
                                : conn ? connectionRefused(conn, name, !password.isEmpty() || !user.isEmpty())
                                     : terral::Error(terral::Error::Code::Io, msg::serverUnreachable(name.host, name.database));
        // The error is built before PQfinish, which frees the message it reads.
        PQfinish(conn);
        throw e;
    }
    // The server's notices are for its administrator, not for the program's output.
    PQsetNoticeProcessor(conn, [](void *, const char *) {}, nullptr);
    auto engine = std::make_unique<PgEngine>(conn, name, postgres::ConnectionParameters{keys, values});
    const QString host = QString::fromUtf8(PQhost(conn) ? PQhost(conn) : "");
    // Checked again against the host actually reached: a remote server connected without TLS is
    // refused unless the string itself said sslmode=disable.
    if (!isLocalHost(host) && !PQsslInUse(conn)
        && o.given.value(QStringLiteral("sslmode")) != QLatin1String("disable"))
        throw terral::Error(terral::Error::Code::NotOurs, msg::serverNeedsTls(name.host, name.database));
    QStringList found;
    // From version 10 on, the number is major times 10000 plus minor, so 120000 is 12.0 and any
    // older server is listed as a problem.
    if (PQserverVersion(conn) < 120000)
        found << msg::serverVersion(name.host, QString::fromUtf8(PQparameterStatus(conn, "server_version")));
    const QString encoding = QString::fromUtf8(PQparameterStatus(conn, "server_encoding"));
    if (encoding != QLatin1String("UTF8"))
        found << msg::serverEncoding(name.host, name.database, encoding);
    // Without a list the first problem is thrown; inspectServer passes one so it can report every
    // problem and still go on to the table checks.
    if (!found.isEmpty() && !problems)
        throw terral::Error(terral::Error::Code::NotOurs, found.first());
    if (problems)
        *problems << found;
    // The session settings are applied only to a server that passed these checks.
    engine->startSession();
    return engine;
}

// Upper-cased names of the tables, partitioned tables, views, materialized views and foreign
// tables in the current schema; createOnServer requires this list to be empty.
QStringList ownTables(PgEngine &engine)
{
    PGresult *r = engine.run(QStringLiteral("SELECT upper(c.relname) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                            "WHERE n.nspname = current_schema() AND c.relkind IN ('r','p','v','m','f') ORDER BY 1"));
    QStringList found;
    for (int i = 0; i < PQntuples(r); ++i)
        found << QString::fromUtf8(PQgetvalue(r, i, 0));
    PQclear(r);
    return found;
}

} // namespace

std::unique_ptr<Database> Database::connect(const QString &connection, const QString &password, const QString &user)
{
    std::unique_ptr<PgEngine> engine = connectEngine(connection, password, user);
    const ServerName name = engine->name();
    // The password and user are kept on the Database so location() can give the same server back.
    std::unique_ptr<Database> d(new Database(std::move(engine), name.shown()));
    d->m_server = true;
    d->m_host = name.host;
    d->m_databaseName = name.database;
    d->m_connection = connection;
    d->m_password = password;
    d->m_user = user;
    // The schema check runs last and throws when the database is not the program's, so the
    // Database built here is dropped with the exception.
    d->checkServerSchema();
    return d;
}

std::unique_ptr<Database> Database::createOnServer(const QString &connection, const QString &password,
                                                   const std::function<void(Database &)> &fill)
{
    std::unique_ptr<PgEngine> engine = connectEngine(connection, password, QString());
    const ServerName name = engine->name();
    // Any table, view or foreign table already in the schema stops the creation before a single
    // statement is sent.
    if (!ownTables(*engine).isEmpty())
        throw terral::Error(terral::Error::Code::NotOurs, msg::serverHasTables(name.host, name.database));
    std::unique_ptr<Database> d(new Database(std::move(engine), name.shown()));
    d->m_server = true;
    d->m_host = name.host;
    d->m_databaseName = name.database;
    d->m_connection = connection;
    d->m_password = password;
    {
        // The create statements, indexes, grants, schema check and fill all run inside this one
        // transaction, so a throw from any of them skips t.commit().
        Transaction t(*d);
        for (const QString &s : postgres::createStatements())
            d->exec(s);
        d->createOrderIndexes();
        d->grantGroups();
        // Run over the tables just created, so the column, key and read-only checks hold for a
        // database this program made as for one it found.
        d->checkServerSchema();
        if (fill)
            fill(*d);
        t.commit();
    }
    return d;
}

QStringList Database::serverProblems()
{
    auto &engine = static_cast<PgEngine &>(this->engine());
    QStringList problems;
    // Columns are compared by position and only where the name at that position matches; a column
    // whose name differs is left to schema::tableProblems.
    for (const Table &t : schema::tables()) {
        const std::vector<schema::DeclaredColumn> found = engine.declaredColumns(t);
        if (found.empty())
            continue; // the file's checks say so
        for (size_t i = 0; i < t.columns.size() && i < found.size(); ++i) {
            QString wanted = schema::declaredType(t.columns[i]);
            // Types are compared in the file's words, as declaredColumns translates them, against
            // schema::declaredType.
            if (found[i].type != wanted && found[i].name == QLatin1String(t.columns[i].name))
                problems << msg::serverColumnType(QLatin1String(t.name), found[i].name, found[i].type, wanted);
        }
        // From the catalog: information_schema shows a table's constraints only to users who may
        // write it, and a reader may not.
        PGresult *r = engine.run(QStringLiteral("SELECT 1 FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
                                                "JOIN pg_namespace n ON n.oid = c.relnamespace "
                                                "JOIN pg_index i ON i.indrelid = c.oid AND i.indisprimary AND i.indnatts = 1 "
                                                "AND i.indkey[0] = a.attnum "
                                                "WHERE n.nspname = current_schema() AND c.relname = $1 AND a.attname = $2 "
                                                "AND a.atttypid = 'bigint'::regtype AND a.attidentity <> ''"),
                                 {QByteArray(t.name).toLower(), QByteArray(postgres::keyName)});
        // Each table needs a bigint identity column named keyName that is its single-column
        // primary key; table and key are looked up lower-cased because unquoted names fold to
        // lower case on the server.
        if (PQntuples(r) == 0)
            problems << msg::serverKeyMissing(QLatin1String(t.name));
        PQclear(r);
    }
    return problems;
}

QStringList Database::serverForeignObjects()
{
    auto &engine = static_cast<PgEngine &>(this->engine());
    // Triggers other than internal ones, rules, views, materialized views and policies in the
    // current schema, sorted by kind letter and then name.
    PGresult *r = engine.run(QStringLiteral(
        "SELECT 't', t.tgname FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid "
        "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = current_schema() AND NOT t.tgisinternal "
        "UNION ALL SELECT 'r', r.rulename FROM pg_rules r WHERE r.schemaname = current_schema() "
        "UNION ALL SELECT 'v', v.viewname FROM pg_views v WHERE v.schemaname = current_schema() "
        "UNION ALL SELECT 'm', m.matviewname FROM pg_matviews m WHERE m.schemaname = current_schema() "
        "UNION ALL SELECT 'p', p.policyname FROM pg_policies p WHERE p.schemaname = current_schema() "
        "ORDER BY 1, 2"));
    QStringList found;
    for (int i = 0; i < PQntuples(r); ++i) {
        const char kind = *PQgetvalue(r, i, 0);
        const QString object = QString::fromUtf8(PQgetvalue(r, i, 1));
        // Both 'v' and 'm' are reported as views.
        found << (kind == 't' ? msg::schemaTrigger(object)
                  : kind == 'r' ? msg::schemaRule(object)
                  : kind == 'p' ? msg::schemaPolicy(object)
                                : msg::schemaView(object));
    }
    PQclear(r);
    return found;
}

// Gathers every problem rather than stopping at the first: connectEngine lists version and
// encoding problems, then the table, key and foreign-object checks add theirs. No password or user
// is passed, so a server that asks for one fails here with PasswordNeeded.
QStringList Database::inspectServer(const QString &connection, QString *shown)
{
    QStringList problems;
    std::unique_ptr<PgEngine> engine = connectEngine(connection, QString(), QString(), &problems);
    const ServerName name = engine->name();
    if (shown)
        *shown = name.shown();
    std::unique_ptr<Database> d(new Database(std::move(engine), name.shown()));
    d->m_server = true;
    d->m_host = name.host;
    d->m_databaseName = name.database;
    // Neither checkServerSchema nor the read-only probe runs here, and the Database is destroyed
    // when the function returns.
    problems << schema::tableProblems([&](const Table &t) { return d->engine().declaredColumns(t); });
    problems << d->serverProblems();
    problems << d->serverForeignObjects();
    return problems;
}

void Database::checkServerSchema()
{
    // Only reads, until the database is known to be the program's.
    QStringList problems = schema::tableProblems([&](const Table &t) { return engine().declaredColumns(t); });
    // serverProblems runs only when the table checks found nothing, so a table that is wrong is
    // reported by one check, not both.
    if (problems.isEmpty())
        problems = serverProblems();
    if (!problems.isEmpty())
        throw terral::Error(terral::Error::Code::NotOurs, msg::serverNotOurs(m_host, m_databaseName, problems));
    const QStringList foreign = serverForeignObjects();
    if (!foreign.isEmpty())
        throw terral::Error(terral::Error::Code::NotOurs, msg::serverForeignObjects(m_host, m_databaseName, foreign));
    checkSchema();
    // A replica, a database the server opens read-only, or a user who may only read: it browses,
    // and every change is refused with the reason. The server refuses them as well.
    auto &engine = static_cast<PgEngine &>(this->engine());
    // One row: whether the server is a standby, whether transactions start read-only by default,
    // whether the user may insert, update and delete on every plain table of the schema (true when
    // there are none), and the user's name.
    PGresult *r = engine.run(QStringLiteral(
        "SELECT pg_is_in_recovery(), current_setting('default_transaction_read_only') = 'on', "
        "(SELECT coalesce(bool_and(has_table_privilege(c.oid, 'INSERT') AND has_table_privilege(c.oid, 'UPDATE') "
        "AND has_table_privilege(c.oid, 'DELETE')), true) "
        "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
        "WHERE n.nspname = current_schema() AND c.relkind = 'r'), current_user"));
    const auto yes = [r](int column) { return std::strcmp(PQgetvalue(r, 0, column), "t") == 0; };
    const QString user = QString::fromUtf8(PQgetvalue(r, 0, 3));
    // Only the first reason that applies is shown: standby, then the read-only setting, then
    // missing privileges.
    if (yes(0)) {
        m_readOnlyMessage = msg::serverReplica(m_host, m_databaseName);
        m_readOnlyNote = msg::serverReplicaNote();
    } else if (yes(1)) {
        m_readOnlyMessage = msg::serverReadOnlySetting(m_host, m_databaseName);
        m_readOnlyNote = msg::serverReadOnlySettingNote();
    } else if (!yes(2)) {
        m_readOnlyMessage = msg::serverReaderOnly(m_host, m_databaseName, user);
        m_readOnlyNote = msg::serverReaderNote();
    }
    PQclear(r);
    // m_readOnly follows from a message being set, so it stays false when none of the three held.
    m_readOnly = !m_readOnlyMessage.isEmpty();
}

void Database::grantGroups()
{
    // Groups are the cluster's, made once by whoever may; grants are this database's, given each time.
    auto &engine = static_cast<PgEngine &>(this->engine());
    // One row per group, each carrying the same facts about the current user and schema; those are
    // read from every row, so the last row's values stand.
    PGresult *r = engine.run(QStringLiteral(
        "SELECT g, EXISTS (SELECT 1 FROM pg_roles WHERE rolname = g), "
        "(SELECT rolsuper OR rolcreaterole FROM pg_roles WHERE rolname = current_user), current_schema(), "
        "(SELECT pg_has_role(current_user, nspowner, 'USAGE') FROM pg_namespace WHERE nspname = current_schema()) "
        "FROM unnest(ARRAY['terral_editor', 'terral_leitor']) AS g"));
    QStringList present;
    m_groupsMissing.clear();
    QString schemaName;
    bool ownsSchema = false;
    for (int i = 0; i < PQntuples(r); ++i) {
        const QString group = QString::fromUtf8(PQgetvalue(r, i, 0));
        schemaName = QString::fromUtf8(PQgetvalue(r, i, 3));
        ownsSchema = std::strcmp(PQgetvalue(r, i, 4), "t") == 0;
        // A group that exists is granted to; a missing one is created only by a superuser or a
        // user who may create roles, and is otherwise recorded in m_groupsMissing and given no
        // grants.
        if (std::strcmp(PQgetvalue(r, i, 1), "t") == 0) {
            present << group;
        } else if (std::strcmp(PQgetvalue(r, i, 2), "t") == 0) {
            PQclear(engine.run(QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(group)));
            present << group;
        } else {
            m_groupsMissing << group;
        }
    }
    PQclear(r);
    // The schema name is quoted as an identifier before it goes into the GRANT statements.
    char *quoted = PQescapeIdentifier(engine.handle(), schemaName.toUtf8().constData(), size_t(schemaName.toUtf8().size()));
    const QString schemaIdentifier = QString::fromUtf8(quoted);
    PQfreemem(quoted);
    for (const QString &group : present) {
        const bool editor = group == QLatin1String("terral_editor");
        // USAGE on the schema is granted only when the current user holds the role that owns the
        // schema.
        if (ownsSchema)
            PQclear(engine.run(QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(schemaIdentifier, group)));
        // The editor group may read and write every table, the reader group only read; ALL TABLES
        // covers the tables existing at this moment, which in createOnServer are those just
        // created.
        PQclear(engine.run(QStringLiteral("GRANT %1 ON ALL TABLES IN SCHEMA %2 TO %3")
                               .arg(editor ? QStringLiteral("SELECT, INSERT, UPDATE, DELETE") : QStringLiteral("SELECT"),
                                    schemaIdentifier, group)));
        if (editor)
            PQclear(engine.run(
                QStringLiteral("GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA %1 TO %2").arg(schemaIdentifier, group)));
    }
}

} // namespace store
