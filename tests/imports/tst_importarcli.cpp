/*
 * Runs the database tool's "importar" command as a child process in a fresh work folder, after
 * writing a spreadsheet there as talhoes.csv. Each row then checks four things: the exit code,
 * that each expected phrase appears somewhere in stdout plus stderr, TRL080's codes read straight
 * from the SQLite file, and whether a rejected-lines file was left. Going by the rows, exit 0 is
 * all stored or all valid, 1 is lines or the file refused, and 2 is bad usage.
 */
#include "fixture.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <sqlite3.h>

using testsupport::WorkFolder;

namespace {

// exit stays -1 when the tool does not finish normally. The exit comparison then fails, instead of
// judging output from a run that did not end.
struct Run {
    int exit = -1;
    QString out;
    QString err;
};

Run terralDb(const QStringList &args)
{
    QProcess p;
    // The tool runs in the test's current folder. The relative "talhoes.csv" argument and the
    // relative database name in firstColumn both resolve there.
    p.setWorkingDirectory(QDir::currentPath());
    p.start(QStringLiteral(TERRAL_DB_TOOL), args);
    Run r;
    // The tool gets up to 120 seconds. A timeout or crash returns the empty Run.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.exit = p.exitCode();
    // Output is decoded as UTF-8, so the Portuguese phrases with accents can be found in it.
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The first column of every row, read without the store.
QStringList firstColumn(const QString &table)
{
    sqlite3 *db = nullptr;
    // The database is opened read-only by a relative name. If the open or prepare fails, st stays
    // null, the loop does not run and the list is empty.
    sqlite3_open_v2("TERRAL.mdb", &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    // ORDER BY rowid lists rows in the order of their rowids, so the expected codes are compared
    // in that order.
    sqlite3_prepare_v2(db, QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table).toUtf8().constData(), -1, &st,
                       nullptr);
    QStringList values;
    while (st && sqlite3_step(st) == SQLITE_ROW)
        values << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return values;
}

} // namespace

class TstImportarCli : public QObject
{
    Q_OBJECT
private slots:
    void importar_data();
    void importar();
};

void TstImportarCli::importar_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("file"); // written as "talhoes.csv"
    QTest::addColumn<int>("exit");
    QTest::addColumn<QStringList>("said"); // each found in the output
    QTest::addColumn<QStringList>("stored"); // TRL080's codes afterwards
    QTest::addColumn<bool>("refusedFile");

    // Both lines are valid. "1.234,5" uses a dot for thousands and a comma for decimals.
    const QByteArray good("Talhão;Área\nT01;12,5\nT02;1.234,5\n");
    const QByteArray mixed("Talhão;Área\nT01;12,5\nT02;doze\nT03;3\n");
    const QStringList none;
    QTest::newRow("all stored, table by its name")
        << QStringList{"importar", "TRL080", "talhoes.csv"} << good << 0
        << QStringList{"Separador: ponto e vírgula (;). Codificação: UTF-8.", "\"Área\" -> ARETAL",
                       "2 linha(s) gravada(s) em TRL080."}
        << QStringList{"T01", "T02"} << false;
    QTest::newRow("table by its page's title")
        << QStringList{"importar", "cadastro de talhões", "talhoes.csv"} << good << 0 << QStringList{"2 linha(s) gravada(s)"}
        << QStringList{"T01", "T02"} << false;
    // Without options, a single refused line stores nothing and exits with 1.
    QTest::newRow("one refused, nothing stored")
        << QStringList{"importar", "TRL080", "talhoes.csv"} << mixed << 1
        << QStringList{"Linha 3: Área: \"doze\" não é um número",
                       "1 linha(s) recusada(s); nada foi gravado."}
        << none << false;
    // With --so-validas, T01 and T03 are stored, the refused line goes to talhoes-recusadas.csv,
    // and the exit is still 1.
    QTest::newRow("only the valid ones")
        << QStringList{"importar", "TRL080", "talhoes.csv", "--so-validas"} << mixed << 1
        << QStringList{"2 linha(s) gravada(s) em TRL080.", "talhoes-recusadas.csv"} << QStringList{"T01", "T03"} << true;
    // --simular only judges the lines: it reports totals and stores nothing. Row 509 shows the
    // option may also come after the file.
    QTest::newRow("simulated: verdicts, nothing stored")
        << QStringList{"importar", "--simular", "TRL080", "talhoes.csv"} << mixed << 1
        << QStringList{"Linha 3: Área: \"doze\" não é um número", "3 linha(s): 2 válida(s), 1 recusada(s), 0 com aviso."}
        << none << false;
    QTest::newRow("simulated, all fine") << QStringList{"importar", "TRL080", "talhoes.csv", "--simular"} << good << 0
                                         << QStringList{"2 válida(s)"} << none << false;
    QTest::newRow("file not there") << QStringList{"importar", "TRL080", "nada.csv"} << good << 1
                                    << QStringList{"nada.csv\" não existe. Nada foi importado."} << none << false;
    // The header lacks the table's required code column, so the tool refuses before storing.
    QTest::newRow("required column missing")
        << QStringList{"importar", "TRL080", "talhoes.csv"} << QByteArray("Área;Localização\n1;x\n") << 1
        << QStringList{"Falta no arquivo a coluna obrigatória Código do Talhão."} << none << false;
    // The usage rows exit with 2 and store nothing.
    QTest::newRow("usage: no file") << QStringList{"importar", "TRL080"} << good << 2
                                    << QStringList{"Informe a tabela e o arquivo"} << none << false;
    QTest::newRow("usage: unknown table") << QStringList{"importar", "EMP001", "talhoes.csv"} << good << 2
                                          << QStringList{"Tabela desconhecida: EMP001."} << none << false;
    QTest::newRow("usage: unknown option") << QStringList{"importar", "TRL080", "talhoes.csv", "--tudo"} << good << 2
                                           << QStringList{"Opção desconhecida 'tudo'"} << none << false;
}

void TstImportarCli::importar()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, file);
    QFETCH(int, exit);
    QFETCH(QStringList, said);
    QFETCH(QStringList, stored);
    QFETCH(bool, refusedFile);
    WorkFolder w;
    QFile f(w.file("talhoes.csv"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(file);
    f.close();
    const Run r = terralDb(args);
    // Phrases may be written to either stream, so both are searched together.
    const QString all = r.out + r.err;
    QCOMPARE(r.exit, exit);
    for (const QString &s : said)
        QVERIFY2(all.contains(s), qPrintable(all));
    // This is checked in every row. Rows that must store nothing expect an empty list.
    QCOMPARE(firstColumn(QStringLiteral("TRL080")), stored);
    QCOMPARE(QFile::exists(w.file("talhoes-recusadas.csv")), refusedFile);
}

QTEST_GUILESS_MAIN(TstImportarCli)
#include "tst_importarcli.moc"
