/*
 * Runs the terral-db command-line tool as a separate process and checks three things: its exit
 * status, its Portuguese messages and the database files it leaves behind. terralDb starts the
 * tool in the current directory and returns a Run. Raw, dump and counts read the resulting files
 * through read-only SQLite handles and turn them into comparable text, independent of the store
 * under test. The demo farm is made once in initTestCase and only read afterwards. Other tests
 * build their own WorkFolder and handle TERRAL.mdb by its relative name. Across the tests, exit 0
 * means success, 1 a refusal or failure and 2 wrong usage, and many refusal cases compare the
 * files before and after.
 */
#include "core/version.h"
#include "fixture.h"
#include "store/dialect.h"
#include "store/schema.h"
#include "store/store.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <sqlite3.h>

using testsupport::WorkFolder;

namespace {

// The tool's default database name, always used relative to the current directory. Tests remove,
// read or copy it by this name in the folder they work in, and terralDb starts the tool in that
// same directory.
const QString database = QStringLiteral("TERRAL.mdb");

// Holds what one run of the tool gave back. exit stays -1 when the process did not finish in time
// or did not exit normally. Any comparison with 0, 1 or 2 then fails instead of passing on a
// default.
struct Run {
    int exit = -1;
    QString out;
    QString err;
    // Both streams joined, for failure messages and for checks that do not care which stream a
    // text went to.
    QString all() const { return out + err; }
};

// Starts the tool at TERRAL_DB_TOOL with the given arguments and waits up to 120000 ms for it to
// finish. Output is read only after the process ends and only on a normal exit. A crash or a
// timeout returns the default Run with empty texts.
Run terralDb(const QStringList &args)
{
    QProcess p;
    p.setWorkingDirectory(QDir::currentPath());
    p.start(QStringLiteral(TERRAL_DB_TOOL), args);
    Run r;
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.exit = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Raw SQLite, so that the checks do not lean on the store they are checking for.
class Raw
{
public:
    // Opens the file read-only, so looking at a file never writes to it. A file that cannot be
    // opened calls qFatal, which ends the whole test run rather than one test.
    explicit Raw(const QString &path)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            qFatal("cannot open %s", qPrintable(path));
    }
    ~Raw() { sqlite3_close_v2(m_db); }
    // Every row of the result, each value as type:text.
    QStringList rows(const QString &sql) const
    {
        sqlite3_stmt *st = nullptr;
        // A statement that fails to prepare, for example one naming a missing table, also aborts
        // through qFatal. Passing -1 lets SQLite read the SQL up to its terminator.
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            qFatal("%s: %s", qPrintable(sql), sqlite3_errmsg(m_db));
        QStringList out;
        // Each value is tagged with its sqlite3_column_type code. An INTEGER 80 reads "1:80", a
        // REAL 800 reads "2:800.0", text reads "3:Soja", and NULL reads "5:" because
        // sqlite3_column_text gives a null pointer that becomes an empty string. Comparing tagged
        // rows therefore also catches a value stored with the wrong type.
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList row;
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                row << QStringLiteral("%1:%2").arg(sqlite3_column_type(st, c))
                           .arg(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c))));
            // Columns are joined with '|', so a two-column row reads like "3:T01|3:Soja".
            out << row.join(QLatin1Char('|'));
        }
        // The loop stops on the last row or on an error alike, and the statement is finalized once
        // in both cases.
        sqlite3_finalize(st);
        return out;
    }
    // Meant for one-column results such as count(*). It takes the first row and drops the type tag
    // before the first ':', so "1:3" gives 3. A query with no rows gives -1.
    int number(const QString &sql) const
    {
        const QStringList r = rows(sql);
        return r.isEmpty() ? -1 : r.first().section(QLatin1Char(':'), 1).toInt();
    }

private:
    sqlite3 *m_db = nullptr;
};

// Returns every schema table's rows in rowid order, with the tags from Raw::rows. Two dumps are
// equal only when each table holds the same values, of the same storage types, in the same order.
// Tables outside store::schema::tables() are not looked at.
QMap<QString, QStringList> dump(const QString &path)
{
    Raw raw(path);
    QMap<QString, QStringList> out;
    for (const store::Table &t : store::schema::tables())
        out.insert(QLatin1String(t.name), raw.rows(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QLatin1String(t.name))));
    return out;
}

// Row count of each schema table, keyed by table name. scaleMultiplies compares two of these maps
// table by table.
QMap<QString, int> counts(const QString &path)
{
    Raw raw(path);
    QMap<QString, int> out;
    for (const store::Table &t : store::schema::tables())
        out.insert(QLatin1String(t.name), raw.number(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(t.name))));
    return out;
}

} // namespace

// Qt Test cases for the tool's commands and arguments: help, version, usage errors, criar, demo
// and --escala, verificar, otimizar, copia, copiar-safra and desfazer-copia.
class TstTerralDb : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // Each test runs under the locale testsupport::ptBR() gives. A guard made here holds it and is
    // released in cleanup, and the messages the tests look for are in Portuguese.
    void init() { m_locale = std::make_unique<testsupport::LocaleGuard>(testsupport::ptBR()); }
    void cleanup() { m_locale.reset(); }

    void help();
    void version();
    void parserErrorsInPortuguese_data();
    void parserErrorsInPortuguese();
    void wrongUsage_data();
    void wrongUsage();
    void refusesExistingFile_data();
    void refusesExistingFile();
    void criarMakesEmptyDatabase();

    void demoOpensWithRowsEverywhere();
    void demoHasEverySituation_data();
    void demoHasEverySituation();
    void demoReferencesResolve_data();
    void demoReferencesResolve();
    void demoHasWhatReportsCompute_data();
    void demoHasWhatReportsCompute();
    void demoStorageFormat();
    void demoIsDeterministic();
    void scaleMultiplies();

    void verificar_data();
    void verificar();
    void otimizarAddsTheSearchOrderIndexes();
    void otimizarRefuses_data();
    void otimizarRefuses();
    void copiaWhileTheProgramHasTheFileOpen();
    void copiaFails_data();
    void copiaFails();
    void copiaAndVerificarWhileAnotherProgramPosts();
    void copiaRemovesAKilledCopysLeftovers();
    void copiaIntoAFolderNamesTheCopyByTheDay_data();
    void copiaIntoAFolderNamesTheCopyByTheDay();

    void copiarSafra_data();
    void copiarSafra();
    void desfazerCopia_data();
    void desfazerCopia();

private:
    // Lives for the whole test case, so the demo file made in initTestCase stays on disk until
    // every test has run.
    std::unique_ptr<WorkFolder> m_demoFolder;
    QString m_demo; // a demo farm made once, only read
    std::unique_ptr<testsupport::LocaleGuard> m_locale;
};

void TstTerralDb::initTestCase()
{
    // The folder is made before the file is removed and the tool started, so both act on
    // TERRAL.mdb inside it. If the demo fails here, Qt Test skips the remaining tests, which all
    // need m_demo or would not be meaningful.
    m_demoFolder = std::make_unique<WorkFolder>();
    // Removed first because demo refuses a database that already exists, as refusesExistingFile
    // shows.
    QFile::remove(database);
    const Run r = terralDb({QStringLiteral("demo")});
    QVERIFY2(r.exit == 0, qPrintable(r.all()));
    m_demo = m_demoFolder->file(database);
}

void TstTerralDb::help()
{
    const Run r = terralDb({QStringLiteral("--help")});
    QCOMPARE(r.exit, 0);
    // Each text must appear in --help's standard output as a plain substring, so "copia DESTINO"
    // and "--escala N" also fix the placeholder names.
    for (const char *command : {"criar", "demo", "verificar", "copia DESTINO", "--escala N", "--version"})
        QVERIFY2(r.out.contains(QLatin1String(command)), command);
}

void TstTerralDb::version()
{
    for (const char *option : {"--version", "-v"}) {
        const Run r = terralDb({QLatin1String(option)});
        QCOMPARE(r.exit, 0);
        // TERRAL_VERSION from core/version.h is joined to the literal at compile time; trimmed
        // drops the line ending.
        QCOMPARE(r.out.trimmed(), QStringLiteral("terral-db " TERRAL_VERSION));
    }
}

void TstTerralDb::parserErrorsInPortuguese_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("said");
    QTest::newRow("unknown option") << QStringList{"demo", "--rapido"} << "Opção desconhecida 'rapido'";
    QTest::newRow("missing value") << QStringList{"demo", "--escala"} << "Faltando valor após '--escala'";
}

void TstTerralDb::parserErrorsInPortuguese()
{
    QFETCH(QStringList, args);
    QFETCH(QString, said);
    WorkFolder w;
    const Run r = terralDb(args);
    // Parser errors exit with 2, and their Portuguese wording goes to standard error.
    QCOMPARE(r.exit, 2);
    QVERIFY2(r.err.contains(said), qPrintable(r.err));
}

void TstTerralDb::wrongUsage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("no command") << QStringList{};
    QTest::newRow("unknown command") << QStringList{"apagar"};
    QTest::newRow("unknown option") << QStringList{"demo", "--rapido"};
    QTest::newRow("scale without value") << QStringList{"demo", "--escala"};
    // These rows only prove that 0, a non-number and 10001 are refused; no accepted upper bound is
    // checked here.
    QTest::newRow("scale zero") << QStringList{"demo", "--escala", "0"};
    QTest::newRow("scale not a number") << QStringList{"demo", "--escala", "muitas"};
    QTest::newRow("scale too large") << QStringList{"demo", "--escala=10001"};
    QTest::newRow("scale on another command") << QStringList{"criar", "--escala", "2"};
    QTest::newRow("copy without destination") << QStringList{"copia"};
    QTest::newRow("copy to an empty name") << QStringList{"copia", ""};
    // criar takes no file name and verificar takes at most one, so an extra name is a usage error.
    QTest::newRow("extra argument") << QStringList{"criar", "outro.mdb"};
    QTest::newRow("two files to check") << QStringList{"verificar", "a.mdb", "b.mdb"};
}

void TstTerralDb::wrongUsage()
{
    QFETCH(QStringList, args);
    WorkFolder w;
    // The database is removed so the folder starts without files. After any usage error it must
    // still hold none, so no command may create a file before its arguments pass.
    QFile::remove(database);
    const Run r = terralDb(args);
    QCOMPARE(r.exit, 2);
    QVERIFY(!r.err.isEmpty());
    QCOMPARE(QDir(w.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
}

void TstTerralDb::refusesExistingFile_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("existing");
    QTest::newRow("criar") << QStringList{"criar"} << database;
    QTest::newRow("demo") << QStringList{"demo"} << database;
    QTest::newRow("demo scaled") << QStringList{"demo", "--escala", "2"} << database;
    QTest::newRow("copia") << QStringList{"copia", "copia.mdb"} << "copia.mdb";
}

void TstTerralDb::refusesExistingFile()
{
    QFETCH(QStringList, args);
    QFETCH(QString, existing);
    WorkFolder w;
    // Adding a row makes the fixture's bytes differ from a freshly created database, so an
    // overwrite by criar or demo would show in the byte comparison.
    w.exec(QStringLiteral("INSERT INTO TRL100 VALUES ('2019/2020')"));
    // For copia the existing file is the destination, so unrelated bytes are written under that
    // name while the source database stays as it is.
    if (existing != database) {
        QFile f(w.file(existing));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("planilha de outra pessoa");
    }
    const QByteArray before = w.read(existing);
    const Run r = terralDb(args);
    // Exit 1, not 2: the arguments are valid, and the refusal comes from the file already being
    // there.
    QCOMPARE(r.exit, 1);
    QVERIFY2(r.err.contains(QStringLiteral("já existe")), qPrintable(r.all()));
    QCOMPARE(w.read(existing), before);
}

void TstTerralDb::criarMakesEmptyDatabase()
{
    WorkFolder w;
    QFile::remove(database);
    const Run r = terralDb({QStringLiteral("criar")});
    QVERIFY2(r.exit == 0, qPrintable(r.all()));
    // Opened through the store with no path given. All 13 tables must exist and hold no rows.
    auto s = store::Store::open();
    QCOMPARE(int(s->tables().size()), 13);
    for (store::TableCursor *t : s->tables())
        QVERIFY2(t->isEmpty(), qPrintable(t->name()));
}

void TstTerralDb::demoOpensWithRowsEverywhere()
{
    auto s = store::Store::open(m_demo);
    // No table may be left empty in the demo.
    for (store::TableCursor *t : s->tables())
        QVERIFY2(!t->isEmpty(), qPrintable(t->name()));
    // One property, no login asked at start, no picture paths that point nowhere.
    store::TableCursor &property = s->table(QStringLiteral("EMP001"));
    QCOMPARE(property.rowCount(), 1);
    QCOMPARE(property.text(QStringLiteral("USUSIS")), QString());
    QCOMPARE(property.text(QStringLiteral("SIGUFS")), QStringLiteral("GO"));
    store::TableCursor &plots = s->table(QStringLiteral("TRL080"));
    // LIKTAL must be empty on every plot, not only the first.
    for (int r = 0; r < plots.rowCount(); ++r)
        QCOMPARE(plots.text(r, plots.columnIndex(QStringLiteral("LIKTAL"))), QString());
}

void TstTerralDb::demoHasEverySituation_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("done");
    QTest::newRow("seeds") << "TRL150" << "Plantado";
    QTest::newRow("fertilisers") << "TRL160" << "Aplicado";
    QTest::newRow("pesticides") << "TRL170" << "Aplicado";
    QTest::newRow("diesel and expenses") << "TRL180" << "Utilizado";
}

void TstTerralDb::demoHasEverySituation()
{
    QFETCH(QString, table);
    QFETCH(QString, done);
    auto s = store::Store::open(m_demo);
    store::TableCursor &t = s->table(table);
    const int col = t.columnIndex(QStringLiteral("SITPLA"));
    QSet<QString> found;
    for (int r = 0; r < t.rowCount(); ++r)
        found.insert(t.text(r, col));
    // The SITPLA values found must equal these five exactly, so a missing situation or an extra
    // spelling both fail. The fourth value differs by table, as the data rows give it.
    const QSet<QString> expected{"Planejado", "Solicitado", "Recebido", done, "Cancelado"};
    QCOMPARE(found, expected);
}

void TstTerralDb::demoReferencesResolve_data()
{
    QTest::addColumn<QString>("sql"); // rows that refer to nothing
    // A row of an input or result table resolves only when one TRL140 row has the same CODSFR,
    // CODTAL and DESCUL together. %1 is filled with each table in turn.
    const QString planting = QStringLiteral(
        "SELECT count(*) FROM %1 x WHERE NOT EXISTS (SELECT 1 FROM TRL140 p "
        "WHERE p.CODSFR = x.CODSFR AND p.CODTAL = x.CODTAL AND p.DESCUL = x.DESCUL)");
    for (const char *t : {"TRL150", "TRL160", "TRL170", "TRL180", "TRL200"})
        QTest::addRow("%s to its planting", t) << planting.arg(QLatin1String(t));
    // Counts rows whose %2 is NULL or not found in table %3's %2 column. The IS NULL test is
    // needed because NOT IN on a NULL value yields NULL rather than true, so such rows would
    // otherwise go uncounted.
    const QString list = QStringLiteral("SELECT count(*) FROM %1 x WHERE x.%2 IS NULL OR x.%2 NOT IN (SELECT %2 FROM %3)");
    for (const char *t : {"TRL085", "TRL140"})
        QTest::addRow("%s plot", t) << list.arg(QLatin1String(t), "CODTAL", "TRL080");
    QTest::newRow("planting season") << list.arg("TRL140", "CODSFR", "TRL100");
    QTest::newRow("planting crop") << list.arg("TRL140", "DESCUL", "TRL090");
    QTest::newRow("occurrence type") << list.arg("TRL085", "OCOTAL", "TRL084");
    QTest::newRow("pesticide treatment") << list.arg("TRL170", "TRADEF", "TRL095");
}

void TstTerralDb::demoReferencesResolve()
{
    QFETCH(QString, sql);
    // Each query counts broken references, so every row expects 0.
    QCOMPARE(Raw(m_demo).number(sql), 0);
}

void TstTerralDb::demoHasWhatReportsCompute_data()
{
    // An empty or missing number stops a report; a planting without a start date is left out.
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("columns");
    QTest::newRow("plantings") << "TRL140" << QStringList{"DATINI", "ESTSAC", "PERSAC"};
    QTest::newRow("seeds") << "TRL150" << QStringList{"CUSSEM"};
    QTest::newRow("fertilisers") << "TRL160" << QStringList{"CUSFER"};
    QTest::newRow("pesticides") << "TRL170" << QStringList{"CUSFER"};
    QTest::newRow("diesel and expenses") << "TRL180" << QStringList{"CUSDIE"};
    QTest::newRow("results") << "TRL200" << QStringList{"QTDSAC", "PERSAC"};
}

void TstTerralDb::demoHasWhatReportsCompute()
{
    QFETCH(QString, table);
    QFETCH(QStringList, columns);
    Raw raw(m_demo);
    // Only NULL is counted here. demoStorageFormat catches empty text for every text column.
    for (const QString &c : columns)
        QCOMPARE(raw.number(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 IS NULL").arg(table, c)), 0);
}

void TstTerralDb::demoStorageFormat()
{
    Raw raw(m_demo);
    for (const store::Table &t : store::schema::tables()) {
        for (const store::Column &c : t.columns) {
            QString wrong; // a stored value the program would not have written
            // One condition per storage kind, with %1 standing for the column. For a Date, date(x)
            // IS NOT x flags any text that is not already in date()'s YYYY-MM-DD form. '2024-2-9'
            // gives NULL and '2024-02-29 10:00' gives '2024-02-29', and both differ from the
            // stored text. Text may never be '', so an absent value has to be stored as NULL.
            switch (c.kind) {
            case store::Kind::Text:
            case store::Kind::LongText: wrong = QStringLiteral("typeof(%1) <> 'text' OR %1 = ''"); break;
            case store::Kind::Date: wrong = QStringLiteral("typeof(%1) <> 'text' OR date(%1) IS NOT %1"); break;
            case store::Kind::Number:
            case store::Kind::Quantity: wrong = QStringLiteral("typeof(%1) <> 'real'"); break;
            case store::Kind::Count: wrong = QStringLiteral("typeof(%1) <> 'integer'"); break;
            }
            // NULL passes in every kind; only a present value of the wrong form is counted, and a
            // failure names table.column.
            const QString sql = QStringLiteral("SELECT count(*) FROM %1 WHERE %2 IS NOT NULL AND (%3)")
                                    .arg(QLatin1String(t.name), QLatin1String(c.name), wrong.arg(QLatin1String(c.name)));
            QVERIFY2(raw.number(sql) == 0, qPrintable(QStringLiteral("%1.%2").arg(t.name, c.name)));
        }
    }
}

void TstTerralDb::demoIsDeterministic()
{
    WorkFolder w;
    QFile::remove(database);
    const Run r = terralDb({QStringLiteral("demo")});
    QVERIFY2(r.exit == 0, qPrintable(r.all()));
    // A second demo, made in its own folder, must match the first table by table with type tags
    // included, so the generator gives the same farm on every run.
    QCOMPARE(dump(w.file(database)), dump(m_demo));
}

void TstTerralDb::scaleMultiplies()
{
    WorkFolder w;
    QFile::remove(database);
    const Run r = terralDb({QStringLiteral("demo"), QStringLiteral("--escala"), QStringLiteral("3")});
    QVERIFY2(r.exit == 0, qPrintable(r.all()));
    // Under --escala 3 the tables in once keep the demo's counts, and every other table must hold
    // exactly three times as many rows. For example, a table with 40 rows in the demo must have
    // 120.
    const QMap<QString, int> one = counts(m_demo), three = counts(w.file(database));
    const QStringList once{"EMP001", "TRL084", "TRL090", "TRL095", "TRL100"};
    for (auto it = one.cbegin(); it != one.cend(); ++it)
        QCOMPARE(three.value(it.key()), once.contains(it.key()) ? it.value() : 3 * it.value());
    Raw raw(w.file(database));
    // Distinct CODTAL equal to TRL080's row count means the three copies of the plots all got
    // different codes.
    QCOMPARE(raw.number(QStringLiteral("SELECT count(DISTINCT CODTAL) FROM TRL080")), three.value("TRL080"));

    // The help promises what --escala gives for the benchmarks.
    const Run help = terralDb({QStringLiteral("--help")});
    // The help must state how many rows one copy puts in its largest table; \s+ lets the sentence
    // wrap between "na" and "maior". That number must equal the named table's demo count and also
    // the largest count of any table, so the help cannot name a smaller table or a figure that no
    // longer holds.
    const auto m = QRegularExpression(QStringLiteral("Cada cópia tem (\\d+) linhas na\\s+maior tabela \\((TRL\\d+)"))
                       .match(help.out);
    QVERIFY2(m.hasMatch(), qPrintable(help.out));
    QCOMPARE(one.value(m.captured(2)), m.captured(1).toInt());
    QCOMPARE(*std::max_element(one.cbegin(), one.cend()), m.captured(1).toInt());
}

void TstTerralDb::verificar_data()
{
    QTest::addColumn<QString>("sql");          // run on the fixture's empty database
    QTest::addColumn<QByteArray>("content");   // or this instead of a database; "-" for no file
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("said");

    const QStringList check{"verificar"};
    QTest::newRow("sound") << QString() << QByteArray() << check << 0 << QStringList{"íntegro"};
    // Each row's texts are looked for in both streams together. For a changed table they name the
    // table, the missing column and the extra one.
    QTest::newRow("missing column") << "DROP TABLE TRL100; CREATE TABLE TRL100 (OUTRA VARCHAR(20))" << QByteArray()
                                    << check << 1 << QStringList{"TRL100", "CODSFR", "OUTRA"};
    QTest::newRow("short table")
        << "DROP TABLE TRL080; CREATE TABLE TRL080 (CODTAL VARCHAR(20), LOCTAL VARCHAR(100))" << QByteArray() << check
        << 1 << QStringList{"TRL080", "falta a coluna LATTAL", "falta a coluna LIKTAL"};
    QTest::newRow("missing table") << "DROP TABLE TRL095" << QByteArray() << check << 1
                                   << QStringList{"A tabela TRL095 não existe"};
    // An index that no longer matches its table: only the integrity check sees it.
    QTest::newRow("damaged index")
        << "INSERT INTO TRL080 (CODTAL, LOCTAL) VALUES ('T01', 'Sede'); PRAGMA writable_schema=ON; "
           "UPDATE sqlite_master SET sql = 'CREATE INDEX TRL080_KEY ON TRL080 (LOCTAL)' WHERE name = 'TRL080_KEY'"
        << QByteArray() << check << 1 << QStringList{"Integridade", "TRL080_KEY"};
    QTest::newRow("not a database") << QString() << QByteArray("CODTAL;LOCTAL\nT01;Sede\n") << check << 1
                                    << QStringList{"não é um banco de dados SQLite 3"};
    QTest::newRow("missing file") << QString() << QByteArray("-") << check << 1
                                  << QStringList{"Não foi possível encontrar"};
    // Only TERRAL.mdb loses TRL095 here. Checking outro.mdb passes and names it, which shows the
    // argument chose the file.
    QTest::newRow("named file") << "DROP TABLE TRL095" << QByteArray() << QStringList{"verificar", "outro.mdb"} << 0
                                << QStringList{"outro.mdb", "íntegro"};
    // Read through a read-only connection, a log-mode file would keep a -wal and -shm beside it.
    QTest::newRow("log-mode file") << "PRAGMA journal_mode=WAL" << QByteArray() << check << 0 << QStringList{"íntegro"};
    // A trigger or view that the schema does not define fails the check, and the output names it.
    QTest::newRow("trigger of its own")
        << "CREATE TRIGGER limpa AFTER INSERT ON TRL100 BEGIN DELETE FROM TRL080; END" << QByteArray() << check << 1
        << QStringList{"gatilho", "limpa"};
    QTest::newRow("view of its own") << "CREATE VIEW plantios AS SELECT * FROM TRL140" << QByteArray() << check << 1
                                     << QStringList{"visão", "plantios"};
}

void TstTerralDb::verificar()
{
    QFETCH(QString, sql);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QStringList, said);
    WorkFolder w;
    // The copy is made before the SQL below runs, so the named file keeps the fixture's schema
    // while TERRAL.mdb is changed.
    if (args.size() > 1)
        QVERIFY(QFile::copy(w.file(database), w.file(args[1])));
    if (!sql.isEmpty())
        w.exec(sql);
    // content replaces the database: it is removed and, unless content is "-", a file of those
    // bytes takes its name. With "-" no file is left at all.
    if (!content.isEmpty()) {
        QFile::remove(database);
        if (content != "-") {
            QFile f(w.file(database));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
    }
    // Hidden entries are listed too, so a journal, -wal or -shm file left behind by the check
    // would change the listing.
    const QStringList before = QDir(w.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // Read after the SQL and content are applied, so the comparison covers the file exactly as the
    // tool found it.
    const QByteArray bytes = w.read(args.size() > 1 ? args[1] : database);
    const Run r = terralDb(args);
    QCOMPARE(r.exit, exitCode);
    for (const QString &s : said)
        QVERIFY2(r.all().contains(s), qPrintable(s + QLatin1String(" not in: ") + r.all()));
    // No row may report the file as read-only, the log-mode one included.
    QVERIFY2(!r.all().contains(QLatin1String("somente para leitura")), qPrintable(r.all()));
    // Checked, not touched: the same bytes, nothing left beside them.
    QCOMPARE(QDir(w.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    QCOMPARE(w.read(args.size() > 1 ? args[1] : database), bytes);
}

// The order indexes whose plan still sorts every row: the search's order as the store runs it.
static QStringList searchesThatSort(const QString &path)
{
    Raw raw(path);
    QStringList sorting;
    // For each order index, the query sorts by the index's first positions columns, written by
    // position. Three positions give "order by 1,2,3", which dialect::translate turns into the
    // keys query the store runs.
    for (const store::schema::OrderIndex &index : store::schema::orderIndexes()) {
        QStringList positions;
        for (int p = 1; p <= index.positions; ++p)
            positions << QString::number(p);
        // The keys in order, as the search pages its result.
        const QString sql = store::dialect::translate(
            {QStringLiteral("select * from %1 order by %2").arg(QLatin1String(index.table->name), positions.join(QLatin1Char(',')))}).keys;
        // SQLite's query plan mentions a temporary B-TREE when it has to sort the result itself.
        // Without one, the index already gives the order.
        if (raw.rows(QStringLiteral("EXPLAIN QUERY PLAN ") + sql).join(QLatin1Char(' ')).contains(QLatin1String("B-TREE")))
            sorting << index.name;
    }
    return sorting;
}

void TstTerralDb::otimizarAddsTheSearchOrderIndexes()
{
    // A farm made by the program has them from the start.
    QCOMPARE(searchesThatSort(m_demo), QStringList());

    // The demo is copied under the database's name because otimizar is given no file and works on
    // TERRAL.mdb.
    WorkFolder w;
    QFile::remove(database);
    QVERIFY(QFile::copy(m_demo, w.file(database)));
    // Owner read and write are set so the SQL below and otimizar can write the copy, whatever
    // permissions came with the demo file.
    QFile::setPermissions(w.file(database), QFile::ReadOwner | QFile::WriteOwner);
    // As a file of an earlier version has it.
    QStringList drops;
    for (const store::schema::OrderIndex &index : store::schema::orderIndexes())
        drops << QStringLiteral("DROP INDEX %1").arg(index.name);
    w.exec(drops.join(QLatin1String("; ")));
    // With every order index dropped, every search must sort. This shows searchesThatSort notices
    // a missing index before otimizar runs.
    QCOMPARE(searchesThatSort(w.file(database)).size(), int(store::schema::orderIndexes().size()));
    // Taken before otimizar: the command may add indexes but must not change any row.
    const QMap<QString, QStringList> before = dump(w.file(database));

    const Run r = terralDb({QStringLiteral("otimizar")});
    QVERIFY2(r.exit == 0, qPrintable(r.all()));
    // The count in the message must equal the number of order indexes.
    QVERIFY2(r.out.contains(QStringLiteral("%1 índice(s) criado(s)").arg(store::schema::orderIndexes().size())), qPrintable(r.all()));
    QCOMPARE(searchesThatSort(w.file(database)), QStringList());
    QVERIFY(dump(w.file(database)) == before);

    // Asked again, nothing to do and nothing written.
    const QByteArray bytes = w.read(database);
    // A second run finds nothing missing, and the bytes before and after must match, so it writes
    // nothing.
    const Run again = terralDb({QStringLiteral("otimizar")});
    QVERIFY2(again.exit == 0 && again.out.contains(QStringLiteral("já tem os índices")), qPrintable(again.all()));
    QCOMPARE(w.read(database), bytes);
    // verificar still passes, so the indexes otimizar adds are ones the check accepts.
    const Run check = terralDb({QStringLiteral("verificar")});
    QVERIFY2(check.exit == 0 && check.out.contains(QStringLiteral("íntegro")), qPrintable(check.all()));
}

void TstTerralDb::otimizarRefuses_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("said");
    // Each database row first drops one order index, so otimizar has work it could do. The refusal
    // must then come from the trigger or the missing table, not from finding nothing to add.
    const QString drop = QStringLiteral("DROP INDEX TRL170_ORDEM1; ");
    QTest::newRow("trigger of its own") << drop + "CREATE TRIGGER limpa AFTER INSERT ON TRL100 BEGIN DELETE FROM TRL080; END"
                                        << QByteArray() << "limpa";
    QTest::newRow("missing table") << drop + "DROP TABLE TRL095" << QByteArray() << "TRL095";
    QTest::newRow("not a database") << QString() << QByteArray("CODTAL;LOCTAL\nT01;Sede\n") << "SQLite 3";
}

void TstTerralDb::otimizarRefuses()
{
    QFETCH(QString, sql);
    QFETCH(QByteArray, content);
    QFETCH(QString, said);
    WorkFolder w;
    if (!sql.isEmpty())
        w.exec(sql);
    if (!content.isEmpty()) {
        QFile f(w.file(database));
        // Truncate leaves only these bytes where the fixture's database was.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }
    // Listing and bytes are taken before the run, because a refusal must neither change the file
    // nor leave a journal or other entry beside it.
    const QStringList entries = QDir(w.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    const QByteArray bytes = w.read(database);
    const Run r = terralDb({QStringLiteral("otimizar")});
    QCOMPARE(r.exit, 1);
    QVERIFY2(r.err.contains(said), qPrintable(r.all()));
    QCOMPARE(w.read(database), bytes);
    QCOMPARE(QDir(w.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), entries);
}

void TstTerralDb::copiaWhileTheProgramHasTheFileOpen()
{
    WorkFolder w;
    QFile::remove(database);
    QCOMPARE(terralDb({QStringLiteral("demo")}).exit, 0);
    // The store stays open through the copy, so the tool has to copy a file that another
    // connection is using.
    auto s = store::Store::open();
    // A post the program has just made stays in the write-ahead log, outside the main file,
    // until a checkpoint: a plain file copy would lose it.
    store::TableCursor &seasons = s->table(QStringLiteral("TRL100"));
    seasons.append();
    seasons.setText(QStringLiteral("CODSFR"), QStringLiteral("2025/2026"));
    seasons.post();

    const Run r = terralDb({QStringLiteral("copia"), QStringLiteral("backup.mdb")});
    QVERIFY2(r.exit == 0, qPrintable(r.all()));
    auto copy = store::Store::open(w.file(QStringLiteral("backup.mdb")));
    // The copy must already hold the posted season, so its row count equals that of the still-open
    // table.
    QCOMPARE(copy->table(QStringLiteral("TRL100")).rowCount(), seasons.rowCount());
    // The copy's store is closed before raw reads compare and check the file.
    copy.reset();
    // Whole tables must be equal, not only counts, and the check afterwards shows the copy is
    // itself a sound database.
    QCOMPARE(dump(w.file(QStringLiteral("backup.mdb"))), dump(w.file(database)));
    QCOMPARE(terralDb({QStringLiteral("verificar"), QStringLiteral("backup.mdb")}).exit, 0);
}

void TstTerralDb::copiaFails_data()
{
    QTest::addColumn<bool>("withDatabase");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("said");
    // Without a database the message names the missing source. For a destination in a folder that
    // does not exist, the message must name the file it could not write.
    QTest::newRow("no database") << false << "backup.mdb" << "Não foi possível encontrar";
    QTest::newRow("folder that does not exist") << true << "nao-existe/backup.mdb" << "backup.mdb";
}

void TstTerralDb::copiaFails()
{
    QFETCH(bool, withDatabase);
    QFETCH(QString, destination);
    QFETCH(QString, said);
    WorkFolder w;
    if (!withDatabase)
        QFile::remove(database);
    // Taken after the setup, since a failed copy must leave no partial file or journal behind.
    const QStringList before = QDir(w.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const Run r = terralDb({QStringLiteral("copia"), destination});
    QCOMPARE(r.exit, 1);
    QVERIFY2(r.err.contains(said), qPrintable(r.all()));
    QCOMPARE(QDir(w.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

// A program posting without pause must neither stall the copy nor make the copy or the check
// see a half-written file; the copy appears whole under its name or not at all.
void TstTerralDb::copiaAndVerificarWhileAnotherProgramPosts()
{
    WorkFolder w;
    QProcess poster;
    // The fault driver posts to the work folder's database, and the lines on its output are
    // counted as acknowledgements.
    poster.start(QStringLiteral(TERRAL_FAULT_DRIVER), {QStringLiteral("lancamentos"), w.file(database), QStringLiteral("1")});
    QVERIFY(poster.waitForStarted());
    QByteArray acks;
    // Waits for 20 output lines, so the database exists and holds posts before the first copy. The
    // loop also ends if the driver stops running.
    while (acks.count('\n') < 20 && poster.state() == QProcess::Running) {
        poster.waitForReadyRead(1000);
        acks += poster.readAllStandardOutput();
    }
    // Three rounds, each a copy, a check of the live file and a check of the copy, all while the
    // driver keeps posting; each step must exit 0.
    for (int i = 0; i < 3; ++i) {
        const QString copy = QStringLiteral("copia-%1.mdb").arg(i);
        const Run copied = terralDb({QStringLiteral("copia"), copy});
        QVERIFY2(copied.exit == 0, qPrintable(copied.all()));
        const Run checked = terralDb({QStringLiteral("verificar")});
        QVERIFY2(checked.exit == 0, qPrintable(checked.all()));
        const Run copyChecked = terralDb({QStringLiteral("verificar"), copy});
        QVERIFY2(copyChecked.exit == 0, qPrintable(copyChecked.all()));
    }
    const qint64 pid = poster.processId();
    // The driver must still be running after the three rounds, so the copies really overlapped its
    // posts. Otherwise the last 300 bytes of its output appear in the failure.
    QVERIFY2(poster.state() == QProcess::Running && pid > 0, poster.readAllStandardOutput().right(300).constData());
    ::kill(pid_t(pid), SIGKILL);
    QVERIFY(poster.waitForFinished(30000));
    QStringList copies;
    // Hidden files are listed so that any leftover temporary whose name also starts with "copia"
    // would make the comparison fail.
    for (const QString &name : QDir(w.path()).entryList(QDir::Files | QDir::Hidden))
        if (name.startsWith(QLatin1String("copia")))
            copies << name;
    QCOMPARE(copies, (QStringList{"copia-0.mdb", "copia-1.mdb", "copia-2.mdb"}));
    // Each copy is a moment of the file: its plots are a prefix of the plots of the later ones.
    QStringList previous;
    for (const QString &name : copies) {
        const QStringList plots = Raw(w.file(name)).rows(QStringLiteral("SELECT CODTAL FROM TRL080 ORDER BY rowid"));
        // Each copy was taken after the acknowledgements read above, so it holds at least as many
        // plots as there were "incluido" acknowledgements.
        QVERIFY(plots.size() >= acks.count("incluido"));
        // The earlier copy's plots, in rowid order, must begin the later copy's list, so no row is
        // lost or rewritten between moments.
        QCOMPARE(plots.mid(0, previous.size()), previous);
        previous = plots;
    }
}

// A copy killed half-way leaves its temporary file and journal beside the destination; the next
// copy to it removes them, but not what a copy running now may still be writing, nor anything else.
void TstTerralDb::copiaRemovesAKilledCopysLeftovers()
{
    WorkFolder w;
    // Writes a 4096-byte file dated minutesAgo minutes back. The flush comes before setFileTime so
    // that no buffered write lands afterwards and moves the modification time back to now.
    const auto leave = [&](const QString &name, int minutesAgo) {
        QFile f(w.file(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
        QVERIFY(f.flush());
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-60 * minutesAgo), QFileDevice::FileModificationTime));
    };
    // The expected result marks what goes. The ten-minute-old backup.mdb temporary and its journal
    // are removed, and so is an orphan journal. The fresh temporary, one for another destination
    // and one whose suffix is not like 0123abcd all stay.
    leave(QStringLiteral("backup.mdb.parcial-0123abcd"), 10);
    leave(QStringLiteral("backup.mdb.parcial-0123abcd-journal"), 10);
    leave(QStringLiteral("backup.mdb.parcial-fedcba98-journal"), 10); // its copy's file already gone
    leave(QStringLiteral("backup.mdb.parcial-89abcdef"), 0);          // being written right now
    leave(QStringLiteral("outro.mdb.parcial-0123abcd"), 10);
    leave(QStringLiteral("backup.mdb.parcial-notes"), 10);

    const Run r = terralDb({QStringLiteral("copia"), QStringLiteral("backup.mdb")});
    QVERIFY2(r.exit == 0, qPrintable(r.all()));
    // Sorted by name so the list compares in a fixed order.
    const QStringList left = QDir(w.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    QCOMPARE(left, (QStringList{"TERRAL.mdb", "backup.mdb", "backup.mdb.parcial-89abcdef", "backup.mdb.parcial-notes",
                                "outro.mdb.parcial-0123abcd"}));
    // The new copy is itself sound.
    QCOMPARE(terralDb({QStringLiteral("verificar"), QStringLiteral("backup.mdb")}).exit, 0);
}

void TstTerralDb::copiaIntoAFolderNamesTheCopyByTheDay_data()
{
    QTest::addColumn<QString>("destination");
    // With or without a trailing slash, an existing folder is taken as the place for the copy.
    QTest::newRow("existing folder") << "copias";
    QTest::newRow("existing folder, slash") << "copias/";
}

void TstTerralDb::copiaIntoAFolderNamesTheCopyByTheDay()
{
    QFETCH(QString, destination);
    WorkFolder w;
    QVERIFY(QDir(w.path()).mkdir(QStringLiteral("copias")));
    // The expected copy is named TERRAL-<day>.mdb, with today's date written as yyyy-MM-dd.
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const Run r = terralDb({QStringLiteral("copia"), destination});
    QVERIFY2(r.exit == 0, qPrintable(r.all()));
    const QString copy = QStringLiteral("copias/TERRAL-%1.mdb").arg(day);
    // The folder must hold that one file and nothing else.
    QCOMPARE(QDir(w.file(QStringLiteral("copias"))).entryList(QDir::Files), QStringList{QFileInfo(copy).fileName()});
    QCOMPARE(dump(w.file(copy)), dump(w.file(database)));
    // A second copy the same day replaces nothing.
    const Run again = terralDb({QStringLiteral("copia"), destination});
    // The day's name is already taken, so the second copy is refused with exit 1, as for any
    // existing destination.
    QCOMPARE(again.exit, 1);
    QVERIFY2(again.err.contains(QStringLiteral("já existe")), qPrintable(again.all()));
}

// A season of two plantings, one with inputs in every situation and a harvest, and a target
// season that already holds the Milho planting of T02.
static const char *seasonFixture =
    "INSERT INTO TRL100 VALUES ('2023/24'), ('2024/25');"
    "INSERT INTO TRL140 VALUES ('2023/24','2023-09-15','T01','Soja','2024-02-29',100,50);"
    "INSERT INTO TRL140 VALUES ('2023/24','2023-10-01','T02','Milho','2024-03-10',300,20);"
    "INSERT INTO TRL140 VALUES ('2024/25','2024-10-01','T02','Milho','2025-03-10',280,21);"
    "INSERT INTO TRL150 (CODSFR, DATINI, CODTAL, DESCUL, CUSSEM, SITPLA, FORSEM) VALUES "
    "('2023/24','2023-09-15','T01','Soja',1200.5,'Plantado','Coop');"
    "INSERT INTO TRL160 (CODSFR, DATAPL, CODTAL, DESCUL, CUSFER, SITPLA) VALUES "
    "('2023/24','2023-09-10','T01','Soja',800,'Cancelado'), ('2023/24','2023-10-01','T02','Milho',950,'Recebido');"
    "INSERT INTO TRL200 (CODSFR, CODTAL, DESCUL, QTDSAC, PERSAC) VALUES ('2023/24','T01','Soja',80,52.5);";

// terral-db copiar-safra as a user runs it: what it says, its exit status, and what the file holds
// after it; a refusal or a usage error leaves the file byte for byte.
void TstTerralDb::copiarSafra_data()
{
    // Dates move by --anos years, one when the option is absent, whatever the target's name. In
    // the first row 2023/24 goes to 2025/26, yet 2023-09-15 becomes 2024-09-15, and the leap day
    // 2024-02-29 becomes 2025-02-28.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exit");
    QTest::addColumn<QStringList>("said");   // texts the output (or the errors) must hold
    QTest::addColumn<QStringList>("copied"); // the target's plantings afterwards, "plot|crop|start|harvest"
    QTest::addColumn<QStringList>("inputs"); // the target's inputs afterwards, "table plot crop date situation cost"
    // This is the target planting the fixture already holds. Failing rows carry it as their copied
    // value, but the test returns after the byte comparison and never reads it.
    const QStringList untouched{"T02|Milho|2024-10-01|2025-03-10"};
    // The cancelled fertiliser stays behind unless asked for, and the line says so.
    QTest::newRow("one plot, a year on")
        << QStringList{"copiar-safra", "2023/24", "2025/26", "--talhao", "T01"} << 0
        << QStringList{"1 lavoura(s) e 1 insumo(s) copiados para a safra \"2025/26\"",
                       "Ficaram de fora 1 insumo(s) \"Cancelado\" (1 de fertilizantes)."}
        << QStringList{"T01|Soja|2024-09-15|2025-02-28"}
        << QStringList{"TRL150 T01 Soja 2024-09-15 Planejado 1200.5"};
    // Here the cancelled fertiliser comes along too, set to "Planejado" like every copied input;
    // the seed's "Plantado" also becomes "Planejado". Its cost 800 reads back as "800.0" because
    // SQLite renders the REAL as text that way.
    QTest::newRow("with the cancelled ones")
        << QStringList{"copiar-safra", "2023/24", "2025/26", "--talhao", "T01", "--com-cancelados"} << 0
        << QStringList{"1 lavoura(s) e 2 insumo(s) copiados para a safra \"2025/26\"",
                       "Incluídos 1 insumo(s) \"Cancelado\" (1 de fertilizantes), como \"Planejado\"."}
        << QStringList{"T01|Soja|2024-09-15|2025-02-28"}
        << QStringList{"TRL150 T01 Soja 2024-09-15 Planejado 1200.5", "TRL160 T01 Soja 2024-09-10 Planejado 800.0"};
    // Blanks around the target are trimmed, and the season is written as "2025/26". Both plantings
    // and both inputs that are not cancelled are copied, while the TRL200 harvest is not.
    QTest::newRow("whole season, two years on, blanks around the target")
        << QStringList{"copiar-safra", "2023/24", " 2025/26 ", "--anos", "2"} << 0
        << QStringList{"2 lavoura(s) e 2 insumo(s) copiados para a safra \"2025/26\"", "Ficaram de fora 1 insumo(s)"}
        << QStringList{"T01|Soja|2025-09-15|2026-02-28", "T02|Milho|2025-10-01|2026-03-10"}
        << QStringList{"TRL150 T01 Soja 2025-09-15 Planejado 1200.5", "TRL160 T02 Milho 2025-10-01 Planejado 950.0"};
    // A refused target is quoted with its blanks, and the message quotes a season the farm has as
    // a model.
    QTest::newRow("a target unlike the seasons")
        << QStringList{"copiar-safra", "2023/24", " abc "} << 1
        << QStringList{"A safra de destino \" abc \" não é como as safras da fazenda",
                       "um ano ou dois anos separados por \"/\"", "\"2023/24\""}
        << untouched << QStringList{};
    // "2025" is a single year while the fixture's seasons join two, so it is refused as well.
    QTest::newRow("a year where the seasons have two")
        << QStringList{"copiar-safra", "2023/24", "2025"} << 1 << QStringList{"não é como as safras da fazenda"}
        << untouched << QStringList{};
    // --com-cancelados and --talhao given to another command are usage errors, exit 2.
    QTest::newRow("cancelled option on another command") << QStringList{"verificar", "--com-cancelados"} << 2
                                                         << QStringList{"vale só para o comando copiar-safra"}
                                                         << untouched << QStringList{};
    // The target 2024/25 already has T02 Milho, so the whole copy is refused. The clashing
    // plantings are listed and nothing is written.
    QTest::newRow("a planting already there")
        << QStringList{"copiar-safra", "2023/24", "2024/25"} << 1
        << QStringList{"A safra \"2024/25\" já tem estas lavouras", "  T02 / Milho", "Nada foi copiado."} << untouched
        << QStringList{};
    QTest::newRow("nothing matches the filters")
        << QStringList{"copiar-safra", "2023/24", "2024/25", "--cultura", "Trigo"} << 1
        << QStringList{"não tem lavouras que atendam aos filtros"} << untouched << QStringList{};
    QTest::newRow("into itself") << QStringList{"copiar-safra", "2023/24", "2023/24"} << 1
                                 << QStringList{"é a própria safra de origem"} << untouched << QStringList{};
    QTest::newRow("no target") << QStringList{"copiar-safra", "2023/24"} << 2
                               << QStringList{"Informe a safra de origem e a de destino"} << untouched << QStringList{};
    QTest::newRow("years not a number") << QStringList{"copiar-safra", "2023/24", "2025/26", "--anos", "um"} << 2
                                        << QStringList{"Número de anos inválido: \"um\""} << untouched << QStringList{};
    // --anos must be a number; 101 is refused, and these rows fix no other limit.
    QTest::newRow("too many years") << QStringList{"copiar-safra", "2023/24", "2025/26", "--anos", "101"} << 2
                                    << QStringList{"Número de anos inválido: \"101\""} << untouched << QStringList{};
    QTest::newRow("a third season") << QStringList{"copiar-safra", "2023/24", "2025/26", "2026/27"} << 2
                                    << QStringList{"Argumento inesperado: 2026/27."} << untouched << QStringList{};
    QTest::newRow("plot filter on another command") << QStringList{"verificar", "--talhao", "T01"} << 2
                                                    << QStringList{"vale só para o comando copiar-safra"} << untouched
                                                    << QStringList{};
}

void TstTerralDb::copiarSafra()
{
    QFETCH(QStringList, args);
    QFETCH(int, exit);
    QFETCH(QStringList, said);
    QFETCH(QStringList, copied);
    QFETCH(QStringList, inputs);
    WorkFolder w;
    w.exec(QLatin1String(seasonFixture));
    const QByteArray before = w.read(database);
    // args[2] is the target as typed, and once trimmed it is the season the copy should write.
    // Rows with fewer arguments all fail, so the empty value is never queried.
    const QString target = args.size() > 2 ? args[2].trimmed() : QString();

    const Run r = terralDb(args);

    QCOMPARE(r.exit, exit);
    for (const QString &text : said)
        QVERIFY2((exit == 0 ? r.out : r.err).contains(text), qPrintable(r.all()));
    // Every failing row must leave the database byte for byte as the fixture made it.
    if (exit != 0) {
        QCOMPARE(w.read(database), before);
        return;
    }
    Raw raw(w.file(database));
    QStringList plantings;
    // The pattern strips the type tags, so "3:T01|3:Soja|3:2024-09-15|3:2025-02-28" becomes
    // "T01|Soja|2024-09-15|2025-02-28".
    for (const QString &row : raw.rows(QStringLiteral("SELECT CODTAL, DESCUL, DATINI, DATCOL FROM TRL140 WHERE CODSFR = '%1' "
                                                      "ORDER BY CODTAL").arg(target)))
        plantings << QString(row).remove(QRegularExpression(QStringLiteral("\\d+:")));
    QCOMPARE(plantings, copied);
    QStringList planned;
    // Inputs of both tables for the target, sorted by plot and then by date (column 4). With tags
    // stripped and '|' turned into spaces, a seed row reads "TRL150 T01 Soja 2024-09-15 Planejado
    // 1200.5".
    for (const char *sql : {"SELECT 'TRL150', CODTAL, DESCUL, DATINI, SITPLA, CUSSEM FROM TRL150",
                            "SELECT 'TRL160', CODTAL, DESCUL, DATAPL, SITPLA, CUSFER FROM TRL160"})
        for (const QString &row :
             raw.rows(QLatin1String(sql) + QStringLiteral(" WHERE CODSFR = '%1' ORDER BY CODTAL, 4").arg(target)))
            planned << QString(row).remove(QRegularExpression(QStringLiteral("\\d+:"))).replace(QLatin1Char('|'), QLatin1Char(' '));
    QCOMPARE(planned, inputs);
    // The season is listed once, the harvest stays behind, the source season is as it was.
    QCOMPARE(raw.number(QStringLiteral("SELECT count(*) FROM TRL100 WHERE CODSFR = '%1'").arg(target)), 1);
    QCOMPARE(raw.number(QStringLiteral("SELECT count(*) FROM TRL200 WHERE CODSFR = '%1'").arg(target)), 0);
    QCOMPARE(raw.number(QStringLiteral("SELECT count(*) FROM TRL140 WHERE CODSFR = '2023/24'")), 2);
    QCOMPARE(raw.number(QStringLiteral("SELECT count(*) FROM TRL160 WHERE CODSFR = '2023/24' AND SITPLA = 'Cancelado'")), 1);
}

// terral-db desfazer-copia: a copy as it was written goes, in full; one changed since, or a
// season no copy made, stays byte for byte and the output names why.
void TstTerralDb::desfazerCopia_data()
{
    QTest::addColumn<QStringList>("copy");   // copiar-safra's arguments after the command
    QTest::addColumn<QString>("change");     // SQL run between the copy and its undoing
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("exit");
    QTest::addColumn<QString>("said");
    // With --anos 2 the copy holds both plantings and the two inputs that are not cancelled, and
    // undoing it removes all four.
    QTest::newRow("as copied") << QStringList{"2023/24", "2025/26", "--anos", "2"} << QString() << "2025/26" << 0
                               << "Cópia desfeita: 2 lavoura(s) e 2 insumo(s) copiados de \"2023/24\" foram apagados "
                                  "da safra \"2025/26\".";
    // --com-cancelados adds the cancelled fertiliser, making three inputs. The target is passed
    // with blanks and still found.
    QTest::newRow("with the cancelled ones, blanks around")
        << QStringList{"2023/24", "2025/26", "--com-cancelados"} << QString() << " 2025/26 " << 0
        << "2 lavoura(s) e 3 insumo(s)";
    // Row numbers are positions in the table. The fixture holds two TRL160 rows, so the copied
    // Milho fertiliser is row 3.
    QTest::newRow("a cost changed since")
        << QStringList{"2023/24", "2025/26"} << "UPDATE TRL160 SET CUSFER = 951 WHERE CODSFR = '2025/26'" << "2025/26" << 1
        << "a linha \"Fertilizantes T02 / Milho\" (TRL160, linha 3) não está como a cópia a gravou";
    // TRL170 is empty in the fixture, so the added input is its first row. An input the copy did
    // not write keeps the whole copy in place.
    QTest::newRow("an input added since")
        << QStringList{"2023/24", "2025/26"}
        << "INSERT INTO TRL170 (CODSFR, CODTAL, DESCUL, CUSFER) VALUES ('2025/26','T01','Soja',10)" << "2025/26" << 1
        << "a linha \"Defensivos T01 / Soja\" (TRL170, linha 1)";
    // A deleted copy is named by its source row, and T02 Milho is the second 2023/24 planting.
    QTest::newRow("a planting deleted since")
        << QStringList{"2023/24", "2025/26"} << "DELETE FROM TRL140 WHERE CODSFR = '2025/26' AND CODTAL = 'T02'"
        << "2025/26" << 1 << "a cópia da linha \"Lavoura T02 / Milho\" (TRL140, linha 2 da safra de origem) não está mais";
    // The fixture's own harvest is TRL200 row 1, so one posted after the copy is row 2.
    QTest::newRow("a harvest since")
        << QStringList{"2023/24", "2025/26"}
        << "INSERT INTO TRL200 (CODSFR, CODTAL, DESCUL, QTDSAC) VALUES ('2025/26','T01','Soja',3)" << "2025/26" << 1
        << "a linha \"Colheita T01 / Soja\" (TRL200, linha 2) foi lançada depois da cópia";
    // These rows make no copy. 2023/24 holds rows no copy wrote, 2030/31 holds none, and a null
    // target leaves the argument out.
    QTest::newRow("not a copy") << QStringList{} << QString() << "2023/24" << 1 << "não é uma cópia";
    QTest::newRow("no plantings") << QStringList{} << QString() << "2030/31" << 1 << "não tem lavouras";
    QTest::newRow("no season") << QStringList{} << QString() << QString() << 2 << "Informe a safra cuja cópia";
}

void TstTerralDb::desfazerCopia()
{
    QFETCH(QStringList, copy);
    QFETCH(QString, change);
    QFETCH(QString, target);
    QFETCH(int, exit);
    QFETCH(QString, said);
    WorkFolder w;
    w.exec(QLatin1String(seasonFixture));
    // Taken before the copy, to compare with what the undo leaves.
    const QMap<QString, QStringList> original = dump(w.file(database));
    if (!copy.isEmpty())
        QCOMPARE(terralDb(QStringList{"copiar-safra"} + copy).exit, 0);
    if (!change.isEmpty())
        w.exec(change);
    // These are the bytes after the copy and any change, and a refused undo must keep them.
    const QByteArray before = w.read(database);

    // A null target, as the last data row gives, runs the command with no season at all.
    const Run r = terralDb(target.isNull() ? QStringList{"desfazer-copia"} : QStringList{"desfazer-copia", target});

    QCOMPARE(r.exit, exit);
    QVERIFY2((exit == 0 ? r.out : r.err).contains(said), qPrintable(r.all()));
    if (exit != 0) {
        QCOMPARE(w.read(database), before);
        return;
    }
    // Everything as before the copy, but the season stays listed.
    QMap<QString, QStringList> now = dump(w.file(database));
    // The target season stays listed in TRL100, one row more than the fixture had, and every other
    // table must equal the fixture exactly.
    QCOMPARE(now[QStringLiteral("TRL100")].size(), original[QStringLiteral("TRL100")].size() + 1);
    now.remove(QStringLiteral("TRL100"));
    QMap<QString, QStringList> expected = original;
    expected.remove(QStringLiteral("TRL100"));
    QCOMPARE(now, expected);
}

QTEST_GUILESS_MAIN(TstTerralDb)
#include "tst_terraldb.moc"
