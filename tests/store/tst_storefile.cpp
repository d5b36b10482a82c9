/*
 * Tests how the store treats the database file it is given. Each test builds a file with the
 * schema, changes it on purpose, then checks what Store::open, Database::open and
 * databasefile::inspect do with it. Refused files must keep every byte, which filesIn snapshots of
 * the folder check. Anything that could hang, crash or change the user runs through inChild in a
 * forked process. execOn and column reach the file straight through SQLite, with no store code in
 * between. init and cleanup wrap each test in a LocaleGuard, so the expected messages are compared
 * in one fixed locale.
 */
#include "core/messages.h"
#include "store/databasefile.h"
#include "fixture.h"
#include "store/store.h"
#include "core/error.h"
#include <QDir>
#include <QFile>
#include <QTest>
#include <functional>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace store;
using terral::Error;
using testsupport::WorkFolder;

namespace {

// The base name of the database; companions are named by appending "-wal" or "-journal" to it.
const QString dbName = QString::fromLatin1(Database::fileName);

// Runs a check in a child process, so that a hang, a crash or a change of user cannot take the
// test with it. Returns what the child reported: empty when everything held.
QString inChild(const std::function<QString()> &check, unsigned seconds = 20)
{
    int fds[2];
    // The child writes its report into this pipe and the parent reads it. Exit codes alone could
    // not carry the text.
    if (pipe(fds) != 0)
        return QStringLiteral("no pipe");
    const pid_t pid = fork();
    // Only the child takes this branch. It closes the read end so that the parent alone holds it.
    if (pid == 0) {
        close(fds[0]);
        alarm(seconds); // a hang ends the child with SIGALRM
        QString report;
        // An exception is turned into a report, so it cannot end the child with an abort that
        // hides the reason.
        try {
            report = check();
        } catch (const std::exception &e) {
            report = QStringLiteral("unexpected error: %1").arg(QString::fromUtf8(e.what()));
        }
        const QByteArray bytes = report.toUtf8();
        // An empty report writes nothing. If the write fails, exit code 3 with empty output tells
        // the parent the report was lost.
        if (!bytes.isEmpty() && write(fds[1], bytes.constData(), size_t(bytes.size())) < 0)
            _exit(3);
        // _exit skips atexit handlers and stdio flushing, so the child does not run cleanup that
        // belongs to the copied parent state.
        _exit(report.isEmpty() ? 0 : 1);
    }
    // The parent closes its copy of the write end. Without this, read would never see end of file
    // after the child exits.
    close(fds[1]);
    QByteArray out;
    char buf[512];
    // The pipe is drained before waitpid, so a long report cannot block the child on a full pipe
    // while the parent waits for it.
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        out.append(buf, n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A killed child is reported even if it wrote something, so a hang is never taken for success.
    if (WIFSIGNALED(status))
        return QStringLiteral("the child ended by signal %1 (SIGALRM: it hung)").arg(WTERMSIG(status));
    // A nonzero exit with text returns that text. An exit of 0 with no text gives an empty string,
    // meaning success.
    if (WEXITSTATUS(status) != 0 && out.isEmpty())
        return QStringLiteral("the child failed with %1").arg(WEXITSTATUS(status));
    return QString::fromUtf8(out);
}

// Every file of the database's name and its companions, byte for byte.
QMap<QString, QByteArray> filesIn(const QString &folder)
{
    QMap<QString, QByteArray> out;
    // QDir::System also lists FIFOs, sockets and device files. The map is keyed by name, so an
    // added, removed or changed file makes two snapshots differ.
    for (const QFileInfo &f : QDir(folder).entryInfoList(QDir::Files | QDir::System)) {
        QFile file(f.absoluteFilePath());
        // An unreadable file still gets an entry with "?" so that it takes part in the comparison.
        out.insert(f.fileName(), file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("?"));
    }
    return out;
}

// Opens read-write through the default VFS and runs a whole script. qFatal ends the test run at
// once if the script fails.
void execOn(const QString &path, const QString &sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    char *err = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    // The error text is copied before sqlite3_free releases it.
    const QString why = QString::fromUtf8(err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);
    if (rc != SQLITE_OK)
        qFatal("SQL failed: %s\n%s", qPrintable(why), qPrintable(sql));
}

// Opens the file read-only and returns the first column of each row as text, so the caller sees
// exactly what SQLite itself reads from the file.
QStringList column(const QString &path, const QString &sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr);
    QStringList out;
    while (sqlite3_step(st) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// A VFS that ends the process when SQLite deletes a rollback journal, that is after every page
// of a commit is in the file and before the commit is acknowledged: the moment a kill -9 leaves
// a hot journal behind.
sqlite3_vfs *g_base = nullptr;
// A copy of the default VFS with only xDelete replaced. Every other file operation behaves as
// usual.
sqlite3_vfs g_dyingAtCommit;
int deleteOrDie(sqlite3_vfs *, const char *name, int syncDir)
{
    // Exit code 0 with no report makes inChild return an empty string. That is how the caller
    // learns the process died at the intended moment.
    if (QByteArray(name).endsWith("-journal"))
        _exit(0);
    // Deletions of anything other than a rollback journal go through unchanged.
    return g_base->xDelete(g_base, name, syncDir);
}

} // namespace

// Qt Test slots. QTest calls init before each test and cleanup after it, and runs each *_data slot
// to supply rows for the test of the same name.
class TstStoreFile : public QObject
{
    Q_OBJECT
private slots:
    // A fresh guard per test keeps one test's locale change from leaking into the next.
    void init() { m_locale = std::make_unique<testsupport::LocaleGuard>(testsupport::ptBR()); }
    void cleanup() { m_locale.reset(); }

    void refusedFileIsLeftUntouched_data();
    void refusedFileIsLeftUntouched();
    void verifyNamesTriggersAndViews();
    void openingAndVerifySayTheSame_data();
    void openingAndVerifySayTheSame();
    void fifoIsRefusedWithoutHanging();
    void interruptedPostIsUndoneAndStrayJournalRefused();
    void oldLogModeFileIsSwitchedAfterAcceptance();
    void plainCopyAfterPostHoldsIt();
    void readOnlyPlaceBrowsesAndRefusesChanges_data();
    void readOnlyPlaceBrowsesAndRefusesChanges();
    void hardLinkedFileIsOnlyRead();

private:
    // Owned here so that reset in cleanup restores the locale even when a test fails early.
    std::unique_ptr<testsupport::LocaleGuard> m_locale;
};

void TstStoreFile::refusedFileIsLeftUntouched_data()
{
    QTest::addColumn<QString>("sql");       // run on a fresh TERRAL.mdb
    QTest::addColumn<QString>("companion"); // a file laid beside it: "wal" or nothing
    QTest::addColumn<QString>("expected");  // part of the message
    QTest::newRow("foreign file") << "DROP TABLE TRL100; CREATE TABLE notas (x)" << QString()
                                  << "A tabela TRL100 não existe";
    QTest::newRow("trigger") << "CREATE TRIGGER limpa AFTER INSERT ON TRL090 BEGIN DELETE FROM TRL080; END"
                             << QString() << "o gatilho (trigger) \"limpa\"";
    QTest::newRow("view") << "CREATE VIEW resumo AS SELECT * FROM TRL090" << QString()
                          << "a visão (view) \"resumo\"";
    // The view is created first, yet the expected text names the trigger before the view.
    QTest::newRow("trigger and view") << "CREATE VIEW v AS SELECT 1; CREATE TRIGGER t AFTER DELETE ON TRL100 "
                                         "BEGIN DELETE FROM TRL090; END"
                                      << QString() << "o gatilho (trigger) \"t\", a visão (view) \"v\"";
    // This row has no SQL. The file is only refused because of the "-wal" laid beside it.
    QTest::newRow("log of another copy") << QString() << "wal" << "TERRAL.mdb-wal\", que não pertence a ele";
}

void TstStoreFile::refusedFileIsLeftUntouched()
{
    QFETCH(QString, sql);
    QFETCH(QString, companion);
    QFETCH(QString, expected);
    WorkFolder w;
    // An empty sql leaves the fresh file as the fixture made it.
    if (!sql.isEmpty())
        w.exec(sql);
    if (companion == QLatin1String("wal")) {
        // A real log, made by a copy of the file kept in log mode, laid beside the original.
        QTemporaryDir other;
        const QString copy = other.filePath(dbName);
        QVERIFY(QFile::copy(w.file(dbName), copy));
        sqlite3 *db = nullptr;
        sqlite3_open(QFile::encodeName(copy).constData(), &db);
        // wal_autocheckpoint=0 keeps the inserted row in the "-wal" file instead of moving it into
        // the main file.
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; INSERT INTO TRL090 VALUES ('x')",
                     nullptr, nullptr, nullptr);
        // The log is copied while the connection is still open. Closing the last connection
        // checkpoints the log and deletes it, which would leave nothing to copy.
        QVERIFY(QFile::copy(copy + QLatin1String("-wal"), w.file(dbName + QLatin1String("-wal"))));
        sqlite3_close(db);
    }
    const auto before = filesIn(w.path());
    try {
        Store::open();
        QFAIL("the store opened");
    } catch (const Error &e) {
        QVERIFY2(e.message().contains(expected), qPrintable(e.message()));
        QCOMPARE(e.code(), Error::Code::NotOurs);
    }
    // Equal snapshots show that the refused open created no journal, ran no checkpoint and touched
    // no byte.
    QCOMPARE(filesIn(w.path()), before);
}

void TstStoreFile::verifyNamesTriggersAndViews()
{
    WorkFolder w;
    // A file fresh from the fixture must give no problems at all.
    QCOMPARE(databasefile::inspect(w.file(dbName)).problems, QStringList());
    w.exec(QStringLiteral("CREATE TRIGGER limpa AFTER INSERT ON TRL090 BEGIN DELETE FROM TRL080; END;"
                          "CREATE VIEW resumo AS SELECT * FROM TRL090"));
    const auto before = filesIn(w.path());
    const QStringList problems = databasefile::inspect(w.file(dbName)).problems;
    // One problem per object. The trigger is reported before the view.
    QCOMPARE(problems.size(), 2);
    QVERIFY2(problems[0].contains(QLatin1String("gatilho (trigger) \"limpa\"")), qPrintable(problems[0]));
    QVERIFY2(problems[1].contains(QStringLiteral("visão (view) \"resumo\"")), qPrintable(problems[1]));
    QCOMPARE(filesIn(w.path()), before); // nothing left behind
}

void TstStoreFile::openingAndVerifySayTheSame_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("problems");
    // A zero in the problems column means the count is not fixed; the test then only requires that
    // the list is not empty.
    QTest::newRow("one table missing") << "DROP TABLE TRL095" << 1;
    QTest::newRow("column renamed") << "ALTER TABLE TRL090 RENAME COLUMN DESCUL TO OUTRA" << 1;
    QTest::newRow("two short tables") << "DROP TABLE TRL080; CREATE TABLE TRL080 (CODTAL VARCHAR(20));"
                                         "DROP TABLE TRL100; CREATE TABLE TRL100 (X INTEGER)"
                                      << 0; // several, counted below
}

// The store refuses a file with the first line terral-db's check gives for it, and says how many
// more there are.
void TstStoreFile::openingAndVerifySayTheSame()
{
    QFETCH(QString, sql);
    QFETCH(int, problems);
    WorkFolder w;
    w.exec(sql);
    const QStringList found = databasefile::inspect(w.file(dbName)).problems;
    QVERIFY(!found.isEmpty());
    // For the two-table row the exact count is left open, so only a positive value is compared.
    if (problems > 0)
        QCOMPARE(found.size(), problems);
    try {
        Store::open();
        QFAIL("the store opened");
    } catch (const Error &e) {
        QCOMPARE(e.code(), Error::Code::NotOurs);
        QVERIFY2(e.message().contains(found.first()), qPrintable(e.message() + " | " + found.first()));
        // For example, 3 problems found means the message must contain the text with 2. A single
        // problem means the text must be absent.
        const QString more = QStringLiteral("Há mais %1 diferença").arg(found.size() - 1);
        QCOMPARE(e.message().contains(more), found.size() > 1);
    }
}

void TstStoreFile::fifoIsRefusedWithoutHanging()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(dbName);
    // Opening a FIFO for reading blocks until a writer appears. Because of that, the checks run in
    // a child limited to 10 seconds.
    QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    const QString report = inChild([&] {
        try {
            Database::open(path);
            return QStringLiteral("opened a FIFO");
        } catch (const Error &e) {
            // Both the open and inspect must name the same reason, and inspect must give it as the
            // only problem.
            if (e.code() != Error::Code::NotOurs || !e.message().contains(QStringLiteral("não é um arquivo comum")))
                return e.message();
        }
        const QStringList problems = databasefile::inspect(path).problems;
        if (problems.size() != 1 || !problems[0].contains(QStringLiteral("não é um arquivo comum")))
            return QStringLiteral("verify: ") + problems.join(QLatin1Char('|'));
        return QString();
    }, 10);
    QVERIFY2(report.isEmpty(), qPrintable(report));
}

void TstStoreFile::interruptedPostIsUndoneAndStrayJournalRefused()
{
    WorkFolder w;
    // Two seasons that the store file will still hold after the rollback.
    w.exec(QStringLiteral("INSERT INTO TRL100 VALUES ('2022/2023'); INSERT INTO TRL100 VALUES ('2023/2024')"));
    // Another copy of the same file, which goes on with a life of its own.
    QTemporaryDir otherDir;
    const QString other = otherDir.filePath(dbName);
    QVERIFY(QFile::copy(w.file(dbName), other));
    // The copy gets rows that the original lacks, so the two files no longer match page for page.
    execOn(other, QStringLiteral("INSERT INTO TRL100 VALUES ('a'); INSERT INTO TRL100 VALUES ('b')"));

    // A post through the store dies after writing its pages, before it is acknowledged.
    const QString report = inChild([] {
        // Registering with makeDefault=1 before Store::open makes the store's connection use the
        // dying VFS.
        g_base = sqlite3_vfs_find(nullptr);
        g_dyingAtCommit = *g_base;
        g_dyingAtCommit.zName = "terral_dying_at_commit";
        g_dyingAtCommit.xDelete = deleteOrDie;
        sqlite3_vfs_register(&g_dyingAtCommit, 1);
        auto s = Store::open();
        TableCursor &seasons = s->table(QStringLiteral("TRL100"));
        seasons.append();
        seasons.setText(0, QStringLiteral("nunca confirmada"));
        // The post writes its pages and then deletes the journal, which ends the child. The return
        // below is reached only if the journal is never deleted.
        seasons.post();
        return QStringLiteral("the post ended");
    });
    QVERIFY2(report.isEmpty(), qPrintable(report));
    const QString journal = w.file(dbName + QLatin1String("-journal"));
    // A journal that is not empty is left beside the file, just as a kill -9 at that moment would
    // leave it.
    QVERIFY(QFileInfo(journal).size() > 0);

    // Beside the other copy, that journal would write this copy's pages into it.
    QVERIFY(QFile::copy(journal, other + QLatin1String("-journal")));
    const auto otherBefore = filesIn(otherDir.path());
    try {
        // Database::open must refuse rather than roll the other copy back with pages that are not
        // its own.
        Database::open(other);
        QFAIL("a stray journal was accepted");
    } catch (const Error &e) {
        QCOMPARE(e.code(), Error::Code::NotOurs);
        QVERIFY2(e.message().contains(QStringLiteral("que não pertence a ele")), qPrintable(e.message()));
    }
    QVERIFY(databasefile::inspect(other).problems.join(QLatin1Char('\n')).contains(QStringLiteral("trazido com outra cópia")));
    // The refusal must not apply, move or delete the stray journal.
    QCOMPARE(filesIn(otherDir.path()), otherBefore);

    // Beside its own file it is applied: the unacknowledged post is gone, the file is whole.
    auto s = Store::open();
    // 2 is the number of seasons inserted at the start; the unacknowledged "nunca confirmada" row
    // is gone.
    QCOMPARE(s->table(QStringLiteral("TRL100")).rowCount(), 2);
    Statement check(s->database(), QStringLiteral("PRAGMA integrity_check"));
    QVERIFY(check.step());
    QCOMPARE(check.value(0).s, QStringLiteral("ok"));
    QVERIFY(!QFileInfo::exists(journal));
}

void TstStoreFile::oldLogModeFileIsSwitchedAfterAcceptance()
{
    WorkFolder w;
    // A file left in log mode by an earlier version, its last post still in the log.
    sqlite3 *writer = nullptr;
    sqlite3_open(QFile::encodeName(w.file(dbName)).constData(), &writer);
    QCOMPARE(sqlite3_exec(writer, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; "
                                  "INSERT INTO TRL090 VALUES ('Soja')",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    QVERIFY(QFileInfo(w.file(dbName + QLatin1String("-wal"))).size() > 0);
    // The log is kept as it was left by a crash.
    QTemporaryDir crashed;
    // Both files are copied while the writer is still open, so the copy of "-wal" still holds the
    // insert.
    for (const char *suffix : {"", "-wal"})
        QVERIFY(QFile::copy(w.file(dbName + QLatin1String(suffix)), crashed.filePath(dbName + QLatin1String(suffix))));
    sqlite3_close(writer);

    // Opening the crashed copy must take in the logged row and then switch to a rollback journal.
    auto db = Database::open(crashed.filePath(dbName));
    Statement mode(*db, QStringLiteral("PRAGMA journal_mode"));
    QVERIFY(mode.step());
    QCOMPARE(mode.value(0).s, QStringLiteral("delete"));
    // The log file is only gone once the connection is released.
    db.reset();
    QVERIFY(!QFileInfo::exists(crashed.filePath(dbName + QLatin1String("-wal"))));
    QCOMPARE(column(crashed.filePath(dbName), QStringLiteral("SELECT DESCUL FROM TRL090")), QStringList{"Soja"});
    QFile f(crashed.filePath(dbName));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray head = f.read(20);
    // In the SQLite header, bytes 18 and 19 are 2 for a file in WAL mode and 1 for a rollback
    // journal.
    QCOMPARE(int(head[18]), 1); // rollback journal in the header
    QCOMPARE(int(head[19]), 1);
}

void TstStoreFile::plainCopyAfterPostHoldsIt()
{
    WorkFolder w;
    auto s = Store::open();
    TableCursor &crops = s->table(QStringLiteral("TRL090"));
    crops.append();
    crops.setText(0, QStringLiteral("Feijão"));
    // After post returns, the row must already be in the main file and not waiting in a companion.
    crops.post();
    // Copied while the program still runs, as a farmer would.
    QTemporaryDir elsewhere;
    // Only the main file is copied. The row is found only if the commit wrote it there.
    QVERIFY(QFile::copy(w.file(dbName), elsewhere.filePath(dbName)));
    QCOMPARE(column(elsewhere.filePath(dbName), QStringLiteral("SELECT DESCUL FROM TRL090")), QStringList{"Feijão"});
}

void TstStoreFile::readOnlyPlaceBrowsesAndRefusesChanges_data()
{
    QTest::addColumn<bool>("folderReadOnly"); // else the file itself
    // Folder writable with a read-only file: changes to the file itself are blocked.
    QTest::newRow("read-only file") << false;
    // Read-only folder with a writable file: no journal can be created beside it.
    QTest::newRow("read-only folder") << true;
}

// As root, permissions do not stop writes: the check runs as an unprivileged user.
void TstStoreFile::readOnlyPlaceBrowsesAndRefusesChanges()
{
    QFETCH(bool, folderReadOnly);
    QTemporaryDir dir;
    const QString path = dir.filePath(dbName);
    Database::create(path);
    execOn(path, QStringLiteral("INSERT INTO TRL100 VALUES ('2022/2023'); INSERT INTO TRL100 VALUES ('2023/2024');"
                                "INSERT INTO TRL090 VALUES ('Soja')"));
    const bool root = geteuid() == 0;
    const QByteArray folder = QFile::encodeName(dir.path());
    const QByteArray file = QFile::encodeName(path);
    QCOMPARE(chmod(folder.constData(), folderReadOnly ? 0555 : 0777), 0);
    QCOMPARE(chmod(file.constData(), folderReadOnly ? 0666 : 0444), 0);
    const auto before = filesIn(dir.path());
    const QString report = inChild([&]() -> QString {
        // Permission bits do not stop root, so the child drops to an unprivileged id. setgid comes
        // first because after setuid the group can no longer be changed.
        if (root && (setgid(65534) != 0 || setuid(65534) != 0))
            return QStringLiteral("could not become an unprivileged user");
        // Confirms that the place really cannot be written before the store is judged.
        if (access(folderReadOnly ? folder.constData() : file.constData(), W_OK) == 0)
            return QStringLiteral("the place is still writable");
        // The store must still open and offer browsing instead of refusing the file.
        auto s = Store::open(path);
        if (!s->database().isReadOnly())
            return QStringLiteral("not read-only");
        TableCursor &seasons = s->table(QStringLiteral("TRL100"));
        QStringList walked;
        for (seasons.first(); !seasons.eof(); seasons.next())
            walked << seasons.text(0);
        if (walked != QStringList{"2022/2023", "2023/2024"})
            return QStringLiteral("browsed ") + walked.join(QLatin1Char(','));
        Query &q = s->searchQuery();
        q.setSql({"select * from TRL100 where CODSFR Like :P order by 1"});
        // Only "2023/2024" matches "%2024%", so exactly one row is expected.
        q.setParameter(0, QStringLiteral("P"), QStringLiteral("%2024%"));
        q.open();
        if (q.rowCount() != 1)
            return QStringLiteral("searched %1 rows").arg(q.rowCount());
        const QString expected = terral::messages::databaseReadOnly(QDir::toNativeSeparators(path));
        // Each change must throw ReadOnly with exactly the read-only message for this path, and
        // must leave the cursor in Browse with its 2 rows.
        const std::function<void()> changes[] = {
            [&] { seasons.setText(0, QStringLiteral("x")); },
            [&] { seasons.append(); },
            [&] { seasons.remove(); },
            [&] { q.removeRow(0); },
        };
        for (const auto &change : changes) {
            try {
                change();
                return QStringLiteral("a change was accepted");
            } catch (const Error &e) {
                if (e.code() != Error::Code::ReadOnly || e.message() != expected)
                    return e.message();
            }
            if (seasons.state() != TableCursor::Browse || seasons.rowCount() != 2)
                return QStringLiteral("the cursor changed");
        }
        // After the refused changes the cursor must still reload, and inspect must report the file
        // as read-only with no problems.
        seasons.refresh();
        const databasefile::Inspection found = databasefile::inspect(path);
        if (!found.problems.isEmpty() || !found.readOnly)
            return QStringLiteral("verify: ") + found.problems.join(QLatin1Char('|'));
        return QString();
    });
    // Permissions are restored before the checks below, which return early on failure, so the
    // temporary folder can always be removed.
    chmod(folder.constData(), 0700);
    chmod(file.constData(), 0600);
    QVERIFY2(report.isEmpty(), qPrintable(report));
    // Equal snapshots show that the read-only session wrote no journal and no byte.
    QCOMPARE(filesIn(dir.path()), before);
}

// A journal lies beside the name a file was opened by: through a file with two names a crash would
// leave the other name looking damaged. Such a file browses, and says why it takes no change.
void TstStoreFile::hardLinkedFileIsOnlyRead()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(dbName);
    Database::create(path);
    execOn(path, QStringLiteral("INSERT INTO TRL100 VALUES ('2022/2023')"));
    const QString other = dir.filePath(QStringLiteral("outro-nome.mdb"));
    // A hard link gives the file a second name, so its link count becomes 2.
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
    const auto before = filesIn(dir.path());
    {
        auto s = Store::open(path);
        QVERIFY(s->database().isReadOnly());
        TableCursor &seasons = s->table(QStringLiteral("TRL100"));
        QCOMPARE(seasons.text(0), QStringLiteral("2022/2023"));
        for (const std::function<void()> &change : {std::function<void()>([&] { seasons.setText(0, QStringLiteral("x")); }),
                                                    std::function<void()>([&] { seasons.append(); }),
                                                    std::function<void()>([&] { seasons.remove(); })}) {
            try {
                change();
                QFAIL("a change was accepted");
            } catch (const Error &e) {
                QCOMPARE(e.code(), Error::Code::ReadOnly);
                // The message counts the names other than the one opened: 1 here.
                QCOMPARE(e.message(), terral::messages::databaseHasOtherNames(QDir::toNativeSeparators(path), 1));
            }
        }
    }
    QCOMPARE(filesIn(dir.path()), before);
    // A name of its own again: changes are taken.
    QVERIFY(QFile::remove(other));
    auto s = Store::open(path);
    QVERIFY(!s->database().isReadOnly());
    // The change and post succeed; an exception here would fail the test.
    s->table(QStringLiteral("TRL100")).setText(0, QStringLiteral("2023/2024"));
    s->table(QStringLiteral("TRL100")).post();
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TstStoreFile)
#include "tst_storefile.moc"
