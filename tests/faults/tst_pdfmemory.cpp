// A long report as PDF in bounded memory: terral-cli writes thousands of pages under an address
// space limit that the whole composed report could never fit in, and an independent reader
// (poppler's pdfinfo and pdftotext) reads the file back.
#include "fixture.h"
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <sys/resource.h>

namespace {

// The whole address space the command may take. A one-page report already takes about 100 MiB
// of it (Qt, fonts, SQLite's 32 MiB page cache); the old layout, which held the composed report,
// needed well over this for the farm below.
constexpr rlim_t addressSpace = rlim_t(256) << 20;

// A demo farm this many times larger gives a report of about 6,000 pages. Under AddressSanitizer
// no limit can be set, so only the file is checked, on a farm a tenth as large: the sanitized
// layout is ten times slower.
#ifndef __SANITIZE_ADDRESS__
constexpr int scale = 100;
#else
constexpr int scale = 10;
#endif
constexpr int leastPages = scale * 50;

struct Run {
    int exit = -1;
    QByteArray out, err;
};

Run run(const QString &program, const QStringList &args, const QString &folder, bool limited = false)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder);
    p.setProcessEnvironment(env);
#ifndef __SANITIZE_ADDRESS__ // AddressSanitizer reserves terabytes of address space up front
    if (limited)
        p.setChildProcessModifier([] {
            const rlimit limit{addressSpace, addressSpace};
            ::setrlimit(RLIMIT_AS, &limit);
        });
#else
    Q_UNUSED(limited);
#endif
    p.start(program, args);
    Run r;
    if (!p.waitForFinished(280000))
        p.kill();
    r.exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

} // namespace

class TstPdfMemory : public QObject
{
    Q_OBJECT
private slots:
    void longReportInBoundedMemory();
};

void TstPdfMemory::longReportInBoundedMemory()
{
    testsupport::WorkFolder w;
    QVERIFY(QFile::remove(w.file(QStringLiteral("TERRAL.mdb"))));
    const Run demo = run(QStringLiteral(TERRAL_DB_TOOL), {QStringLiteral("demo"), QStringLiteral("--escala"),
                                                          QString::number(scale)}, w.path());
    QVERIFY2(demo.exit == 0, demo.err.constData());

    const Run report = run(QStringLiteral(TERRAL_CLI),
                           {QStringLiteral("relatorio"), QStringLiteral("--tipo"), QStringLiteral("Resultado da Safra"),
                            QStringLiteral("--formato"), QStringLiteral("pdf")},
                           w.path(), true);
    QVERIFY2(report.exit == 0, report.err.constData());
    QVERIFY2(report.out.startsWith("Relatório gravado em "), report.out.constData());

    const QString pdf = w.file(QStringLiteral("REL_RELATORIO.PDF"));
    const Run info = run(QStringLiteral("pdfinfo"), {pdf}, w.path());
    QVERIFY2(info.exit == 0, info.err.constData());
    QVERIFY2(info.err.isEmpty(), info.err.constData()); // no repaired cross-reference table, no broken object
    const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("^Pages: +(\\d+)$"),
                                                             QRegularExpression::MultilineOption)
                                              .match(QString::fromUtf8(info.out));
    QVERIFY2(pages.hasMatch(), info.out.constData());
    const int count = pages.captured(1).toInt();
    QVERIFY2(count > leastPages, qPrintable(QString::number(count)));
    QVERIFY2(QString::fromUtf8(info.out).contains(QRegularExpression(QStringLiteral("Page size: +842 x 595 pts \\(A4\\)"))),
             info.out.constData());

    // The first pass counted what the second painted: the first and last pages say so, and read.
    for (int page : {1, count}) {
        const QString n = QString::number(page);
        const Run text = run(QStringLiteral("pdftotext"),
                             {QStringLiteral("-f"), n, QStringLiteral("-l"), n, pdf, QStringLiteral("-")}, w.path());
        QVERIFY2(text.exit == 0, text.err.constData());
        const QString shown = QString::fromUtf8(text.out);
        QVERIFY2(shown.contains(QStringLiteral("Página %1 de %2").arg(page).arg(count)), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("Resultado da Safra")), qPrintable(shown));
        if (page == 1)
            QVERIFY2(shown.contains(QStringLiteral("RESULTADO DA SAFRA")), qPrintable(shown));
    }
}

QTEST_GUILESS_MAIN(TstPdfMemory)
#include "tst_pdfmemory.moc"
