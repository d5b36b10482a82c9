/*
 * Runs the terral-cli economia command as a separate process in a fresh work folder that holds a
 * small farm, then checks its exit code, its error text and the files it leaves behind. For CSV
 * and HTML, the command's file is compared byte for byte with one written in this process by
 * compose and writeCsv or writeHtml, using the same store and filters. So the command and the
 * in-process writers must agree exactly. init gives each case its own folder and pt_BR locale, and
 * cleanup drops both.
 */
#include "economics/economicsdocuments.h"
#include "fixture.h"
#include "economics/seasoneconomics.h"
#include "store/store.h"
#include <QFile>
#include <QProcess>
#include <QTest>

using namespace terral;

// terral-cli economia, run as a user runs it in the working folder.
class TestEconomiaCli : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void sameBytesAsThePage_data();
    void sameBytesAsThePage();
    void pdf();
    void usageErrors_data();
    void usageErrors();
    void oddNumberFails();

private:
    // Starts the command in the work folder with LC_ALL set to pt_BR.UTF-8, waits up to 60 seconds
    // and keeps standard error in m_err. A crash returns -1, so it can never pass for the exit
    // codes 0, 1 or 2 the cases expect.
    int run(const QStringList &arguments)
    {
        QProcess p;
        p.setWorkingDirectory(m_work->path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("pt_BR.UTF-8"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(TERRAL_CLI), QStringList{QStringLiteral("economia")} + arguments);
        // qFatal does not return, so a hang aborts the whole run rather than one case.
        if (!p.waitForFinished(60000))
            qFatal("terral-cli did not finish");
        m_err = p.readAllStandardError();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    std::unique_ptr<testsupport::WorkFolder> m_work;
    std::unique_ptr<testsupport::LocaleGuard> m_locale;
    QByteArray m_err;
};

void TestEconomiaCli::init()
{
    m_work = std::make_unique<testsupport::WorkFolder>();
    m_locale = std::make_unique<testsupport::LocaleGuard>(testsupport::ptBR());
    // T01 has a harvest row in TRL200 and T02 has none, so both the harvested and the estimated
    // paths reach the files. The company name carries angle brackets, which the HTML heading must
    // escape.
    m_work->exec("INSERT INTO EMP001 (NOMEMP, CIDEND, SIGUFS) VALUES ('Sítio <Novo>', 'Jataí', 'GO');"
                 "INSERT INTO TRL080 (CODTAL, ARETAL) VALUES ('T01', 12.5), ('T02', 40);"
                 "INSERT INTO TRL140 VALUES ('2023/24','2023-09-15','T01','Soja','2024-02-20',100.0,50.0);"
                 "INSERT INTO TRL140 VALUES ('2024/25','2024-09-15','T02','Milho','2025-02-20',10.0,5.5);"
                 "INSERT INTO TRL150 (CODSFR, CODTAL, DESCUL, CUSSEM, SITPLA) VALUES "
                 "('2023/24','T01','Soja',1200.5,'Recebido'), ('2024/25','T02','Milho',300,'Planejado');"
                 "INSERT INTO TRL200 (CODSFR, CODTAL, DESCUL, QTDSAC, PERSAC) VALUES ('2023/24','T01','Soja',80,52.5);");
}

void TestEconomiaCli::cleanup()
{
    // The locale guard is released before the folder, the reverse of the order init made them in.
    m_locale.reset();
    m_work.reset();
}

void TestEconomiaCli::sameBytesAsThePage_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QStringList>("filters"); // season, plot, crop
    // Empty filters are left off the command line but passed as empty strings in process, so the
    // two must mean the same. '2024' occurs only in 2024/25, and 't0' is lower case against plots
    // stored upper case.
    QTest::newRow("csv, all") << "csv" << QStringList{"", "", ""};
    QTest::newRow("csv, season") << "csv" << QStringList{"2024", "", ""};
    QTest::newRow("csv, plot and crop") << "csv" << QStringList{"", "t0", "soja"};
    QTest::newRow("html, all") << "html" << QStringList{"", "", ""};
    QTest::newRow("html, crop") << "html" << QStringList{"", "", "Milho"};
}

void TestEconomiaCli::sameBytesAsThePage()
{
    QFETCH(QString, format);
    QFETCH(QStringList, filters);
    // Each non-empty filter is added with its option, in the season, plot, crop order the data
    // rows use.
    QStringList args{QStringLiteral("--formato"), format};
    const char *options[] = {"--safra", "--talhao", "--cultura"};
    for (int i = 0; i < 3; ++i)
        if (!filters[i].isEmpty())
            args << QLatin1String(options[i]) << filters[i];
    QCOMPARE(run(args), 0);
    const QString file = QString::fromLatin1(format == QLatin1String("csv") ? economics::csvFile : economics::htmlFile);
    const QByteArray written = m_work->read(file);
    // The command's file is removed before the in-process writer runs, so the second read can only
    // see what writeCsv or writeHtml wrote, not a leftover.
    QFile::remove(m_work->file(file));

    // The fourth filter field stays empty, as on the command line, where no option sets it.
    const ReportFilters f{filters[0], filters[1], filters[2], {}};
    auto store = store::Store::open();
    const auto lines = economics::compose(*store, f);
    if (format == QLatin1String("csv"))
        economics::writeCsv(lines);
    else
        economics::writeHtml(lines, economics::readHeading(*store, f));
    // Required to be non-empty, so that two missing or empty files cannot compare equal.
    QVERIFY(!written.isEmpty());
    QCOMPARE(written, m_work->read(file));
}

void TestEconomiaCli::pdf()
{
    QCOMPARE(run({QStringLiteral("--formato"), QStringLiteral("pdf")}), 0);
    const QByteArray pdf = m_work->read(QString::fromLatin1(economics::pdfFile));
    QVERIFY(pdf.startsWith("%PDF-"));
    // Table (two bands of columns) and charts, each on pages of their own.
    QCOMPARE(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page "), 4);
    QVERIFY(pdf.contains("/MediaBox [0 0 842.000000 595.000000]")); // A4 landscape, in points
}

void TestEconomiaCli::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("no format") << QStringList{} << "Informe o formato com --formato: csv, html ou pdf.";
    QTest::newRow("unknown format") << QStringList{"--formato", "xls"} << "Formato desconhecido: \"xls\". Use csv, html ou pdf.";
    // For a stray argument, the message only needs to name it.
    QTest::newRow("stray argument") << QStringList{"--formato", "csv", "2023"} << "2023";
}

void TestEconomiaCli::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    // Exit code 2 marks a usage error, unlike the 1 of oddNumberFails for data that cannot be
    // read. In both cases no CSV may be left behind.
    QCOMPARE(run(arguments), 2);
    QVERIFY2(QString::fromUtf8(m_err).contains(message), m_err.constData());
    QVERIFY(!QFile::exists(m_work->file(QString::fromLatin1(economics::csvFile))));
}

void TestEconomiaCli::oddNumberFails()
{
    // A number text that is not a number makes the command fail with exit code 1 and the parser's
    // message, before any file is written.
    m_work->exec("UPDATE TRL140 SET PERSAC = 'muito' WHERE CODTAL = 'T02'");
    QCOMPARE(run({QStringLiteral("--formato"), QStringLiteral("csv")}), 1);
    QVERIFY2(m_err.contains("'muito' is not a valid floating point value"), m_err.constData());
    QVERIFY(!QFile::exists(m_work->file(QString::fromLatin1(economics::csvFile))));
}

QTEST_GUILESS_MAIN(TestEconomiaCli)
#include "tst_economiacli.moc"
