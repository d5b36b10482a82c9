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

namespace {

struct Run {
    int status = -1;
    QString out, err;
};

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
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
}

// Standard error without Qt's own notes about the environment.
QStringList ownLines(const QString &err)
{
    QStringList lines;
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
        QVERIFY(m_farm.isValid());
        terral::farm::createFarm(m_farm.path(), terral::farm::Start::Demo);
    }
    void elsewhere_data();
    void elsewhere();
    void folderRefused_data();
    void folderRefused();
    void nothingMatched_data();
    void nothingMatched();

private:
    QTemporaryDir m_farm;
};

void TstCliOutput::elsewhere_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("document"); // its name in the working folder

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
    const Run usual = cli(m_farm.path(), arguments);
    QCOMPARE(usual.status, 0);
    const QByteArray expected = read(QDir(m_farm.path()).filePath(document));
    QFile earlier(QDir(m_farm.path()).filePath(document));
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("antes");
    earlier.close();

    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath("saída/documento.txt");
    QVERIFY(QDir().mkpath(QFileInfo(target).path()));
    const Run r = cli(m_farm.path(), arguments + QStringList{"--saida", target});

    QCOMPARE(r.status, 0);
    QCOMPARE(ownLines(r.err), QStringList());
    QVERIFY2(r.out.contains(target), qPrintable(r.out));
    QCOMPARE(read(target), expected);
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
    const Run r = cli(m_farm.path(), arguments + QStringList{"--saida", elsewhere.path()});
    QCOMPARE(r.status, 2);
    QCOMPARE(ownLines(r.err),
             QStringList{terral::messages::outputIsFolder(QDir::toNativeSeparators(elsewhere.path()))});
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    QVERIFY(r.out.isEmpty());
}

void TstCliOutput::nothingMatched_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("said"); // on standard error; empty: nothing

    QTest::newRow("pesquisa") << QStringList{"pesquisa", "--contexto", "TLavoura", "--campo", "Cultura", "--texto",
                                             "arroz-vermelho", "--formato", "csv"}
                              << "REL_EXCEL.CSV" << terral::messages::searchNothingFound();
    QTest::newRow("relatorio") << QStringList{"relatorio", "--tipo", "Planejamento da Safra", "--safra", "1999"}
                               << "REL_HTML.HTML" << terral::messages::reportNothingFound();
    QTest::newRow("economia") << QStringList{"economia", "--formato", "csv", "--talhao", "T99"} << "REL_ECONOMIA.CSV"
                              << terral::messages::economicsNothingFound();
    QTest::newRow("pesquisa that matches") << QStringList{"pesquisa", "--contexto", "TLavoura", "--campo", "Cultura",
                                                          "--texto", "soja", "--formato", "csv"}
                                           << "REL_EXCEL.CSV" << QString();
    QTest::newRow("relatorio that matches") << QStringList{"relatorio", "--tipo", "Planejamento da Safra"}
                                            << "REL_HTML.HTML" << QString();
}

void TstCliOutput::nothingMatched()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, document);
    QFETCH(QString, said);
    QFile::remove(QDir(m_farm.path()).filePath(document));
    const Run r = cli(m_farm.path(), arguments);
    QCOMPARE(r.status, 0);
    QCOMPARE(ownLines(r.err), said.isEmpty() ? QStringList() : QStringList{said});
    QVERIFY(QFileInfo::exists(QDir(m_farm.path()).filePath(document)));
}

QTEST_MAIN(TstCliOutput)
#include "tst_clioutput.moc"
