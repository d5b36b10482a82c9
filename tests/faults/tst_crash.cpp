// Crash durability: the driver posts through the store and is killed with SIGKILL at seeded
// random moments; after each kill every acknowledged post must be in the file, whole.
#include "faultcheck.h"
#include "fixture.h"
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>
#include <QThread>
#include <QElapsedTimer>
#include <QFileInfo>
#include <csignal>

using faultcheck::RawFile;

namespace {

int killsWanted()
{
    bool ok = false;
    const int asked = qEnvironmentVariableIntValue("TERRAL_FAULT_KILLS", &ok);
    return ok && asked > 0 ? asked : 20;
}

quint32 seed()
{
    bool ok = false;
    const int asked = qEnvironmentVariableIntValue("TERRAL_FAULT_SEED", &ok);
    return ok ? quint32(asked) : 20240611u;
}

struct Acknowledged {
    QStringList added;
    QStringList changed;
};

Acknowledged parse(const QByteArray &out)
{
    Acknowledged a;
    for (const QByteArray &line : out.split('\n')) {
        if (line.startsWith("incluido "))
            a.added << QString::fromUtf8(line.mid(9));
        else if (line.startsWith("alterado "))
            a.changed << QString::fromUtf8(line.mid(9));
    }
    return a;
}

} // namespace

class TstCrash : public QObject
{
    Q_OBJECT
private slots:
    void killedPostsKeepEveryAcknowledgedPost();
    void killedSeasonCopyIsAllOrNothing();
};

void TstCrash::killedPostsKeepEveryAcknowledgedPost()
{
    testsupport::WorkFolder w;
    const QString file = w.file(QStringLiteral("TERRAL.mdb"));
    const int kills = killsWanted();
    QRandomGenerator random(seed());
    qInfo("seed %u, %d kills (TERRAL_FAULT_SEED, TERRAL_FAULT_KILLS)", seed(), kills);

    QSet<QString> added, changed;
    int acknowledged = 0;
    for (int round = 0; round < kills; ++round) {
        // Some rounds die while the store opens (and finds the journal of the last kill),
        // the others after a random number of acknowledged posts.
        const int wantedAcks = random.bounded(5) == 0 ? 0 : int(random.bounded(1, 40));
        const int extraMicroseconds = int(random.bounded(4000));
        QProcess driver;
        driver.start(QStringLiteral(TERRAL_FAULT_DRIVER),
                     {QStringLiteral("lancamentos"), file, QString::number(round)});
        QVERIFY2(driver.waitForStarted(), qPrintable(driver.errorString()));
        QByteArray out;
        while (out.count('\n') < wantedAcks && driver.state() == QProcess::Running) {
            driver.waitForReadyRead(1000);
            out += driver.readAllStandardOutput();
        }
        QThread::usleep(ulong(extraMicroseconds));
        const qint64 pid = driver.processId();
        if (driver.state() == QProcess::Running && pid > 0)
            ::kill(pid_t(pid), SIGKILL);
        QVERIFY(driver.waitForFinished(30000));
        out += driver.readAllStandardOutput();
        // A driver that stopped by itself failed: its last line says why.
        QVERIFY2(driver.exitStatus() == QProcess::CrashExit, out.right(300).constData());

        const Acknowledged a = parse(out);
        for (const QString &c : a.added)
            added.insert(c);
        for (const QString &c : a.changed)
            changed.insert(c);
        acknowledged += a.added.size() + a.changed.size();

        // Read-write: a hot journal of the killed post is rolled back, as the program does.
        RawFile raw(file, true);
        QVERIFY2(raw.isOpen(), qPrintable(raw.error()));
        QCOMPARE(raw.integrity(), QStringLiteral("ok"));
        const QStringList rows = raw.rows(QStringLiteral("SELECT CODTAL, LOCTAL, LATTAL FROM TRL080"));
        QSet<QString> present;
        for (const QString &row : rows) {
            const QStringList v = row.split(QLatin1Char('|'));
            QCOMPARE(v.size(), 3);
            const QString plot = v[0];
            QVERIFY2(!present.contains(plot), qPrintable(QStringLiteral("twice: ") + plot));
            present.insert(plot);
            // Both columns of a change or neither.
            const bool asAdded = v[1] == QLatin1String("L-") + plot && v[2] == QLatin1String("A-") + plot;
            const bool asChanged = v[1] == QLatin1String("E-") + plot && v[2] == QLatin1String("E-") + plot;
            QVERIFY2(asAdded || asChanged, qPrintable(QStringLiteral("half applied: ") + row));
            if (changed.contains(plot))
                QVERIFY2(asChanged, qPrintable(QStringLiteral("acknowledged change lost: ") + row));
        }
        for (const QString &plot : std::as_const(added))
            QVERIFY2(present.contains(plot), qPrintable(QStringLiteral("acknowledged post lost: ") + plot));
        // At most the one post in flight when the driver died is there unacknowledged.
        int ofThisRound = 0;
        for (const QString &plot : std::as_const(present))
            if (plot.startsWith(QStringLiteral("R%1-").arg(round)))
                ++ofThisRound;
        QVERIFY2(ofThisRound - a.added.size() <= 1,
                 qPrintable(QStringLiteral("round %1: %2 rows, %3 acknowledged").arg(round).arg(ofThisRound).arg(a.added.size())));
    }
    qInfo("%d kills, %d acknowledged posts (%d new plots, %d changes), none lost", kills, acknowledged,
          int(added.size()), int(changed.size()));
    QVERIFY2(added.size() >= kills, "too few posts acknowledged to show anything");

    // The program itself opens the file after the last kill, and the checking tool calls it sound.
    QProcess reopen;
    reopen.start(QStringLiteral(TERRAL_FAULT_DRIVER), {QStringLiteral("abrir"), file});
    QVERIFY(reopen.waitForFinished(60000));
    QVERIFY2(reopen.exitCode() == 0, reopen.readAllStandardOutput().constData());
    QProcess verify;
    verify.setWorkingDirectory(w.path());
    verify.start(QStringLiteral(TERRAL_DB_TOOL), {QStringLiteral("verificar")});
    QVERIFY(verify.waitForFinished(60000));
    QVERIFY2(verify.exitCode() == 0, verify.readAllStandardError().constData());
}

// The season copy writes many plantings and inputs in one transaction: killed at any moment, the
// file holds all of it or none of it, and is sound.
void TstCrash::killedSeasonCopyIsAllOrNothing()
{
    testsupport::WorkFolder w;
    QFile::remove(w.file(QStringLiteral("TERRAL.mdb")));
    const auto terralDb = [&](const QStringList &args) {
        QProcess p;
        p.setWorkingDirectory(w.path());
        p.start(QStringLiteral(TERRAL_DB_TOOL), args);
        p.waitForFinished(120000);
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    QCOMPARE(terralDb({QStringLiteral("demo"), QStringLiteral("--escala"), QStringLiteral("20")}), 0);
    const QString file = w.file(QStringLiteral("TERRAL.mdb"));
    const QString model = w.file(QStringLiteral("modelo.mdb"));
    QVERIFY(QFile::copy(file, model));
    const QStringList copyArgs{QStringLiteral("copiar-safra"), QStringLiteral("2024/2025"), QStringLiteral("2027/2028"),
                               QStringLiteral("--anos"), QStringLiteral("3")};
    const QString counted = QStringLiteral(
        "SELECT (SELECT count(*) FROM TRL140 WHERE CODSFR = '2027/2028') || '|' || "
        "(SELECT count(*) FROM TRL150 WHERE CODSFR = '2027/2028') + (SELECT count(*) FROM TRL160 WHERE CODSFR = '2027/2028') + "
        "(SELECT count(*) FROM TRL170 WHERE CODSFR = '2027/2028') + (SELECT count(*) FROM TRL180 WHERE CODSFR = '2027/2028')");
    // What a whole copy writes, measured once on the same farm.
    QCOMPARE(terralDb(copyArgs), 0);
    const QString whole = RawFile(file).rows(counted).value(0);
    const QString none = RawFile(model).rows(counted).value(0);
    QVERIFY2(whole != none && !whole.startsWith(QLatin1String("0|")), qPrintable(whole));

    // Kill moments spread from the start to past the end of a whole copy's time.
    QElapsedTimer timer;
    timer.start();
    {
        QFile::remove(file);
        QVERIFY(QFile::copy(model, file));
        QCOMPARE(terralDb(copyArgs), 0);
    }
    const qint64 wholeUs = timer.nsecsElapsed() / 1000;
    constexpr int rounds = 20;
    int withJournal = 0, ended = 0;
    for (int round = 0; round < rounds; ++round) {
        QFile::remove(file);
        QVERIFY(QFile::copy(model, file));
        QProcess copy;
        copy.setWorkingDirectory(w.path());
        copy.start(QStringLiteral(TERRAL_DB_TOOL), copyArgs);
        QVERIFY(copy.waitForStarted());
        QThread::usleep(ulong(wholeUs * 3 / 2 * round / rounds));
        ::kill(pid_t(copy.processId()), SIGKILL);
        QVERIFY(copy.waitForFinished(30000));
        if (QFileInfo::exists(file + QStringLiteral("-journal")))
            ++withJournal;
        RawFile raw(file, true); // a hot journal is rolled back, as the program does
        QVERIFY2(raw.isOpen(), qPrintable(raw.error()));
        QCOMPARE(raw.integrity(), QStringLiteral("ok"));
        const QString found = raw.rows(counted).value(0);
        QVERIFY2(found == whole || found == none, qPrintable(QStringLiteral("round %1: %2").arg(round).arg(found)));
        if (found == whole)
            ++ended;
    }
    qInfo("%d season copies killed: %d had ended, %d died with their journal beside the file", rounds, ended,
          withJournal);
}

QTEST_GUILESS_MAIN(TstCrash)
#include "tst_crash.moc"
