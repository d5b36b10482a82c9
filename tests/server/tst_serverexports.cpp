// A large export from the server in bounded memory: terral-cli writes a search's rows as it reads
// them from the server, whose answer it fetches in pieces rather than whole.
#include "serverfixture.h"
#include "store/database.h"
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Run {
    int exit = -1;
    long peakKiB = 0;
};

// The command in `folder`, its output let go; its exit status and its peak resident memory.
Run run(const QString &folder, const QStringList &arguments)
{
    QList<QByteArray> args{QByteArrayLiteral(TERRAL_CLI)};
    for (const QString &a : arguments)
        args << a.toUtf8();
    std::vector<char *> argv;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const QByteArray where = folder.toUtf8();
    const pid_t child = fork();
    if (child == 0) {
        if (::chdir(where.constData()) != 0)
            _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    Run r;
    int status = 0;
    rusage usage{};
    if (child > 0 && wait4(child, &status, 0, &usage) == child) {
        r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.peakKiB = usage.ru_maxrss;
    }
    return r;
}

qint64 lineCount(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    qint64 lines = 0;
    char buffer[1 << 16];
    for (qint64 n; (n = f.read(buffer, sizeof buffer)) > 0;)
        lines += std::count(buffer, buffer + n, '\n');
    return lines;
}

} // namespace

class TstServerExports : public QObject
{
    Q_OBJECT
private slots:
    void largeExportInBoundedMemory();
};

void TstServerExports::largeExportInBoundedMemory()
{
    QVERIFY2(testsupport::emptyServer(), "the test server cannot be reached");
    store::Database::createOnServer(testsupport::serverConnection());
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QStringList exportAll{QStringLiteral("pesquisa"), QStringLiteral("--contexto"), QStringLiteral("TDefensivo"),
                                QStringLiteral("--formato"), QStringLiteral("csv"), QStringLiteral("--banco"),
                                testsupport::serverConnection()};
    const Run empty = run(folder.path(), exportAll);
    QCOMPARE(empty.exit, 0);

    // Read whole, these rows take the client about 150 MiB more than an empty result does.
    constexpr int rows = 300000;
    QString why;
    QVERIFY2(testsupport::serverExec(
                 QStringLiteral(
                     "INSERT INTO trl170 (codsfr, datapl, codtal, descul, tradef, desdef, areuti, nrsapl, dosapl, "
                     "nrsdia, cusfer, sitpla, nomagr, fordes) "
                     "SELECT '2023/2024', timestamp '2023-10-01' + (i % 200) * interval '1 day', 'T' || (i % 997), "
                     "'Soja', repeat('Tratamento ', 4), repeat('Defensivo de teste ', 3), i * 0.5, i % 7, 1.25, "
                     "i % 30, i * 3.1, 'Planejado', 'Agronomo ' || i, 'Fornecedor ' || (i % 50) "
                     "FROM generate_series(1, %1) i")
                     .arg(rows),
                 &why),
             qPrintable(why));
    const Run large = run(folder.path(), exportAll);
    QCOMPARE(large.exit, 0);
    QCOMPARE(lineCount(folder.filePath(QStringLiteral("REL_EXCEL.CSV"))), qint64(rows + 1));
#ifndef __SANITIZE_ADDRESS__ // its shadow memory and quarantine grow with what is freed
    const long grownKiB = large.peakKiB - empty.peakKiB;
    QVERIFY2(grownKiB < 48 * 1024, qPrintable(QStringLiteral("grew by %1 KiB").arg(grownKiB)));
#endif
}

QTEST_GUILESS_MAIN(TstServerExports)
#include "tst_serverexports.moc"
