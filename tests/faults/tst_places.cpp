// Full disks and read-only places. The database goes on a small tmpfs mounted in a private
// mount namespace (CI runs as root); where mounting is impossible the driver simulates the full
// disk through the fault VFS and says so. Read-only places are tried as an unprivileged user.
#include "faultcheck.h"
#include "fixture.h"
#include <QCryptographicHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

using faultcheck::Failure;

namespace {

// Outcome of one driver run: finished is false when the run outlived its limit and was killed,
// exit is -1 unless the process exited normally, and lines holds standard output with blank lines
// dropped, so lines.value(n) counts only lines that have text.
struct Run {
    bool finished = false;
    int exit = -1;
    QStringList lines;
    QString err;
};

// Waits up to 120 seconds, then kills the driver. Past the end, lines.value() gives an empty
// string, so a short output fails the comparisons below instead of crashing.
Run start(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(TERRAL_FAULT_DRIVER), args);
    Run r;
    r.finished = p.waitForFinished(120000);
    if (!r.finished)
        p.kill();
    r.exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// SHA-256 of the whole file, or an empty array when it cannot be opened; compared before and after
// a run to show that not a byte was written.
QByteArray digest(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

void setMode(const QString &path, mode_t mode) { QVERIFY(::chmod(QFile::encodeName(path).constData(), mode) == 0); }

} // namespace

class TstPlaces : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void readOnlyPlace_data();
    void readOnlyPlace();
    void fullDisk();

private:
    std::unique_ptr<testsupport::WorkFolder> m_model;
    QString m_modelFile;
    // Total rows inserted by initTestCase: two in TRL100, one in TRL090 and two in TRL080, so
    // five. It must follow those inserts, since the driver's "linhas" line is checked against it.
    int m_modelRows = 0;
};

void TstPlaces::initTestCase()
{
    m_model = std::make_unique<testsupport::WorkFolder>();
    m_model->exec(QStringLiteral("INSERT INTO TRL100 VALUES ('2022/2023'); INSERT INTO TRL100 VALUES ('2023/2024');"
                                 "INSERT INTO TRL090 VALUES ('Soja'); INSERT INTO TRL080 (CODTAL, LOCTAL) "
                                 "VALUES ('T01', 'Sede'); INSERT INTO TRL080 (CODTAL, LOCTAL) VALUES ('T02', 'Baixada')"));
    m_modelFile = m_model->file(QStringLiteral("TERRAL.mdb"));
    m_modelRows = 5;
}

void TstPlaces::readOnlyPlace_data()
{
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<int>("folderMode");
    // 0444 takes write away from the file alone; 0555 takes it from the folder, so no journal or
    // other file can be created beside the database.
    QTest::newRow("read-only file") << 0444 << 0755;
    QTest::newRow("read-only folder") << 0644 << 0555;
    QTest::newRow("both") << 0444 << 0555;
}

void TstPlaces::readOnlyPlace()
{
    QFETCH(int, fileMode);
    QFETCH(int, folderMode);
    QTemporaryDir base;
    setMode(base.path(), 0755); // an unprivileged user must reach the folder
    const QString folder = base.filePath(QStringLiteral("fazenda"));
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/TERRAL.mdb");
    QVERIFY(QFile::copy(m_modelFile, file));
    setMode(file, mode_t(fileMode));
    // The folder loses write only after the copy, which needs to create the file in it.
    setMode(folder, mode_t(folderMode));
    const QByteArray before = digest(file);
    // Taken before the run, so the checks afterwards can show that no journal or temporary file
    // was left behind.
    const QStringList present = faultcheck::filesIn(folder);

    const Run r = start({QStringLiteral("somente-leitura"), file});
    // Write is given back to the folder before any check can end the test early, so the temporary
    // folder can still be emptied.
    setMode(folder, 0755);
    QVERIFY2(r.finished, "the driver hangs");
    QVERIFY2(r.exit == 0, qPrintable(r.lines.join(QLatin1Char('\n')) + r.err));
    QCOMPARE(r.lines.value(0), QStringLiteral("aberto"));
    QCOMPARE(r.lines.value(1), QStringLiteral("linhas %1").arg(m_modelRows));
    // One clear Portuguese refusal; nothing else lost: the table reads again as before.
    const QString refusal = r.lines.value(2);
    QVERIFY2(refusal.startsWith(QLatin1String("recusado: ")), qPrintable(refusal));
    // mid(10) drops the ten characters of "recusado: ", leaving the store's own message.
    QVERIFY2(faultcheck::isStoreMessage(refusal.mid(10), Failure::ReadOnly, file), qPrintable(refusal));
    QCOMPARE(r.lines.value(3), QStringLiteral("linhas TRL100 2"));
    QCOMPARE(digest(file), before);
    QCOMPARE(faultcheck::filesIn(folder), present);

    // The checking tool calls it sound, and read-only, and leaves nothing behind either.
    setMode(folder, mode_t(folderMode));
    QProcess verify;
    verify.start(QStringLiteral(TERRAL_FAULT_DRIVER),
                 {QStringLiteral("como-ninguem"), QStringLiteral(TERRAL_DB_TOOL), QStringLiteral("verificar"), file});
    QVERIFY(verify.waitForFinished(60000));
    setMode(folder, 0755);
    // Both streams are joined, because the expected words may come on either one.
    const QString said = QString::fromUtf8(verify.readAllStandardOutput() + verify.readAllStandardError());
    QVERIFY2(verify.exitCode() == 0, qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("íntegro")) && said.contains(QStringLiteral("somente para leitura")),
             qPrintable(said));
    QVERIFY2(!said.contains(QStringLiteral("tem problemas")), qPrintable(said));
    QCOMPARE(digest(file), before);
    QCOMPARE(faultcheck::filesIn(folder), present);
}

void TstPlaces::fullDisk()
{
    QTemporaryDir base;
    const QString folder = base.filePath(QStringLiteral("disco"));
    QVERIFY(QDir().mkpath(folder));
    const Run r = start({QStringLiteral("disco-cheio"), folder, m_modelFile});
    const QString all = r.lines.join(QLatin1Char('\n')) + r.err;
    QVERIFY2(r.finished, "the driver hangs");
    QVERIFY2(r.exit == 0, qPrintable(all));
    // The first line says whether a real tmpfs or the simulated disk was used; either counts as a
    // pass.
    if (r.lines.value(0) == QLatin1String("disco simulado"))
        qInfo("no tmpfs could be mounted here: the full disk was simulated through the fault VFS");
    else
        QCOMPARE(r.lines.value(0), QStringLiteral("disco tmpfs"));

    QStringList acknowledged;
    QString refusal, state, retried;
    QStringList inFile;
    // Each line is sorted by its prefix and the prefix is cut off: 9 characters for "incluido ",
    // 15 for "gravado depois ", 8 for "arquivo ". For refusal, state and retried, a later matching
    // line replaces an earlier one.
    for (const QString &line : r.lines) {
        if (line.startsWith(QLatin1String("incluido ")))
            acknowledged << line.mid(9);
        else if (line.startsWith(QLatin1String("recusado")))
            refusal = line;
        else if (line.startsWith(QLatin1String("estado ")))
            state = line;
        else if (line.startsWith(QLatin1String("gravado depois ")))
            retried = line.mid(15);
        else if (line.startsWith(QLatin1String("arquivo ")))
            inFile << line.mid(8);
    }
    QVERIFY2(!acknowledged.isEmpty(), qPrintable(all));
    QVERIFY2(refusal.startsWith(QLatin1String("recusado: ")), qPrintable(all));
    const QString file = folder + QStringLiteral("/TERRAL.mdb");
    QVERIFY2(faultcheck::isStoreMessage(refusal.mid(10), Failure::DiskFull, file), qPrintable(refusal));
    // The refused record stays typed, and saves once there is room again.
    QVERIFY2(!retried.isEmpty(), qPrintable(all));
    // For example, if retried is "T45", the state line must read "estado inclusao T45": the
    // refused record was still being typed when the retry ran.
    QCOMPARE(state, QStringLiteral("estado inclusao ") + retried);
    // The first "arquivo" line is the integrity result. The lines after it are the plots in file
    // order.
    QCOMPARE(inFile.value(0), QStringLiteral("ok"));
    // The two model plots, then each acknowledged post in order, then the retried one. An
    // acknowledged post that is missing, or an extra row, fails the comparison.
    const QStringList expected = QStringList{"T01", "T02"} + acknowledged + QStringList{retried};
    QCOMPARE(inFile.mid(1), expected);
    qInfo("%d posts acknowledged before the disk was full, none lost", int(acknowledged.size()));
}

QTEST_GUILESS_MAIN(TstPlaces)
#include "tst_places.moc"
