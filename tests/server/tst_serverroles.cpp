// The people of a cooperative's server: a reader browses and every change is refused, by the
// program and by the server; an editor writes; a wrong login is refused; terral-db usuario makes,
// changes and removes people. A server that is not the program's or not healthy opens read-only
// or is refused, and nothing in it changes.
#include "serverfixture.h"
#include "core/error.h"
#include "core/messages.h"
#include "economics/seasoncopy.h"
#include "farm/demofarm.h"
#include "store/database.h"
#include "store/store.h"
#include "store/tableimport.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

using store::Database;
namespace msg = terral::messages;

namespace {

// Login names and passwords for the two people init makes. The editor's password contains a space,
// which the CREATE ROLE statement keeps inside single quotes.
const QString reader = QStringLiteral("leitor_teste");
const QString editor = QStringLiteral("editor_teste");
const QString readerPassword = QStringLiteral("campo-de-soja");
const QString editorPassword = QStringLiteral("colheita 2025");
// Every role a test here may create. Roles belong to the whole cluster and survive emptying the
// database, so they are dropped before each test and after the last.
const QStringList ourRoles{reader, editor, QStringLiteral("Maria Silva"), QStringLiteral("outro")};

// One statement per role, each name double-quoted so that a name with a space is dropped too. IF
// EXISTS makes an absent role no error.
bool dropRoles()
{
    QString sql;
    for (const QString &r : ourRoles)
        sql += QStringLiteral("DROP ROLE IF EXISTS \"%1\";").arg(r);
    return testsupport::serverExec(sql);
}

// The demo farm on the server, with a reader and an editor.
void serverWithPeople()
{
    // Roles are dropped after the server is emptied. The database is then made with the demo farm
    // written during creation, and only afterwards are the two people added to terral_leitor and
    // terral_editor.
    QVERIFY(testsupport::emptyServer());
    QVERIFY(dropRoles());
    Database::createOnServer(testsupport::serverConnection(), QString(),
                             [](Database &d) { terral::farm::writeDemoFarm(d, 1); });
    QString why;
    // %1 to %4 take, in order, the reader, its password, the editor and its password. The names go
    // unquoted since they are lower case with an underscore.
    QVERIFY2(testsupport::serverExec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2' IN ROLE terral_leitor;"
                                                    "CREATE ROLE %3 LOGIN PASSWORD '%4' IN ROLE terral_editor")
                                         .arg(reader, readerPassword, editor, editorPassword),
                                     &why),
             qPrintable(why));
}

// status stays -1 whenever terralDb returns an empty Run: the tool did not start, did not finish
// in time, or did not exit normally.
struct Run {
    int status = -1;
    QString out, err;
};

// Runs the tool with the given arguments and standard input. The input is written whole and the
// channel closed, so a prompt that reads further finds end of input.
Run terralDb(const QStringList &arguments, const QByteArray &input = {}, const QString &passFile = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without a given file, PGPASSFILE points at a path that does not exist. libpq then finds no
    // stored password, and only what is typed can log in.
    env.insert(QStringLiteral("PGPASSFILE"), passFile.isEmpty() ? QStringLiteral("/nonexistent/pgpass") : passFile);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TERRAL_DB_TOOL), arguments);
    if (!p.waitForStarted())
        return {};
    p.write(input);
    p.closeWriteChannel();
    // Waits at most two minutes; a timeout or a crash gives the empty Run.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
        return {};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// libpq's password file holding one user's password, as a person keeps it.
QString passwordFile(const QTemporaryDir &dir, const QString &user, const QString &password)
{
    // The stars match any host, port and database. Owner-only permissions are set because libpq
    // ignores a password file that group or others can read. If the file cannot be written, the
    // path comes back empty and terralDb falls back to the missing file.
    const QString path = dir.filePath(QStringLiteral("pgpass"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(QStringLiteral("*:*:*:%1:%2\n").arg(user, password).toUtf8());
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return path;
}

// Returns "scram" when the role's stored password is a SCRAM-SHA-256 verifier, and otherwise the
// server's error text, so a failed comparison shows why. pg_authid is readable only by a
// superuser.
QString rolePassword(const QString &role)
{
    // Read as the superuser: the table of roles with their verifiers.
    QString found;
    QString why;
    if (!testsupport::serverExec(
            QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_authid WHERE rolname = '%1' "
                           "AND rolpassword LIKE 'SCRAM-SHA-256$%%') THEN RAISE EXCEPTION 'no verifier'; END IF; END $$")
                .arg(role),
            &why))
        return why;
    return QStringLiteral("scram");
}

// The DO block raises when the role is missing, so serverExec's success is the answer.
bool roleExists(const QString &role)
{
    return testsupport::serverExec(
        QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '%1') THEN RAISE EXCEPTION "
                       "'missing'; END IF; END $$")
            .arg(role));
}

bool readOnlyForEveryone(bool on)
{
    // As the superuser; a database set read-only needs a read-write transaction to be set back.
    return testsupport::serverExec(
        QStringLiteral("BEGIN READ WRITE; DO $$ BEGIN EXECUTE format('ALTER DATABASE %I %1', current_database()); END $$; COMMIT")
            .arg(on ? QStringLiteral("SET default_transaction_read_only = on") : QStringLiteral("RESET default_transaction_read_only")));
}

// The throwaway cluster's log (scripts/pg-cluster.sh keeps it beside the socket).
QByteArray serverLog()
{
    // The socket directory is the host= value up to the next space, and the log file sits in it. A
    // missing log gives an empty array.
    const QString connection = testsupport::serverConnection();
    const QString host = connection.section(QStringLiteral("host="), 1).section(QLatin1Char(' '), 0, 0);
    QFile log(host + QStringLiteral("/server.log"));
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

using Change = std::function<void(Database &, store::Store &)>;

} // namespace

// Lets a std::function serve as a column of test data.
Q_DECLARE_METATYPE(Change)

class TstServerRoles : public QObject
{
    Q_OBJECT

private slots:
    // Setting PGPASSFILE in this process too covers the connections the tests make themselves,
    // which the "no password" row relies on.
    void initTestCase()
    {
        QVERIFY(!testsupport::serverConnection().isEmpty());
        // Nothing from the tester's own password file: what is typed, or nothing.
        qputenv("PGPASSFILE", "/nonexistent/pgpass");
    }
    // Each test gets a fresh demo farm and the two people.
    void init() { serverWithPeople(); }
    void cleanup()
    {
        // Undoes what a test may leave behind even after failing early: the database-wide
        // read-only default, statement logging for postgres, and the LATIN1 database from the
        // encoding row.
        QVERIFY(readOnlyForEveryone(false));
        QVERIFY(testsupport::serverExec(QStringLiteral("ALTER ROLE postgres RESET log_statement")));
        QVERIFY(testsupport::serverExec(QStringLiteral("DROP DATABASE IF EXISTS terral_latin1")));
    }
    void cleanupTestCase()
    {
        // Roles are cluster-wide, so they are dropped separately from emptying the server.
        QVERIFY(testsupport::emptyServer());
        QVERIFY(dropRoles());
    }
    void readerRefusedEveryChange_data();
    void readerRefusedEveryChange();
    void editorWrites();
    void loginRefused_data();
    void loginRefused();
    void editorWritesThroughTerralDb();
    void readerRefusedByTerralDb_data();
    void readerRefusedByTerralDb();
    void usersThroughTerralDb();
    void usersNeedCreateRole();
    void notOursOrNotHealthy_data();
    void notOursOrNotHealthy();
};

namespace {

void post(Database &, store::Store &s)
{
    // Edits the first field of the first TRL090 row and posts it.
    store::TableCursor &crops = s.table(QStringLiteral("TRL090"));
    crops.first();
    crops.setText(0, QStringLiteral("Trigo do leitor"));
    crops.post();
}

// Removes the first TRL080 row.
void removeRow(Database &, store::Store &s)
{
    store::TableCursor &plots = s.table(QStringLiteral("TRL080"));
    plots.first();
    plots.remove();
}

// Appends one TRL090 row with a single field set.
void insertRow(Database &, store::Store &s)
{
    store::TableCursor &crops = s.table(QStringLiteral("TRL090"));
    crops.append();
    crops.setText(0, QStringLiteral("Centeio"));
    crops.post();
}

// The same request the copiar-safra command in readerRefusedByTerralDb passes on its command line,
// six years included.
void copySeason(Database &db, store::Store &)
{
    terral::seasoncopy::Request r;
    r.source = QStringLiteral("2024/2025");
    r.target = QStringLiteral("2030/2031");
    r.years = 6;
    terral::seasoncopy::copy(db, r);
}

void undoCopy(Database &db, store::Store &) { terral::seasoncopy::undo(db, QStringLiteral("2024/2025")); }

// The CSV has the DESCUL header and two rows with CRLF line ends. The temporary folder lasts until
// the import has run.
void importRows(Database &db, store::Store &)
{
    QTemporaryDir dir;
    QFile csv(dir.filePath(QStringLiteral("culturas.csv")));
    QVERIFY(csv.open(QIODevice::WriteOnly));
    csv.write("DESCUL\r\nCevada\r\nAveia preta\r\n");
    csv.close();
    store::TableImport import(db, *store::schema::table("TRL090"), csv.fileName());
    import.run(store::TableImport::Mode::AllOrNothing);
}

// Past the program's own check: the server itself refuses.
void straightToTheServer(Database &db, store::Store &)
{
    db.exec(QStringLiteral("INSERT INTO TRL090 (DESCUL) VALUES ('Milheto')"));
}

} // namespace

void TstServerRoles::readerRefusedEveryChange_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("said");
    // Every refusal made by the program must carry this one message, naming the host, the database
    // and the reader.
    const QString refusal = msg::serverReaderOnly(QStringLiteral("localhost"), QStringLiteral("terral"), reader);
    QTest::newRow("post") << Change(post) << refusal;
    QTest::newRow("delete") << Change(removeRow) << refusal;
    QTest::newRow("insert") << Change(insertRow) << refusal;
    QTest::newRow("season copy") << Change(copySeason) << refusal;
    QTest::newRow("undo a copy") << Change(undoCopy) << refusal;
    QTest::newRow("import") << Change(importRows) << refusal;
    // A raw INSERT gets the server's permission message instead.
    QTest::newRow("the server refuses too")
        << Change(straightToTheServer) << msg::serverNoPermission(QStringLiteral("localhost"), QStringLiteral("terral"));
}

// Fingerprints taken before and after prove nothing changed on the server. The reader's store
// reports itself read-only with the reader note and still reads TRL140, and the change must throw
// ReadOnly with the row's message.
void TstServerRoles::readerRefusedEveryChange()
{
    QFETCH(Change, change);
    QFETCH(QString, said);
    const QString before = testsupport::serverFingerprint();
    std::unique_ptr<store::Store> s =
        store::Store::open(store::Location{QString(), testsupport::serverConnectionAs(reader), readerPassword, QString()});
    Database &db = s->database();
    QVERIFY(db.isReadOnly());
    QCOMPARE(db.readOnlyNote(), msg::serverReaderNote());
    // It reads.
    QVERIFY(s->table(QStringLiteral("TRL140")).rowCount() > 0);
    try {
        change(db, *s);
        QFAIL("the change was made");
    } catch (const terral::Error &e) {
        QCOMPARE(e.code(), terral::Error::Code::ReadOnly);
        QCOMPARE(e.message(), said);
    }
    QCOMPARE(testsupport::serverFingerprint(), before);
}

// The editor's store is not read-only. One TRL090 row is inserted, a season copied and a TRL080
// row removed, so the reopened store counts one more TRL090 row than before: 5 becomes 6.
// Resetting s first makes the count come fresh from the server.
void TstServerRoles::editorWrites()
{
    const QString before = testsupport::serverFingerprint();
    std::unique_ptr<store::Store> s =
        store::Store::open(store::Location{QString(), testsupport::serverConnectionAs(editor), editorPassword, QString()});
    Database &db = s->database();
    QVERIFY(!db.isReadOnly());
    QCOMPARE(db.readOnlyNote(), QString());
    const int crops = s->table(QStringLiteral("TRL090")).rowCount();
    insertRow(db, *s);
    copySeason(db, *s);
    removeRow(db, *s);
    s.reset();
    QVERIFY(testsupport::serverFingerprint() != before);
    auto again = store::Store::open(store::Location{QString(), testsupport::serverConnectionAs(editor), editorPassword, QString()});
    QCOMPARE(again->table(QStringLiteral("TRL090")).rowCount(), crops + 1);
}

// A wrong password and an unknown role give the same code and message, so the refusal does not
// tell which it was. An empty user and password, with no password file, gives PasswordNeeded and
// the untyped-login message.
void TstServerRoles::loginRefused_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("said");
    const QString host = QStringLiteral("localhost"), database = QStringLiteral("terral");
    QTest::newRow("wrong password") << editor << "colheita 2024" << int(terral::Error::Code::NotOurs)
                                    << msg::serverTypedLoginRefused(host, database);
    QTest::newRow("no such role") << "ninguem" << "qualquer" << int(terral::Error::Code::NotOurs)
                                  << msg::serverTypedLoginRefused(host, database);
    // No password file and nothing typed: the window asks.
    QTest::newRow("no password") << "" << "" << int(terral::Error::Code::PasswordNeeded)
                                 << msg::serverLoginRefused(host, database);
}

void TstServerRoles::loginRefused()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(int, code);
    QFETCH(QString, said);
    const QString before = testsupport::serverFingerprint();
    try {
        // The row's password and user are passed beside the editor's connection string; the
        // fingerprint shows that a refused login changed nothing.
        Database::connect(testsupport::serverConnectionAs(editor), password, user);
        QFAIL("the connection was accepted");
    } catch (const terral::Error &e) {
        QCOMPARE(int(e.code()), code);
        QCOMPARE(e.message(), said);
    }
    QCOMPARE(testsupport::serverFingerprint(), before);
}

void TstServerRoles::readerRefusedByTerralDb_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("copiar-safra") << QStringList{"copiar-safra", "2024/2025", "2030/2031", "--anos", "6"};
    QTest::newRow("desfazer-copia") << QStringList{"desfazer-copia", "2024/2025"};
    QTest::newRow("importar") << QStringList{"importar", "TRL090", "culturas.csv"};
}

// importar names the CSV relatively, so the working directory moves to the temporary folder for
// the run. It moves back before any check, because a failing QCOMPARE returns at once. The reader
// logs in through a password file, since terralDb otherwise hides every stored password.
void TstServerRoles::readerRefusedByTerralDb()
{
    QFETCH(QStringList, arguments);
    QTemporaryDir dir;
    QFile csv(dir.filePath(QStringLiteral("culturas.csv")));
    QVERIFY(csv.open(QIODevice::WriteOnly));
    csv.write("DESCUL\r\nCevada\r\n");
    csv.close();
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    const QString before = testsupport::serverFingerprint();
    const Run r = terralDb(arguments << QStringLiteral("--banco") << testsupport::serverConnectionAs(reader), {},
                           passwordFile(dir, reader, readerPassword));
    QDir::setCurrent(previous);
    // Expects exit status 1, the reader-only message on stderr and an unchanged fingerprint.
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains(msg::serverReaderOnly(QStringLiteral("localhost"), QStringLiteral("terral"), reader)),
             qPrintable(r.err));
    QCOMPARE(testsupport::serverFingerprint(), before);
}

// The commands that change a farm work on the server for an editor: a spreadsheet imported, a
// season copied.
void TstServerRoles::editorWritesThroughTerralDb()
{
    QTemporaryDir dir;
    QFile csv(dir.filePath(QStringLiteral("culturas.csv")));
    QVERIFY(csv.open(QIODevice::WriteOnly));
    csv.write("DESCUL\r\nCevada\r\nAveia preta\r\n");
    csv.close();
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    const QStringList banco{QStringLiteral("--banco"), testsupport::serverConnectionAs(editor)};
    const QString passFile = passwordFile(dir, editor, editorPassword);
    const Run imported = terralDb(QStringList{"importar", "TRL090", "culturas.csv"} + banco, {}, passFile);
    const Run copied = terralDb(QStringList{"copiar-safra", "2024/2025", "2030/2031", "--anos", "6"} + banco, {}, passFile);
    QDir::setCurrent(previous);
    QVERIFY2(imported.status == 0, qPrintable(imported.err));
    QVERIFY2(copied.status == 0, qPrintable(copied.err));
    // Checks that both imported rows are in TRL090 and that the copy wrote TRL140 rows for the
    // target season.
    QVERIFY(testsupport::serverExec(QStringLiteral(
        "DO $$ BEGIN IF (SELECT count(*) FROM trl090 WHERE descul IN ('Cevada', 'Aveia preta')) <> 2 "
        "OR NOT EXISTS (SELECT 1 FROM trl140 WHERE codsfr = '2030/2031') THEN RAISE EXCEPTION 'not written'; END IF; END $$")));
}

// Standard input carries the password twice, one per line. Two different lines are refused before
// any role is made.
void TstServerRoles::usersThroughTerralDb()
{
    const QString admin = testsupport::serverConnection();
    const QString name = QStringLiteral("Maria Silva"); // a name the server keeps only quoted
    const QStringList banco{QStringLiteral("--banco"), admin};

    // Two passwords that differ: nothing made.
    Run r = terralDb(QStringList{"usuario", "criar", name, "--papel", "leitor"} + banco, "soja\nmilho\n");
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains(msg::passwordsDiffer()), qPrintable(r.err));
    QVERIFY(!roleExists(name));

    // Every statement of the administrator's sessions in the server's log: the password is not among them.
    QVERIFY(testsupport::serverExec(QStringLiteral("ALTER ROLE postgres SET log_statement = 'all'")));
    const qsizetype logStart = serverLog().size();
    r = terralDb(QStringList{"usuario", "criar", name, "--papel", "leitor"} + banco, "soja e milho\nsoja e milho\n");
    // Reset straight away; cleanup resets it again as well.
    QVERIFY(testsupport::serverExec(QStringLiteral("ALTER ROLE postgres RESET log_statement")));
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QVERIFY(!r.out.contains(QLatin1String("soja")));
    const QByteArray logged = serverLog().mid(logStart);
    // The statement carries a SCRAM-SHA-256 verifier, and the typed password appears neither in
    // the log nor on stdout.
    QVERIFY2(logged.contains("CREATE ROLE \"Maria Silva\" LOGIN PASSWORD 'SCRAM-SHA-256$"), logged.constData());
    QVERIFY2(!logged.contains("soja"), logged.constData());
    QCOMPARE(rolePassword(name), QStringLiteral("scram"));
    // The role name has a space, so it is single-quoted inside the connection string. Logged in as
    // a reader, the connection is read-only.
    auto db = Database::connect(testsupport::serverConnectionAs(QStringLiteral("'Maria Silva'")), QStringLiteral("soja e milho"));
    QVERIFY(db->isReadOnly());
    db.reset();

    // A second one of the same name is refused.
    r = terralDb(QStringList{"usuario", "criar", name, "--papel", "editor"} + banco, "x\nx\n");
    QCOMPARE(r.status, 1);

    // papel moves the role between editor and reader, and each new connection shows the new
    // rights.
    r = terralDb(QStringList{"usuario", "papel", name, "editor"} + banco);
    QVERIFY2(r.status == 0, qPrintable(r.err));
    db = Database::connect(testsupport::serverConnectionAs(QStringLiteral("'Maria Silva'")), QStringLiteral("soja e milho"));
    QVERIFY(!db->isReadOnly());
    db.reset();

    r = terralDb(QStringList{"usuario", "papel", name, "leitor"} + banco);
    QVERIFY2(r.status == 0, qPrintable(r.err));
    db = Database::connect(testsupport::serverConnectionAs(QStringLiteral("'Maria Silva'")), QStringLiteral("soja e milho"));
    QVERIFY(db->isReadOnly());
    db.reset();

    // A role that is not one of the program's people is left alone.
    QVERIFY(testsupport::serverExec(QStringLiteral("CREATE ROLE outro LOGIN")));
    r = terralDb(QStringList{"usuario", "remover", "outro"} + banco);
    QCOMPARE(r.status, 1);
    QVERIFY(roleExists(QStringLiteral("outro")));

    // Once removed, the role is gone and logging in as it throws.
    r = terralDb(QStringList{"usuario", "remover", name} + banco);
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QVERIFY(!roleExists(name));
    QVERIFY_THROWS_EXCEPTION(terral::Error, Database::connect(testsupport::serverConnectionAs(QStringLiteral("'Maria Silva'")),
                                                              QStringLiteral("soja e milho")));
}

// The editor was made without CREATEROLE, so creating a person as the editor fails with a message
// naming the host and the editor. No role appears and nothing else changes.
void TstServerRoles::usersNeedCreateRole()
{
    QTemporaryDir dir;
    const QString before = testsupport::serverFingerprint();
    const Run r = terralDb(QStringList{"usuario", "criar", "outro", "--papel", "editor", "--banco",
                                       testsupport::serverConnectionAs(editor)},
                           "x\nx\n", passwordFile(dir, editor, editorPassword));
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains(msg::usersNeedCreateRole(QStringLiteral("localhost"), editor)), qPrintable(r.err));
    QVERIFY(!roleExists(QStringLiteral("outro")));
    QCOMPARE(testsupport::serverFingerprint(), before);
}

// setup runs as the superuser; database, when set, is added as dbname to the connection. A note
// means the store opens read-only with that note, and an empty note means opening must fail. said
// lists fragments the error message must contain.
void TstServerRoles::notOursOrNotHealthy_data()
{
    QTest::addColumn<QString>("setup");    // run as the superuser first
    QTest::addColumn<QString>("database"); // another database, made by the setup
    QTest::addColumn<QString>("note");     // opened read-only, saying so; empty: refused
    QTest::addColumn<QStringList>("said");
    QTest::newRow("a table missing") << "DROP TABLE trl200" << "" << "" << QStringList{"TRL200", "não foi aberto"};
    QTest::newRow("a column of another kind") << "ALTER TABLE trl090 ALTER COLUMN descul TYPE text" << "" << ""
                                              << QStringList{"DESCUL", "TRL090", "TEXT"};
    QTest::newRow("a trigger") << "CREATE FUNCTION f() RETURNS trigger LANGUAGE plpgsql AS 'BEGIN RETURN NEW; END';"
                                  "CREATE TRIGGER espiao BEFORE UPDATE ON trl140 FOR EACH ROW EXECUTE FUNCTION f()"
                               << "" << "" << QStringList{"espiao", "Nada foi alterado"};
    QTest::newRow("a rule") << "CREATE RULE regra AS ON DELETE TO trl080 DO INSTEAD NOTHING" << "" << ""
                            << QStringList{"regra", "Nada foi alterado"};
    QTest::newRow("read-only for everyone, as a replica") << "" << "" << msg::serverReadOnlySettingNote()
                                                          << QStringList{"default_transaction_read_only", "Nada foi gravado"};
    QTest::newRow("another encoding")
        << "CREATE DATABASE terral_latin1 ENCODING 'LATIN1' LOCALE 'C' TEMPLATE template0" << "terral_latin1" << ""
        << QStringList{"LATIN1", "UTF8", "\"terral_latin1\""};
}

void TstServerRoles::notOursOrNotHealthy()
{
    QFETCH(QString, setup);
    QFETCH(QString, database);
    QFETCH(QString, note);
    QFETCH(QStringList, said);
    QString why;
    QVERIFY2(setup.isEmpty() || testsupport::serverExec(setup, &why), qPrintable(why));
    // This row has no setup SQL and is recognised by its tag, so renaming it would skip the
    // read-only setting.
    if (QTest::currentDataTag() == QLatin1String("read-only for everyone, as a replica"))
        QVERIFY(readOnlyForEveryone(true));
    // For the encoding row, the connection names the other database, and the fingerprint is taken
    // on that same connection.
    const QString connection =
        database.isEmpty() ? testsupport::serverConnection() : testsupport::serverConnection() + QStringLiteral(" dbname=") + database;
    const QString before = testsupport::serverFingerprint(connection);
    QString message;
    // If the store opens, the row must have a note. The store is then read-only with that note,
    // still reads TRL140, refuses a post with ReadOnly and a raw INSERT with some Error, and
    // message keeps the post's text. If opening throws, the row must expect refusal, and message
    // keeps that error's text.
    try {
        std::unique_ptr<store::Store> s = store::Store::open(store::Location{QString(), connection, QString(), QString()});
        QVERIFY2(!note.isEmpty(), "a database that is not sound was opened");
        QVERIFY(s->database().isReadOnly());
        QCOMPARE(s->database().readOnlyNote(), note);
        QVERIFY(s->table(QStringLiteral("TRL140")).rowCount() > 0);
        // Refused by the program, and by the server past it.
        try {
            post(s->database(), *s);
            QFAIL("the change was made");
        } catch (const terral::Error &e) {
            QCOMPARE(e.code(), terral::Error::Code::ReadOnly);
            message = e.message();
        }
        QVERIFY_THROWS_EXCEPTION(terral::Error, straightToTheServer(s->database(), *s));
    } catch (const terral::Error &e) {
        QVERIFY2(note.isEmpty(), qPrintable(e.message()));
        message = e.message();
    }
    // Each fragment must appear in whichever message was kept, and the fingerprint must match the
    // one taken before.
    for (const QString &s : said)
        QVERIFY2(message.contains(s), qPrintable(message));
    QCOMPARE(testsupport::serverFingerprint(connection), before);
}

QTEST_MAIN(TstServerRoles)
#include "tst_serverroles.moc"
