/*
 * Runs the built terral-cli as a separate process in a fresh work folder and checks its exit code,
 * standard output, standard error and the files left in the folder. runTool sets the language
 * through LC_ALL and can cap the size of files the child may write. The expected exit codes are 0
 * for success, 1 for a report that failed and 2 for a usage error. The HTML the command writes is
 * compared byte for byte with what generateReport writes in-process. Failure cases put an earlier
 * document in place first and require it unchanged afterwards. init fills the database with two
 * plantings, one per season, plot and crop, and cleanup drops the folder and the locale guard.
 */
#include "core/messages.h"
#include "fixture.h"
#include "reports/reportframe.h"
#include "reports/reportkinds.h"
#include "reports/reportprint.h"
#include "core/version.h"
#include "store/store.h"
#include <QFile>
#include <QProcess>
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QTemporaryDir>
#include <csignal>
#include <limits>
#include <sqlite3.h>
#include <sys/resource.h>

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
    void documentThroughALinkIsRefused_data();
    void documentThroughALinkIsRefused();
    void valueNoNumberNamesTheRecord_data();
    void valueNoNumberNamesTheRecord();
    void fullDiskLeavesTheFile_data();
    void fullDiskLeavesTheFile();
    void pdf_data();
    void pdf();
    void unknownFormatIsAUsageError();
    void help();
    void unknownKindIsAUsageError_data();
    void unknownKindIsAUsageError();
    void toolOptions_data();
    void toolOptions();

private:
    // terral-cli relatorio with these arguments.
    int run(const QStringList &arguments) { return runTool(QStringList{QStringLiteral("relatorio")} + arguments); }
    int runTool(const QStringList &arguments, const QString &language = QStringLiteral("pt_BR.UTF-8"),
                qint64 fileSizeLimit = 0);

    // The work folder for the current test function, created in init and dropped in cleanup.
    std::unique_ptr<testsupport::WorkFolder> m_work;
    std::unique_ptr<testsupport::LocaleGuard> m_locale;
    // Standard output and error of the last run.
    QByteArray m_out, m_err;
};

void TestRelatorio::init()
{
    m_work = std::make_unique<testsupport::WorkFolder>();
    m_locale = std::make_unique<testsupport::LocaleGuard>(testsupport::ptBR());
    // Plantings T01/Soja 2023/24 and T02/Milho 2024/25, each with a TRL140 and a TRL150 row;
    // TRL200 gets a harvest for T01 only.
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
    // Released in reverse of init's order.
    m_locale.reset();
    m_work.reset();
}

// fileSizeLimit: the largest file the command may write, as a full disk allows (0: no limit).
int TestRelatorio::runTool(const QStringList &arguments, const QString &language, qint64 fileSizeLimit)
{
    QProcess p;
    // A limit of 0 or less leaves the child unlimited.
    if (fileSizeLimit > 0)
        p.setChildProcessModifier([fileSizeLimit] {
            // Setting both soft and hard limits keeps the child from raising its own; a write past
            // the limit fails like a full disk.
            const rlimit limit{rlim_t(fileSizeLimit), rlim_t(fileSizeLimit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            // Ignoring SIGXFSZ makes an oversized write return an error instead of killing the
            // child, so its own message can be checked.
            std::signal(SIGXFSZ, SIG_IGN);
        });
    p.setWorkingDirectory(m_work->path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // LC_ALL overrides every locale category; pt_BR.UTF-8 by default, and "C" where a test needs
    // English system texts or Portuguese regardless of the system.
    env.insert(QStringLiteral("LC_ALL"), language);
    // The PDF needs a QGuiApplication, which otherwise warns about the missing folder on stderr.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_work->path());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TERRAL_CLI), arguments);
    // One minute; a tool that hangs aborts the whole run.
    if (!p.waitForFinished(60000))
        qFatal("terral-cli did not finish");
    m_out = p.readAllStandardOutput();
    m_err = p.readAllStandardError();
    // A crash or kill gives -1, which matches none of the expected statuses.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

void TestRelatorio::sameBytesAsThePage_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("filters"); // season, plot, crop, supplier
    // Partial texts ("2023", "T0", "milho", "coop") check that the command filters exactly as the
    // page does.
    QTest::newRow("season result") << reportkind::seasonResult << QStringList{"2023", "", "", ""};
    QTest::newRow("season plan, crop only") << reportkind::seasonPlan << QStringList{"", "", "milho", ""};
    QTest::newRow("field result") << reportkind::fieldResult << QStringList{"", "T0", "", ""};
    QTest::newRow("seed request by supplier") << reportkind::seedRequest << QStringList{"", "", "", "coop"};
    QTest::newRow("typed part of a season") << reportkind::seasonPlan << QStringList{"2", "", "", ""};
}

void TestRelatorio::sameBytesAsThePage()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, filters);
    {
        // Scoped so the store is closed before the child opens the same database.
        auto store = store::Store::open();
        generateReport(*store, kind, {filters[0], filters[1], filters[2], filters[3]}, OpenDocument::No);
    }
    const QByteArray expected = m_work->read("REL_HTML.HTML");
    // Removed so the command must write the file anew; a run that wrote nothing cannot pass.
    QVERIFY(QFile::remove(m_work->file("REL_HTML.HTML")));

    QStringList args{"--tipo", kind};
    const char *options[] = {"--safra", "--talhao", "--cultura", "--fornecedor"};
    // Only non-empty filters become options; {"", "", "milho", ""} gives --tipo <kind> --cultura
    // milho.
    for (int i = 0; i < 4; ++i)
        if (!filters[i].isEmpty())
            args << QLatin1String(options[i]) << filters[i];
    QCOMPARE(run(args), 0);
    // A successful run writes nothing to standard error.
    QCOMPARE(m_err, QByteArray());
    QCOMPARE(m_work->read("REL_HTML.HTML"), expected);
}

void TestRelatorio::failureLeavesTheFile_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("number text") << "UPDATE TRL150 SET CUSSEM = NULL"
                                 << QStringLiteral("O relatório parou: o valor '' da coluna CUSSEM da tabela TRL150 não "
                                                   "é um número (safra 2023/24, talhão T01, cultura Soja). Corrija o "
                                                   "registro e gere o relatório de novo.\n").toUtf8();
    // With no database the store refuses to open; the command creates none.
    QTest::newRow("no database") << "" << QByteArray();
}

void TestRelatorio::failureLeavesTheFile()
{
    QFETCH(QString, sql);
    QFETCH(QByteArray, message);
    // Empty SQL stands for the no-database row: the database is deleted instead.
    if (sql.isEmpty())
        QVERIFY(QFile::remove(m_work->file("TERRAL.mdb")));
    else
        m_work->exec(sql);
    {
        QFile previous(m_work->file("REL_HTML.HTML"));
        QVERIFY(previous.open(QIODevice::WriteOnly));
        // An earlier document the failing run must not overwrite.
        previous.write("previous\r\n");
    }
    QCOMPARE(run({"--tipo", reportkind::seasonPlan}), 1);
    QVERIFY(!m_err.isEmpty());
    // The exact message is checked only where the row gives one; otherwise any non-empty standard
    // error passes.
    if (!message.isEmpty())
        QCOMPARE(m_err, message);
    QCOMPARE(m_work->read("REL_HTML.HTML"), QByteArray("previous\r\n"));
    // Holds both ways: a deleted database is still absent, and a kept one is still present.
    QVERIFY(!QFile::exists(m_work->file("TERRAL.mdb")) == sql.isEmpty());
}

// A link put under a document's name, the web page's or the PDF's: refused, naming it, and the file
// it points to, in a folder of its own, is not touched.
void TestRelatorio::documentThroughALinkIsRefused_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QStringList>("format");
    QTest::newRow("web page") << "REL_HTML.HTML" << QStringList();
    QTest::newRow("PDF") << "REL_RELATORIO.PDF" << QStringList{"--formato", "pdf"};
}

void TestRelatorio::documentThroughALinkIsRefused()
{
    QFETCH(QString, document);
    QFETCH(QStringList, format);
    // The target lives in its own temporary folder, outside the work folder.
    QTemporaryDir secret;
    const QString target = secret.filePath(QStringLiteral("arquivo"));
    {
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("segredo\n");
    }
    // Puts a symbolic link to the target under the document's name.
    QVERIFY(QFile::link(target, m_work->file(document)));
    QCOMPARE(run(QStringList{"--tipo", reportkind::seasonPlan} + format), 1);
    // The message shows the link's absolute path in native separators, and the target through
    // namedLink.
    const QString shown = QDir::toNativeSeparators(QFileInfo(m_work->file(document)).absoluteFilePath());
    QCOMPARE(QString::fromUtf8(m_err).trimmed(), messages::documentNameTaken(shown, messages::namedLink(target)));
    QFile kept(target);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("segredo\n"));
    // The link itself is left as a link, not replaced by a regular file.
    QVERIFY(QFileInfo(m_work->file(document)).isSymLink());
}

// A number column holding what is no number (SQLite keeps a NaN as null; an infinity as it is)
// stops the web page and the PDF alike, naming the table, the planting and the column; no file is
// touched.
void TestRelatorio::valueNoNumberNamesTheRecord_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shown"); // the value text the message quotes
    // A NaN is stored as null and quoted as ''; infinities are stored as they are and quoted as
    // "inf" or "-inf".
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    QTest::newRow("input cost NaN, web page") << reportkind::seasonPlan << "html" << "TRL150" << "CUSSEM" << nan << "";
    QTest::newRow("input cost NaN, PDF") << reportkind::seasonPlan << "pdf" << "TRL150" << "CUSSEM" << nan << "";
    QTest::newRow("expected sacks infinite, web page")
        << reportkind::fieldResult << "html" << "TRL140" << "ESTSAC" << inf << "inf";
    QTest::newRow("price per sack minus infinite, PDF")
        << reportkind::seasonPlan << "pdf" << "TRL140" << "PERSAC" << -inf << "-inf";
    QTest::newRow("harvested sacks infinite, PDF")
        << reportkind::seasonResult << "pdf" << "TRL200" << "QTDSAC" << inf << "inf";
}

void TestRelatorio::valueNoNumberNamesTheRecord()
{
    QFETCH(QString, kind);
    QFETCH(QString, format);
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(double, value);
    QFETCH(QString, shown);
    // The second planting, so that the message cannot name the first by chance.
    m_work->exec("INSERT INTO TRL200 VALUES ('2024/25','2025-02-25','T02','Milho','2025-02-22',80.0,5.0,'Coop',1.0);");
    {
        // A bound double stores the value directly, including an infinity, which plain SQL text
        // could not give.
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(qPrintable(m_work->file("TERRAL.mdb")), &db), SQLITE_OK);
        sqlite3_stmt *update = nullptr;
        // Only T02's rows are changed, so the message must name the 2024/25 planting.
        const QByteArray sql = QStringLiteral("UPDATE %1 SET %2 = ?1 WHERE CODTAL = 'T02'").arg(table, column).toUtf8();
        QCOMPARE(sqlite3_prepare_v2(db, sql.constData(), -1, &update, nullptr), SQLITE_OK);
        sqlite3_bind_double(update, 1, value);
        QCOMPARE(sqlite3_step(update), SQLITE_DONE);
        sqlite3_finalize(update);
        sqlite3_close(db);
    }
    // The earlier document is put under the name of the format being written.
    const QString file = format == QLatin1String("pdf") ? QString::fromLatin1(reportPdfFile)
                                                        : QString::fromLatin1(document::html);
    {
        QFile previous(m_work->file(file));
        QVERIFY(previous.open(QIODevice::WriteOnly));
        previous.write("previous\r\n");
    }

    QCOMPARE(run({"--tipo", kind, "--formato", format}), 1);

    QCOMPARE(m_out, QByteArray());
    QCOMPARE(QString::fromUtf8(m_err),
             QStringLiteral("O relatório parou: o valor '%1' da coluna %2 da tabela %3 não é um número (safra "
                            "2024/25, talhão T02, cultura Milho). Corrija o registro e gere o relatório de novo.\n")
                 .arg(shown, column, table));
    QCOMPARE(m_work->read(file), QByteArray("previous\r\n"));
    // Only the earlier document and the database remain: no partial or temporary file.
    QCOMPARE(QDir(m_work->path()).entryList(QDir::Files), (QStringList{file, "TERRAL.mdb"}));
}

// A small report sits whole in the file's buffer until the end: the full disk shows only at its
// flush, and the command must say so instead of "Relatório gravado".
void TestRelatorio::fullDiskLeavesTheFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("room");
    // Bytes the child may write: 200 for reports with rows, 1 for a report that lists nothing.
    QTest::newRow("seed request") << reportkind::seedRequest << qint64(200);
    QTest::newRow("field result") << reportkind::fieldResult << qint64(200);
    QTest::newRow("nothing to list") << reportkind::dieselRequest << qint64(1);
}

void TestRelatorio::fullDiskLeavesTheFile()
{
    QFETCH(QString, kind);
    QFETCH(qint64, room);
    {
        QFile previous(m_work->file("REL_HTML.HTML"));
        QVERIFY(previous.open(QIODevice::WriteOnly));
        previous.write("previous\r\n");
    }
    // The "C" locale gives the system's English error text, "File too large".
    QCOMPARE(runTool({"relatorio", "--tipo", kind}, QStringLiteral("C"), room), 1);
    QCOMPARE(m_out, QByteArray());
    const QString full = QFileInfo(m_work->file("REL_HTML.HTML")).absoluteFilePath();
    QCOMPARE(QString::fromUtf8(m_err), QStringLiteral("Cannot create file \"%1\". File too large\n").arg(full));
    QCOMPARE(m_work->read("REL_HTML.HTML"), QByteArray("previous\r\n"));
    // No temporary file is left beside the earlier document.
    QCOMPARE(QDir(m_work->path()).entryList(QDir::Files), (QStringList{"REL_HTML.HTML", "TERRAL.mdb"}));
}

// The same layout as the page's "Gerar PDF", however the format is spelt; the web page untouched.
void TestRelatorio::pdf_data()
{
    QTest::addColumn<QStringList>("format");
    QTest::newRow("separate value") << QStringList{"--formato", "pdf"};
    QTest::newRow("joined value") << QStringList{"--formato=pdf"};
    // A format is a word: its letter case does not matter.
    QTest::newRow("upper case") << QStringList{"--formato", "PDF"};
    QTest::newRow("joined, mixed case") << QStringList{"--formato=Pdf"};
}

void TestRelatorio::pdf()
{
    QFETCH(QStringList, format);
    // The format is given only through the data row; the kind is the same in each.
    QCOMPARE(run(QStringList{"--tipo", reportkind::seasonResult} + format), 0);
    const QString file = m_work->file(QString::fromLatin1(reportPdfFile));
    // Standard output names the PDF by its absolute path.
    QVERIFY2(m_out.contains(QFileInfo(file).absoluteFilePath().toUtf8()), m_out.constData());
    const QByteArray pdf = m_work->read(QString::fromLatin1(reportPdfFile));
    QVERIFY(pdf.startsWith("%PDF-"));
    // 842 by 595 points is A4 in landscape.
    QVERIFY(pdf.contains("/MediaBox [0 0 842.000000 595.000000]"));
    // A PDF run writes no web page.
    QVERIFY(!QFile::exists(m_work->file("REL_HTML.HTML")));
}

void TestRelatorio::unknownFormatIsAUsageError()
{
    // An unknown format is exit 2, with a message naming the two accepted ones.
    QCOMPARE(run({"--tipo", reportkind::seasonResult, "--formato", "xls"}), 2);
    QVERIFY2(QString::fromUtf8(m_err).contains(QStringLiteral("Formato desconhecido: \"xls\". Use html ou pdf.")),
             m_err.constData());
    // Nothing is written: the database is the only file.
    QCOMPARE(QDir(m_work->path()).entryList(QDir::Files), QStringList{"TERRAL.mdb"});
}

void TestRelatorio::help()
{
    QCOMPARE(run({"--help"}), 0);
    // Help lists every relatorio option.
    for (const char *option : {"--tipo", "--safra", "--talhao", "--cultura", "--fornecedor", "--formato"})
        QVERIFY2(m_out.contains(option), option);
    QVERIFY(!QFile::exists(m_work->file("REL_HTML.HTML")));
    // Without a kind there is nothing to compose: a usage error, not an empty document.
    QCOMPARE(run({}), 2);
    QVERIFY(!QFile::exists(m_work->file("REL_HTML.HTML")));
}

// A kind that is not one of the seven, letter case included: exit 2, the seven listed, no file
// touched. (The window's frame still composes nothing for it.)
void TestRelatorio::unknownKindIsAUsageError_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("earlierFile");
    // earlierFile chooses whether an HTML document exists before the run.
    QTest::newRow("another kind") << "Resultado" << true;
    QTest::newRow("lower case") << "resultado da safra" << true;
    QTest::newRow("upper case, no earlier file") << "PLANEJAMENTO DA SAFRA" << false;
    QTest::newRow("trailing space") << "Resultado da Lavoura " << true;
    QTest::newRow("empty") << "" << true;
}

void TestRelatorio::unknownKindIsAUsageError()
{
    QFETCH(QString, kind);
    QFETCH(bool, earlierFile);
    if (earlierFile) {
        QFile previous(m_work->file("REL_HTML.HTML"));
        QVERIFY(previous.open(QIODevice::WriteOnly));
        previous.write("previous\r\n");
    }
    // Taken to show afterwards that the run left the database bytes unchanged.
    const QByteArray database = m_work->read("TERRAL.mdb");

    QCOMPARE(run({"--tipo", kind}), 2);

    QCOMPARE(m_out, QByteArray());
    const QString err = QString::fromUtf8(m_err);
    // The message quotes the kind as given and lists each known kind on its own line, indented by
    // two spaces.
    QVERIFY2(err.contains(QLatin1Char('"') + kind + QLatin1Char('"')), qPrintable(err));
    for (const ReportKind &k : reportKinds())
        QVERIFY2(err.contains(QStringLiteral("\n  ") + k.name + QLatin1Char('\n')), qPrintable(k.name));
    if (earlierFile)
        QCOMPARE(m_work->read("REL_HTML.HTML"), QByteArray("previous\r\n"));
    else
        QVERIFY(!QFile::exists(m_work->file("REL_HTML.HTML")));
    QCOMPARE(m_work->read("TERRAL.mdb"), database);

    // The in-process composer, given the same unknown kind, yields a single empty line.
    auto store = store::Store::open();
    LineBuffer buffer;
    composeReport(*store, buffer, kind, {});
    QCOMPARE(buffer.lines(), QStringList{QString()});
}

// The tool's own options, and the parser's errors in Portuguese whatever the system's language.
void TestRelatorio::toolOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out"); // part of standard output
    QTest::addColumn<QString>("err"); // part of standard error
    // The version text is built from TERRAL_VERSION.
    QTest::newRow("version") << QStringList{"--version"} << 0 << QStringLiteral("terral-cli " TERRAL_VERSION "\n") << "";
    QTest::newRow("short version") << QStringList{"-v"} << 0 << QStringLiteral("terral-cli " TERRAL_VERSION "\n") << "";
    QTest::newRow("help") << QStringList{"--help"} << 0 << "--version" << "";
    // Unknown options are checked for both the relatorio and pesquisa commands.
    QTest::newRow("unknown option") << QStringList{"relatorio", "--tipx", "Resultado da Safra"} << 2 << ""
                                    << QStringLiteral("Opção desconhecida 'tipx'");
    QTest::newRow("missing value") << QStringList{"relatorio", "--tipo"} << 2 << ""
                                   << QStringLiteral("Faltando valor após '--tipo'");
    QTest::newRow("unknown option of the search") << QStringList{"pesquisa", "--todos"} << 2 << ""
                                                  << QStringLiteral("Opção desconhecida 'todos'");
    QTest::newRow("unknown command") << QStringList{"relatorios"} << 2 << ""
                                     << QStringLiteral("Comando desconhecido: relatorios.");
}

void TestRelatorio::toolOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    // Run under "C", so untranslated parser texts would appear in English.
    QCOMPARE(runTool(arguments, QStringLiteral("C")), status);
    QVERIFY2(QString::fromUtf8(m_out).contains(out), m_out.constData());
    QVERIFY2(QString::fromUtf8(m_err).contains(err), m_err.constData());
    // Failures must carry no English parser words ("Unknown", "Missing"); successes write nothing
    // to standard error.
    if (status != 0)
        QVERIFY2(!m_err.contains("Unknown") && !m_err.contains("Missing"), m_err.constData());
    else
        QCOMPARE(m_err, QByteArray());
    // None of these runs writes a document.
    QVERIFY(!QFile::exists(m_work->file("REL_HTML.HTML")));
}

// The test process itself needs no GUI; the PDF is made only in the child tool.
QTEST_GUILESS_MAIN(TestRelatorio)
#include "tst_relatorio.moc"
