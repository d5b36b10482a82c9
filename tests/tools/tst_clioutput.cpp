// terral-cli --saida writes the document elsewhere, the working folder's document untouched, a
// folder's name refused; a filter that matches nothing writes the empty document and says so on
// standard error, with status 0.
#include "core/messages.h"
#include "farm/farmfolder.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace {

// The result of one run of the tool. status stays -1 after a timeout and out and err stay empty.
struct Run {
    int status = -1;
    QString out, err;
};

// Runs the tool given by TERRAL_CLI from the farm folder, with LC_ALL fixed to pt_BR.UTF-8 and the
// offscreen platform, so the tool's locale does not depend on the machine. After two minutes
// without an exit it returns the default Run.
Run cli(const QString &folder, const QStringList &arguments)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("pt_BR.UTF-8"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TERRAL_CLI), arguments);
    if (!p.waitForFinished(120000))
        return {};
    // An abnormal exit also maps to -1, so a check that expects 0, 1 or 2 fails.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

QByteArray read(const QString &path)
{
    QFile f(path);
    // A missing file reads as "(none)" rather than as empty bytes, so a comparison against it
    // shows why it failed.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
}

// Standard error without Qt's own notes about the environment.
QStringList ownLines(const QString &err)
{
    QStringList lines;
    // SkipEmptyParts drops the empty piece a trailing newline leaves, so a run that prints nothing
    // gives an empty list.
    for (const QString &l : err.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!l.startsWith(QLatin1String("QStandardPaths:")))
            lines << l;
    return lines;
}

} // namespace

class TstCliOutput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The demo farm is created once and shared by every row of every test. Rows overwrite or
        // remove documents in it, so each test prepares the document it checks.
        QVERIFY(m_farm.isValid());
        terral::farm::createFarm(m_farm.path(), terral::farm::Start::Demo);
    }
    void elsewhere_data();
    void elsewhere();
    void folderRefused_data();
    void folderRefused();
    void failureNamesTheTarget_data();
    void failureNamesTheTarget();
    void nothingMatched_data();
    void nothingMatched();

private:
    QTemporaryDir m_farm;
};

void TstCliOutput::elsewhere_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("document"); // its name in the working folder

    // The rows cover the search, report and economics commands. The upper-case "HTML" row expects
    // the format name to be accepted in that case as well.
    QTest::newRow("pesquisa csv") << QStringList{"pesquisa", "--contexto", "TLavoura", "--formato", "csv"} << "REL_EXCEL.CSV";
    QTest::newRow("pesquisa html") << QStringList{"pesquisa", "--contexto", "TTalhoes", "--formato", "html"} << "REL_HTML.HTML";
    QTest::newRow("relatorio html") << QStringList{"relatorio", "--tipo", "Resultado da Safra"} << "REL_HTML.HTML";
    QTest::newRow("economia csv") << QStringList{"economia", "--formato", "csv"} << "REL_ECONOMIA.CSV";
    QTest::newRow("economia html") << QStringList{"economia", "--formato", "HTML"} << "REL_ECONOMIA.HTML";
}

// The same bytes as the document written under its own name, in a folder of their own with no
// temporary name left; the working folder's document as it was.
void TstCliOutput::elsewhere()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, document);
    // A first run without --saida produces the reference bytes under the document's usual name.
    const Run usual = cli(m_farm.path(), arguments);
    QCOMPARE(usual.status, 0);
    const QByteArray expected = read(QDir(m_farm.path()).filePath(document));
    // The usual document is then overwritten with "antes", so the last check can tell whether the
    // second run touched it.
    QFile earlier(QDir(m_farm.path()).filePath(document));
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("antes");
    earlier.close();

    QTemporaryDir elsewhere;
    // The target sits in a folder with a non-ASCII name and has an unrelated extension, so the
    // tool must use the path as given.
    const QString target = elsewhere.filePath("saída/documento.txt");
    QVERIFY(QDir().mkpath(QFileInfo(target).path()));
    const Run r = cli(m_farm.path(), arguments + QStringList{"--saida", target});

    QCOMPARE(r.status, 0);
    // Standard error must hold none of the tool's own lines.
    QCOMPARE(ownLines(r.err), QStringList());
    QVERIFY2(r.out.contains(target), qPrintable(r.out));
    QCOMPARE(read(target), expected);
    // QDir::Hidden makes dot-named leftovers count in the listing too.
    QCOMPARE(QDir(QFileInfo(target).path()).entryList(QDir::Files | QDir::Hidden), QStringList{"documento.txt"});
    QCOMPARE(read(QDir(m_farm.path()).filePath(document)), QByteArray("antes"));
}

void TstCliOutput::folderRefused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("pesquisa") << QStringList{"pesquisa", "--contexto", "TLavoura", "--formato", "csv"};
    QTest::newRow("relatorio pdf") << QStringList{"relatorio", "--tipo", "Resultado da Safra", "--formato", "pdf"};
    QTest::newRow("economia") << QStringList{"economia", "--formato", "pdf"};
}

void TstCliOutput::folderRefused()
{
    QFETCH(QStringList, arguments);
    QTemporaryDir elsewhere;
    // An existing folder, the temporary one itself, is passed as the target.
    const Run r = cli(m_farm.path(), arguments + QStringList{"--saida", elsewhere.path()});
    // Status 2 here, against status 1 for the unwritable targets in failureNamesTheTarget.
    QCOMPARE(r.status, 2);
    QCOMPARE(ownLines(r.err),
             QStringList{terral::messages::outputIsFolder(QDir::toNativeSeparators(elsewhere.path()))});
    // The refused folder must stay empty: nothing is put inside it.
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    QVERIFY(r.out.isEmpty());
}

// Where the target cannot take the document, what is said names the path given to --saida, never
// the document's usual name: a folder that is not there, a plain file standing where a folder
// should be, a link or a FIFO under the name. Status 1, nothing written, nothing said written, the
// working folder's document untouched.
void TstCliOutput::failureNamesTheTarget_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("document"); // its usual name
    QTest::addColumn<QString>("problem");
    // Each of the five commands is crossed with the four problems, which gives 20 rows.
    const struct {
        const char *name;
        QStringList arguments;
        const char *document;
    } commands[] = {
        {"pesquisa csv", {"pesquisa", "--contexto", "TLavoura", "--formato", "csv"}, "REL_EXCEL.CSV"},
        {"relatorio html", {"relatorio", "--tipo", "Resultado da Safra"}, "REL_HTML.HTML"},
        {"relatorio pdf", {"relatorio", "--tipo", "Resultado da Safra", "--formato", "pdf"}, "REL_RELATORIO.PDF"},
        {"economia html", {"economia", "--formato", "html"}, "REL_ECONOMIA.HTML"},
        {"economia pdf", {"economia", "--formato", "pdf"}, "REL_ECONOMIA.PDF"},
    };
    for (const auto &c : commands)
        for (const char *problem : {"folder missing", "file for a folder", "link", "fifo"})
            QTest::addRow("%s, %s", c.name, problem) << c.arguments << QString::fromLatin1(c.document)
                                                     << QString::fromLatin1(problem);
}

void TstCliOutput::failureNamesTheTarget()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, document);
    QFETCH(QString, problem);
    const QString usual = QDir(m_farm.path()).filePath(document);
    // The usual document is removed first, so the last check proves that the failed run wrote
    // nothing under the usual name either.
    QFile::remove(usual);
    QTemporaryDir elsewhere;
    QString target;
    QString said; // the whole line; empty: the cannot-create line with the system's reason
    if (problem == QLatin1String("folder missing")) {
        // The parent folder does not exist. said stays empty, so the generic cannot-create line is
        // expected.
        target = elsewhere.filePath("não existe/documento.txt");
    } else if (problem == QLatin1String("file for a folder")) {
        // An empty plain file named arquivo stands where the target's folder should be.
        QFile plain(elsewhere.filePath("arquivo"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        target = elsewhere.filePath("arquivo/documento.txt");
    } else if (problem == QLatin1String("link")) {
        target = elsewhere.filePath("documento.txt");
        const QString pointed = elsewhere.filePath("outro.txt");
        // The link points to a file that is never created, so it dangles. The expected line names
        // the link and its destination.
        QVERIFY(QFile::link(pointed, target));
        said = terral::messages::documentNameTaken(QDir::toNativeSeparators(target), terral::messages::namedLink(pointed));
    } else {
        target = elsewhere.filePath("canal");
        // A named pipe with mode 0600 takes the target's name, and the expected line calls it a
        // FIFO.
        QVERIFY(::mkfifo(QFile::encodeName(target).constData(), 0600) == 0);
        said = terral::messages::documentNameTaken(QDir::toNativeSeparators(target), terral::messages::namedFifo());
    }
    // Hidden and System entries are listed so that the dangling link and the FIFO appear in the
    // snapshot, and any file the run adds shows up in the comparison.
    const QStringList before = QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);

    const Run r = cli(m_farm.path(), arguments + QStringList{"--saida", target});

    QCOMPARE(r.status, 1);
    const QStringList lines = ownLines(r.err);
    QCOMPARE(lines.size(), 1);
    if (said.isEmpty()) {
        // Only the start of the generic line is fixed: the quoted native path, then at least one
        // more character for the system's reason, whose wording varies.
        const QString start = QStringLiteral("Cannot create file \"%1\". ").arg(QDir::toNativeSeparators(target));
        QVERIFY2(lines.first().startsWith(start) && lines.first().size() > start.size(), qPrintable(lines.first()));
    } else {
        QCOMPARE(lines.first(), said);
    }
    // The single line must not name the usual document, for example REL_EXCEL.CSV.
    QVERIFY2(!lines.first().contains(document), qPrintable(lines.first()));
    // No "gravad" on standard output means the run announced no write.
    QVERIFY2(!r.out.contains(QStringLiteral("gravad")), qPrintable(r.out));
    // The target's folder must list exactly what it held before the run.
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System), before);
    QVERIFY(!QFile::exists(usual));
}

void TstCliOutput::nothingMatched_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("said"); // on standard error; empty: nothing

    // The filters in these first three rows are expected to match nothing in the demo farm, each
    // with its own message.
    QTest::newRow("pesquisa") << QStringList{"pesquisa", "--contexto", "TLavoura", "--campo", "Cultura", "--texto",
                                             "arroz-vermelho", "--formato", "csv"}
                              << "REL_EXCEL.CSV" << terral::messages::searchNothingFound();
    QTest::newRow("relatorio") << QStringList{"relatorio", "--tipo", "Planejamento da Safra", "--safra", "1999"}
                               << "REL_HTML.HTML" << terral::messages::reportNothingFound();
    QTest::newRow("economia") << QStringList{"economia", "--formato", "csv", "--talhao", "T99"} << "REL_ECONOMIA.CSV"
                              << terral::messages::economicsNothingFound();
    // The rows that do match expect nothing on standard error, so the message is shown to depend
    // on the empty result.
    QTest::newRow("pesquisa that matches") << QStringList{"pesquisa", "--contexto", "TLavoura", "--campo", "Cultura",
                                                          "--texto", "soja", "--formato", "csv"}
                                           << "REL_EXCEL.CSV" << QString();
    QTest::newRow("relatorio that matches") << QStringList{"relatorio", "--tipo", "Planejamento da Safra"}
                                            << "REL_HTML.HTML" << QString();
    // Every planting report, web page or PDF, says it; a supply request lists no plantings.
    for (const char *format : {"html", "pdf"})
        for (const char *kind : {"Planejamento da Safra", "Resultado da Safra", "Resultado da Lavoura",
                                 "Solicitação de Sementes"}) {
            // Kinds starting with "Solicita" are supply requests, so their empty season is
            // expected to print no message.
            const bool planting = QByteArray(kind).startsWith("Solicita") == false;
            QTest::addRow("relatorio %s, %s", kind, format)
                << QStringList{"relatorio", "--tipo", QString::fromUtf8(kind), "--safra", "1999", "--formato", format}
                << (QLatin1String(format) == QLatin1String("pdf") ? "REL_RELATORIO.PDF" : "REL_HTML.HTML")
                << (planting ? terral::messages::reportNothingFound() : QString());
            // Each empty row is paired with the same report without --safra 1999, which must print
            // nothing.
            QTest::addRow("relatorio %s that matches, %s", kind, format)
                << QStringList{"relatorio", "--tipo", QString::fromUtf8(kind), "--formato", format}
                << (QLatin1String(format) == QLatin1String("pdf") ? "REL_RELATORIO.PDF" : "REL_HTML.HTML") << QString();
        }
}

void TstCliOutput::nothingMatched()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, document);
    QFETCH(QString, said);
    // Removing the document first makes the exists check prove that this run wrote it, even when
    // it writes an empty document.
    QFile::remove(QDir(m_farm.path()).filePath(document));
    const Run r = cli(m_farm.path(), arguments);
    QCOMPARE(r.status, 0);
    QCOMPARE(ownLines(r.err), said.isEmpty() ? QStringList() : QStringList{said});
    QVERIFY(QFileInfo::exists(QDir(m_farm.path()).filePath(document)));
}

// QTEST_MAIN creates the application object and runs each private slot once per data row. The moc
// include after it is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TstCliOutput)
#include "tst_clioutput.moc"
