// Journals beside the file that are not stray: one a live writer holds right now, and one another
// SQLite program left when it died mid-transaction. Neither may be called another copy's; the
// first is waited for like a busy file, the second rolled back on the next open, and the checking
// tool says the file will be recovered instead of calling it damaged. Links to the file included.
#include "faultcheck.h"
#include "fixture.h"
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using faultcheck::RawFile;

namespace {

constexpr int limitMs = 20000;

using faultcheck::Run;

Run run(const QString &program, const QStringList &args, const QString &folder)
{
    return faultcheck::runWithin(program, args, folder, limitMs);
}

// Another SQLite program, in a process of its own, changes every plot in place with a tiny cache:
// its journal is synced segment by segment as pages spill into the file, and the first page, with
// the change counter, is saved late (here by setting user_version), in a later segment: pages of
// another table journaled after it make the next spill sync it. Then it
// either waits to be told to roll back, or dies on the spot.
class OtherProgram
{
public:
    enum Ending { WaitThenRollBack, Die };

    OtherProgram(const QString &file, Ending ending)
    {
        int ready[2], go[2];
        if (::pipe(ready) != 0 || ::pipe(go) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(go[1]);
            sqlite3 *db = nullptr;
            sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
            // The one that dies has saved the first page by then; the live one has not, so that only
            // its lock tells its journal from a stray one.
            const char *sql = ending == Die ? "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; PRAGMA cache_size=2;"
                                              "BEGIN; UPDATE TRL080 SET LOCTAL = upper(LOCTAL); PRAGMA user_version=7;"
                                              "UPDATE TRL085 SET DESHIS = upper(DESHIS);"
                                            : "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; PRAGMA cache_size=2;"
                                              "BEGIN; UPDATE TRL080 SET LOCTAL = upper(LOCTAL); UPDATE TRL080 SET LATTAL = 'x';";
            const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
            const char answer = rc == SQLITE_OK ? 'p' : 'e';
            (void)!::write(ready[1], &answer, 1);
            if (ending == Die)
                ::_exit(0); // no rollback, no close: the journal stays hot
            char c;
            (void)!::read(go[0], &c, 1);
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(go[0]);
        m_go = go[1];
        char answer = 0;
        m_ready = ::read(ready[0], &answer, 1) == 1 && answer == 'p';
        ::close(ready[0]);
        if (ending == Die) {
            ::close(m_go); // it is gone: nothing to tell it
            m_go = -1;
            finish();
        }
    }
    ~OtherProgram() { finish(); }
    bool ready() const { return m_ready; }
    void finish()
    {
        if (m_go >= 0) {
            (void)!::write(m_go, "g", 1);
            ::close(m_go);
            m_go = -1;
        }
        if (m_pid > 0) {
            int status = 0;
            ::waitpid(m_pid, &status, 0);
            m_pid = -1;
        }
    }

private:
    pid_t m_pid = -1;
    int m_go = -1;
    bool m_ready = false;
};

QString plots(const QString &file)
{
    RawFile raw(file);
    return raw.rows(QStringLiteral("SELECT CODTAL, LOCTAL, LATTAL FROM TRL080 ORDER BY rowid")).join(QLatin1Char('\n'));
}

QByteArray journalOf(const QString &file)
{
    QFile j(file + QStringLiteral("-journal"));
    return j.open(QIODevice::ReadOnly) ? j.readAll() : QByteArray();
}

} // namespace

class TstJournals : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void liveWritersJournalIsWaitedFor_data();
    void liveWritersJournalIsWaitedFor();
    void deadProgramsJournalIsRolledBack_data();
    void deadProgramsJournalIsRolledBack();
    void opensBesideAFastWriterAreNeverCalledStray();

private:
    // The file, and the name it is opened by: itself, or a link in another folder.
    QString prepare(bool linked);

    std::unique_ptr<testsupport::WorkFolder> m_work;
    QString m_file;
    QString m_opened;
    QString m_before;
};

void TstJournals::init()
{
    m_work = std::make_unique<testsupport::WorkFolder>();
    QString sql;
    for (int i = 1; i <= 200; ++i)
        sql += QStringLiteral("INSERT INTO TRL080 (CODTAL, LOCTAL, LATTAL) VALUES ('T%1', 'local %1 %2', '-23');")
                   .arg(i)
                   .arg(QString(60, QLatin1Char('l')));
    for (int i = 1; i <= 200; ++i)
        sql += QStringLiteral("INSERT INTO TRL085 (CODTAL, DATHIS, OCOTAL, DESHIS) VALUES ('T%1', '2024-01-01', 'Praga', "
                              "'histórico %1 %2');")
                   .arg(i)
                   .arg(QString(60, QLatin1Char('h')));
    m_work->exec(sql);
    m_work->exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
}

void TstJournals::cleanup() { m_work.reset(); }

QString TstJournals::prepare(bool linked)
{
    m_file = m_work->file(QStringLiteral("TERRAL.mdb"));
    m_before = plots(m_file);
    m_opened = m_file;
    if (linked) {
        const QString elsewhere = m_work->file(QStringLiteral("outra-pasta"));
        QDir().mkpath(elsewhere);
        m_opened = QDir(elsewhere).filePath(QStringLiteral("TERRAL.mdb"));
        QFile::link(m_file, m_opened);
    }
    return m_opened;
}

void TstJournals::liveWritersJournalIsWaitedFor_data()
{
    QTest::addColumn<bool>("linked");
    QTest::newRow("the file") << false;
    QTest::newRow("through a link") << true;
}

void TstJournals::liveWritersJournalIsWaitedFor()
{
    QFETCH(bool, linked);
    const QString opened = prepare(linked);
    OtherProgram writer(m_file, OtherProgram::WaitThenRollBack);
    QVERIFY(writer.ready());
    QVERIFY2(journalOf(m_file).size() > 4096, "the writer's journal holds no spilled pages");

    // While it writes, the file is busy: said so, never called another copy's journal.
    const Run busy = run(QStringLiteral(TERRAL_FAULT_DRIVER), {QStringLiteral("abrir"), opened}, m_work->path());
    QCOMPARE(busy.exit, 3);
    QVERIFY2(faultcheck::isStoreMessage(busy.said.trimmed(), faultcheck::Failure::Busy, m_file), qPrintable(busy.said));

    writer.finish();
    const Run after = run(QStringLiteral(TERRAL_FAULT_DRIVER), {QStringLiteral("abrir"), opened}, m_work->path());
    QVERIFY2(after.exit == 0, qPrintable(after.said));
    QCOMPARE(plots(m_file), m_before);
}

void TstJournals::deadProgramsJournalIsRolledBack_data()
{
    QTest::addColumn<bool>("linked");
    QTest::newRow("the file") << false;
    QTest::newRow("through a link") << true;
}

void TstJournals::deadProgramsJournalIsRolledBack()
{
    QFETCH(bool, linked);
    const QString opened = prepare(linked);
    {
        OtherProgram dead(m_file, OtherProgram::Die);
        QVERIFY(dead.ready());
    }
    const QByteArray journal = journalOf(m_file);
    QVERIFY2(journal.size() > 4096, "no hot journal was left");

    // The checking tool tells a file cut short by a crash from a damaged one, and changes nothing.
    const Run checked = run(QStringLiteral(TERRAL_DB_TOOL), {QStringLiteral("verificar"), opened}, m_work->path());
    QVERIFY2(checked.exit == 0, qPrintable(checked.said));
    QVERIFY2(checked.said.contains(QStringLiteral("será recuperado na próxima abertura")), qPrintable(checked.said));
    QVERIFY2(!checked.said.contains(QStringLiteral("danificado")), qPrintable(checked.said));
    QCOMPARE(journalOf(m_file), journal);

    // The program opens it and the journal is played back: every plot as before the transaction.
    const Run opening = run(QStringLiteral(TERRAL_FAULT_DRIVER), {QStringLiteral("abrir"), opened}, m_work->path());
    QVERIFY2(opening.exit == 0, qPrintable(opening.said));
    QVERIFY(!QFileInfo::exists(m_file + QStringLiteral("-journal")));
    QCOMPARE(plots(m_file), m_before);
    RawFile raw(m_file);
    QCOMPARE(raw.integrity(), QStringLiteral("ok"));
    QCOMPARE(raw.rows(QStringLiteral("PRAGMA user_version")), QStringList{QStringLiteral("0")});
}

// A program that posts without pause beside one that opens the file again and again: each open
// either opens or says the file is busy, never that the live journal is another copy's.
void TstJournals::opensBesideAFastWriterAreNeverCalledStray()
{
    const QString file = prepare(false);
    QProcess writer;
    writer.start(QStringLiteral(TERRAL_FAULT_DRIVER), {QStringLiteral("lancamentos"), file, QStringLiteral("1")});
    QVERIFY(writer.waitForStarted());
    QVERIFY(writer.waitForReadyRead(10000));
    int opened = 0, busy = 0;
    for (int i = 0; i < 60; ++i) {
        const Run r = run(QStringLiteral(TERRAL_FAULT_DRIVER), {QStringLiteral("abrir"), file}, m_work->path());
        if (r.exit == 0) {
            ++opened;
            continue;
        }
        QVERIFY2(faultcheck::isStoreMessage(r.said.trimmed(), faultcheck::Failure::Busy, file), qPrintable(r.said));
        ++busy;
    }
    ::kill(pid_t(writer.processId()), SIGKILL);
    writer.waitForFinished(10000);
    qInfo("%d opens beside the writer, %d busy", opened, busy);
    QVERIFY(opened > 0);
}

QTEST_GUILESS_MAIN(TstJournals)
#include "tst_journals.moc"
