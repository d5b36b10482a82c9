#include "fixture.h"
#include "reportframe.h"
#include "reportkinds.h"
#include "store.h"
#include <QFile>
#include <QProcess>
#include <QTest>

using namespace terral;

// terral-cli relatorio, run as a user runs it in the working folder.
class TestRelatorio : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void sameBytesAsThePage_data();
    void sameBytesAsThePage();
    void failureLeavesTheFile_data();
    void failureLeavesTheFile();
    void help();

private:
    int run(const QStringList &arguments);

    std::unique_ptr<testsupport::WorkFolder> m_work;
    std::unique_ptr<testsupport::LocaleGuard> m_locale;
    QByteArray m_out, m_err;
};

void TestRelatorio::init()
{
    m_work = std::make_unique<testsupport::WorkFolder>();
    m_locale = std::make_unique<testsupport::LocaleGuard>(testsupport::ptBR());
    m_work->exec("INSERT INTO TRL140 VALUES ('2023/24','2023-09-15','T01','Soja','2024-02-20',100.0,50.0);"
                 "INSERT INTO TRL140 VALUES ('2024/25','2024-09-15','T02','Milho','2025-02-20',10.0,5.5);"
                 "INSERT INTO TRL150 VALUES ('2023/24','2023-09-16','T01','Soja','Lote <A>',1.0,1.0,1.0,1.0,"
                 "1200.0,'Recebido','Ana','Agro Sul');"
                 "INSERT INTO TRL150 VALUES ('2024/25','2024-09-16','T02','Milho','Lote B',1.0,1.0,1.0,1.0,"
                 "300.5,'Planejado','Ana','Coop');"
                 "INSERT INTO TRL200 VALUES ('2023/24','2024-02-25','T01','Soja','2024-02-22',80.0,50.0,'Coop',2.5);");
}

void TestRelatorio::cleanup()
{
    m_locale.reset();
    m_work.reset();
}

int TestRelatorio::run(const QStringList &arguments)
{
    QProcess p;
    p.setWorkingDirectory(m_work->path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("pt_BR.UTF-8"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TERRAL_CLI), QStringList{QStringLiteral("relatorio")} + arguments);
    if (!p.waitForFinished(60000))
        qFatal("terral-cli did not finish");
    m_out = p.readAllStandardOutput();
    m_err = p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

void TestRelatorio::sameBytesAsThePage_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("filters"); // season, plot, crop, supplier
    QTest::newRow("season result") << reportkind::seasonResult << QStringList{"2023", "", "", ""};
    QTest::newRow("season plan, crop only") << reportkind::seasonPlan << QStringList{"", "", "milho", ""};
    QTest::newRow("field result") << reportkind::fieldResult << QStringList{"", "T0", "", ""};
    QTest::newRow("seed request by supplier") << reportkind::seedRequest << QStringList{"", "", "", "coop"};
    QTest::newRow("unknown kind") << "Resultado" << QStringList{"", "", "", ""};
}

void TestRelatorio::sameBytesAsThePage()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, filters);
    {
        auto store = store::Store::open();
        LineBuffer buffer;
        generateReport(*store, buffer, kind, {filters[0], filters[1], filters[2], filters[3]}, OpenDocument::No);
    }
    const QByteArray expected = m_work->read("REL_HTML.HTML");
    QVERIFY(QFile::remove(m_work->file("REL_HTML.HTML")));

    QStringList args{"--tipo", kind};
    const char *options[] = {"--safra", "--talhao", "--cultura", "--fornecedor"};
    for (int i = 0; i < 4; ++i)
        if (!filters[i].isEmpty())
            args << QLatin1String(options[i]) << filters[i];
    QCOMPARE(run(args), 0);
    QCOMPARE(m_err, QByteArray());
    QCOMPARE(m_work->read("REL_HTML.HTML"), expected);
    if (!findReportKind(kind))
        QCOMPARE(expected, QByteArray("\r\n"));
}

void TestRelatorio::failureLeavesTheFile_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("number text") << "UPDATE TRL150 SET CUSSEM = NULL"
                                 << QByteArray("'' is not a valid floating point value\n");
    // With no database the store refuses to open; the command creates none.
    QTest::newRow("no database") << "" << QByteArray();
}

void TestRelatorio::failureLeavesTheFile()
{
    QFETCH(QString, sql);
    QFETCH(QByteArray, message);
    if (sql.isEmpty())
        QVERIFY(QFile::remove(m_work->file("TERRAL.mdb")));
    else
        m_work->exec(sql);
    {
        QFile previous(m_work->file("REL_HTML.HTML"));
        QVERIFY(previous.open(QIODevice::WriteOnly));
        previous.write("previous\r\n");
    }
    QCOMPARE(run({"--tipo", reportkind::seasonPlan}), 1);
    QVERIFY(!m_err.isEmpty());
    if (!message.isEmpty())
        QCOMPARE(m_err, message);
    QCOMPARE(m_work->read("REL_HTML.HTML"), QByteArray("previous\r\n"));
    QVERIFY(!QFile::exists(m_work->file("TERRAL.mdb")) == sql.isEmpty());
}

void TestRelatorio::help()
{
    QCOMPARE(run({"--help"}), 0);
    for (const char *option : {"--tipo", "--safra", "--talhao", "--cultura", "--fornecedor"})
        QVERIFY2(m_out.contains(option), option);
    QVERIFY(!QFile::exists(m_work->file("REL_HTML.HTML")));
    // Without a kind there is nothing to compose: a usage error, not an empty document.
    QCOMPARE(run({}), 2);
    QVERIFY(!QFile::exists(m_work->file("REL_HTML.HTML")));
}

QTEST_GUILESS_MAIN(TestRelatorio)
#include "tst_relatorio.moc"
