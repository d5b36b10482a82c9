/*
 * Runs the "pesquisa" subcommand of the command-line program at TERRAL_CLI as a child process and
 * holds it to the search window's output. For each context, field, text and format, the test
 * exports from SearchPage, deletes that file, runs the command in the same folder and requires
 * identical bytes. Other tests check the exit status, what standard error says and that a failed
 * run leaves the previous export as it was, plus the help listing. Each test fills its own
 * WorkFolder through farm, while init and cleanup only set and restore the pt-BR locale.
 */
#include "fixture.h"
#include "search/searchpage.h"
#include "core/services.h"
#include "store/store.h"
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <csignal>
#include <sys/resource.h>

using namespace terral;
using testsupport::LocaleGuard;
using testsupport::WorkFolder;

class TstPesquisaCli : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_locale = std::make_unique<LocaleGuard>(testsupport::ptBR()); }
    void cleanup() { m_locale.reset(); }

    void sameBytesAsTheWindow_data();
    void sameBytesAsTheWindow();
    void exitStatus_data();
    void exitStatus();
    void help();

private:
    // status holds the exit code, or -1 when the process crashed or did not finish within the
    // minute run allows.
    struct Run {
        int status;
        QString out, err;
    };
    // fileSizeLimit: the largest file the command may write, as a full disk allows (0: no limit).
    static Run run(const QString &folder, const QStringList &arguments, qint64 fileSizeLimit = 0);
    std::unique_ptr<LocaleGuard> m_locale;
};

// Fills a work folder with data that is awkward to export: a crop name with a semicolon, a note
// with CR LF and markup, NULLs, a product text starting with '=', quotes inside a name, an empty
// supplier, a date carrying a time, and very large, tiny and negative numbers.
static void farm(WorkFolder &w)
{
    w.exec(QStringLiteral(
        "INSERT INTO TRL140 VALUES ('2024/25', '2024-09-15', 'T02', 'Soja', NULL, 40.5, 250.0);"
        "INSERT INTO TRL140 VALUES ('2023/24', '2023-10-01', 'T01', 'Soja; precoce', '2024-02-20', 120.0, 130.0);"
        "INSERT INTO TRL140 VALUES ('2024/25', '2024-11-05', 'T03', 'Feijão', NULL, 10.0, 90.0);"
        "INSERT INTO TRL085 VALUES ('T01', '2024-03-05', 'Praga', 'Lagarta' || char(13, 10) || '<b>revisar</b>');"
        "INSERT INTO TRL085 VALUES ('T02', '2024-04-01', 'Chuva', NULL);"
        // Seasons that tie but for letter case, in no order of their own; numbers of every kind.
        "INSERT INTO TRL170 VALUES ('safra b', '2024-01-02', 'T01', 'Soja', 'Fungicida', 'Fox Xpro', 96.4, 3, 0.5, 21, "
        "63782.65, 'Aplicado', 'Eng. Agr. Vinícius', 'Agrocerrado; Insumos');"
        "INSERT INTO TRL170 VALUES ('Safra A', '2024-01-03 00:00:00', 'T02', 'Feijão', '', '=1+1', 0.1, -2, 1e20, "
        "NULL, -0.000012, 'Planejado', NULL, '');"
        "INSERT INTO TRL170 VALUES ('SAFRA B', NULL, 'T03', 'Soja', 'Herbicida', '-- nada', 1.0 / 3, 0, 12345678.25, "
        "7, 1234567890123.5, 'Planejado', 'Ana \"Agrônoma\"', 'Coop');"
        "INSERT INTO TRL170 VALUES ('safra b', '2023-12-31', 'T01', 'Soja', 'Inseticida', 'Produto', 2, 1, 3, 4, "
        "5, 'Aplicado', 'Ana', 'Coop');"));
}

TstPesquisaCli::Run TstPesquisaCli::run(const QString &folder, const QStringList &arguments, qint64 fileSizeLimit)
{
    QProcess p;
    // When a limit is set, the child lowers its own RLIMIT_FSIZE before the command starts and
    // ignores SIGXFSZ. A write past the limit then fails with an error the program must report,
    // instead of the signal ending the process.
    if (fileSizeLimit > 0)
        p.setChildProcessModifier([fileSizeLimit] {
            const rlimit limit{rlim_t(fileSizeLimit), rlim_t(fileSizeLimit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            std::signal(SIGXFSZ, SIG_IGN);
        });
    p.setWorkingDirectory(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // LC_ALL puts the child in the same pt-BR locale the window side runs under, so numbers are
    // formatted the same way.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("pt_BR.UTF-8"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TERRAL_CLI), QStringList{QStringLiteral("pesquisa")} + arguments);
    // Gives up after 60 seconds. A crash also yields -1, so neither case can be mistaken for a
    // real exit status.
    if (!p.waitForFinished(60000))
        return {-1, {}, QStringLiteral("did not finish")};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}

void TstPesquisaCli::sameBytesAsTheWindow_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("field"); // empty: the set-up result
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("format");
    // An empty field means no search is run, and the context's set-up result is exported as it
    // stands.
    QTest::newRow("plantings, set-up, spreadsheet") << "TLavoura" << "" << "" << "csv";
    QTest::newRow("plantings by crop, web") << "TLavoura" << "Cultura" << "SOJA" << "html";
    QTest::newRow("plantings by date, spreadsheet") << "TLavoura" << "Data Inicio" << "/2024" << "csv";
    QTest::newRow("history, all, spreadsheet") << "THistorico" << "(Todos)" << "ignored" << "csv";
    QTest::newRow("history, set-up, web") << "THistorico" << "" << "" << "html";
    QTest::newRow("empty result, web") << "TLavoura" << "Cultura" << "milho" << "html";
    QTest::newRow("pesticides, set-up, spreadsheet") << "TDefensivo" << "" << "" << "csv";
    QTest::newRow("pesticides, set-up, web") << "TDefensivo" << "" << "" << "html";
    QTest::newRow("pesticides by plot, spreadsheet") << "TDefensivo" << "Talhões" << "t0" << "csv";
    // The format as a person may type it.
    QTest::newRow("plantings, spreadsheet in capitals") << "TLavoura" << "" << "" << "CSV";
    QTest::newRow("plantings by crop, web in mixed case") << "TLavoura" << "Cultura" << "SOJA" << "Html";
}

void TstPesquisaCli::sameBytesAsTheWindow()
{
    QFETCH(QString, context);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, format);
    WorkFolder w;
    farm(w);
    // The format is matched ignoring letter case, as the capitals and mixed-case rows need. "csv"
    // picks the spreadsheet file, and any other format picks the web listing.
    const bool csv = format.compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0;
    const QString file = csv ? QStringLiteral("REL_EXCEL.CSV") : QStringLiteral("REL_HTML.HTML");
    QByteArray fromWindow;
    {
        auto s = store::Store::open();
        SearchPage page(*s);
        page.enter(context);
        if (!field.isEmpty()) {
            // The window is driven through its named combo box and line edit with the same field
            // and text the command receives as --campo and --texto.
            page.findChild<QComboBox *>(QStringLiteral("ComboBox1_PESG"))->setEditText(field);
            page.findChild<QLineEdit *>(QStringLiteral("Edit1_PESG"))->setText(text);
            page.runSearch();
        }
        if (csv)
            page.exportSpreadsheet();
        else
            page.exportWebListing();
        QTRY_VERIFY(!page.isExporting()); // written off the window's thread
        fromWindow = w.read(file);
        QVERIFY(!fromWindow.isEmpty());
        // Removing the window's file means the later comparison proves that the command wrote the
        // file itself.
        QVERIFY(QFile::remove(w.file(file)));
    }
    QStringList args{QStringLiteral("--contexto"), context, QStringLiteral("--formato"), format};
    if (!field.isEmpty())
        args << QStringLiteral("--campo") << field << QStringLiteral("--texto") << text;
    const Run r = run(w.path(), args);
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QCOMPARE(w.read(file), fromWindow);
    const QString other = csv ? QStringLiteral("REL_HTML.HTML") : QStringLiteral("REL_EXCEL.CSV");
    // A run must not create the other format's file.
    QVERIFY(!QFile::exists(w.file(other)));
}

void TstPesquisaCli::exitStatus_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("folder"); // "no database", "folder in the way" or empty
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message"); // part of standard error
    QTest::addColumn<qint64>("fileSizeLimit");
    // Bad arguments are expected to give status 2. A missing database or a failed write gives
    // status 1.
    const QString ok = QStringLiteral("--contexto");
    QTest::newRow("unknown context") << QStringList{ok, "TLavouras", "--formato", "csv"} << "" << 2
                                     << "Contexto desconhecido: TLavouras" << qint64(0);
    QTest::newRow("field of another context") << QStringList{ok, "TLavoura", "--campo", "Talhão", "--formato", "csv"}
                                              << "" << 2 << "\"Talhão\"" << qint64(0);
    QTest::newRow("unknown format") << QStringList{ok, "TLavoura", "--formato", "xls"} << "" << 2 << "--formato" << qint64(0);
    QTest::newRow("no context") << QStringList{"--formato", "csv"} << "" << 2 << "--contexto" << qint64(0);
    QTest::newRow("unknown option") << QStringList{ok, "TLavoura", "--formato", "csv", "--todos"} << "" << 2
                                    << "todos" << qint64(0);
    QTest::newRow("text without field") << QStringList{ok, "TLavoura", "--texto", "soja", "--formato", "csv"} << ""
                                        << 2 << "--campo" << qint64(0);
    QTest::newRow("no database") << QStringList{ok, "TLavoura", "--formato", "csv"} << "no database" << 1
                                 << "TERRAL.mdb" << qint64(0);
    QTest::newRow("unwritable file") << QStringList{ok, "TLavoura", "--formato", "csv"} << "folder in the way" << 1
                                     << "Cannot create file" << qint64(0);
    // The whole export fits in the file's own buffer: only the last flush meets the full disk.
    QTest::newRow("disk full for a small export") << QStringList{ok, "TLavoura", "--formato", "csv"} << "" << 1
                                                  << "Cannot create file" << qint64(64);
    QTest::newRow("disk full for an empty result")
        << QStringList{ok, "TLavoura", "--campo", "Cultura", "--texto", "milho", "--formato", "csv"} << "" << 1
        << "Cannot create file" << qint64(16);
}

void TstPesquisaCli::exitStatus()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, folder);
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(qint64, fileSizeLimit);
    WorkFolder w;
    farm(w);
    // Removing TERRAL.mdb leaves the command without a database, and its name must appear in the
    // error.
    if (folder == QLatin1String("no database"))
        QVERIFY(QFile::remove(w.file(QStringLiteral("TERRAL.mdb"))));
    if (folder == QLatin1String("folder in the way")) {
        // A folder under the export's name makes creating the file fail.
        QVERIFY(QDir(w.path()).mkdir(QStringLiteral("REL_EXCEL.CSV")));
    } else {
        // In every other row a previous export is written first, and the failed run must leave it
        // unchanged.
        QFile old(w.file(QStringLiteral("REL_EXCEL.CSV")));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("previous export\r\n");
    }
    const Run r = run(w.path(), arguments, fileSizeLimit);
    QCOMPARE(r.status, status);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // A failing run writes nothing to standard output.
    QVERIFY(r.out.isEmpty());
    if (folder != QLatin1String("folder in the way"))
        QCOMPARE(w.read(QStringLiteral("REL_EXCEL.CSV")), QByteArray("previous export\r\n"));
    // No run here may create the web listing.
    QVERIFY(!QFile::exists(w.file(QStringLiteral("REL_HTML.HTML"))));
}

void TstPesquisaCli::help()
{
    WorkFolder w;
    // --help must exit with 0 and name each of the four options on standard output.
    const Run r = run(w.path(), {QStringLiteral("--help")});
    QCOMPARE(r.status, 0);
    for (const char *option : {"--contexto", "--campo", "--texto", "--formato"})
        QVERIFY2(r.out.contains(QLatin1String(option)), qPrintable(r.out));
}

QTEST_MAIN(TstPesquisaCli)
#include "tst_pesquisacli.moc"
