/*
 * Tests the import of CSV files into the store's tables. It covers the store::importtext number
 * and date parsers, the matching of a file's heading line to a table's columns, and the per-line
 * refusals and warnings passed to a LineSeen callback. It also covers the run modes: Check stores
 * nothing, AllOrNothing stores nothing once any line is refused, and ValidOnly stores the accepted
 * lines and writes the refused ones to a "-recusadas.csv" file beside the input. Each test makes a
 * WorkFolder, opens the database, writes the file and builds a TableImport on it before calling
 * matching, matchingProblem, setMatching or run. Stored rows are read back through raw SQLite.
 */
#include "fixture.h"
#include "core/error.h"
#include "core/outputdocument.h"
#include "pages/pagedescription.h"
#include "search/searchcontext.h"
#include "search/searchexport.h"
#include "search/searchrun.h"
#include "store/database.h"
#include "store/schema.h"
#include "store/store.h"
#include "store/tableimport.h"
#include <QFile>
#include <QTest>
#include <cmath>
#include <sqlite3.h>

using store::TableImport;
using testsupport::WorkFolder;

namespace {

// Every row of a table as SQLite holds it, each value as type:text, in stored order: read without
// the store, so the import is not checked by itself.
QStringList rawRows(const QString &file, const QString &table)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    // ORDER BY rowid gives insertion order, so the rows come back in the order the import stored
    // them.
    sqlite3_prepare_v2(db, QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table).toUtf8().constData(), -1, &st,
                       nullptr);
    QStringList rows;
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        QStringList values;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            // The index is sqlite3_column_type's code (1 integer to 5 null), so slot 0 goes
            // unused. A REAL 12.5 reads as "real:12.5", a REAL 3 as "real:3.0", and a NULL as
            // "null:" because its text pointer is null.
            static const char *types[] = {"", "int", "real", "text", "blob", "null"};
            values << QString::fromLatin1(types[sqlite3_column_type(st, i)]) + QLatin1Char(':')
                          + QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)));
        }
        // Fields are joined by '|', so expected rows in the tests look like
        // "text:T01|text:Sede|null:".
        rows << values.join(QLatin1Char('|'));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

// Writes the bytes unchanged, so each test fixes the file's encoding and line ends itself; any
// failure ends the whole test program.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Dereferences the lookup, so the name must exist in the schema.
const store::Table &table(const char *name) { return *store::schema::table(QLatin1String(name)); }

struct Verdicts {
    QMap<int, QStringList> refusals; // by line of the file
    QMap<int, QStringList> warnings;
    // The lambda captures this, so the Verdicts must outlive the run. A refused line that also
    // warns lands in both maps.
    TableImport::LineSeen take()
    {
        return [this](const store::ImportLine &l) {
            if (l.refused())
                refusals[l.line] = l.refusals;
            if (!l.warnings.isEmpty())
                warnings[l.line] = l.warnings;
        };
    }
};

} // namespace

class TstTableImport : public QObject
{
    Q_OBJECT
private slots:
    // init and cleanup wrap every test function, so each parse runs under the locale from
    // testsupport::ptBR() and the previous one comes back afterwards.
    void init() { m_locale = std::make_unique<testsupport::LocaleGuard>(testsupport::ptBR()); }
    void cleanup() { m_locale.reset(); }

    void numbers_data();
    void numbers();
    void dates_data();
    void dates();
    void headingsMatched_data();
    void headingsMatched();
    void everyNameThePagesAndTheExportShow();
    void requiredColumnSaidFirst();
    void verdicts();
    void allOrNothing();
    void validOnlySavesTheRefusedBesideTheFile();
    void formulaTextStoredAsTyped();
    void roundTrip_data();
    void roundTrip();
    void cancelledStoresNothing();
    void tableNamedByTitle();

private:
    std::unique_ptr<testsupport::LocaleGuard> m_locale;
};

void TstTableImport::numbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<double>("expected"); // NaN: refused
    // NaN marks rows that must be refused; numbers() tests it with isnan because NaN never
    // compares equal.
    const double no = std::nan("");
    QTest::newRow("grouped, decimal comma") << "1.234,56" << ";" << 1234.56;
    QTest::newRow("decimal comma") << "1234,56" << ";" << 1234.56;
    QTest::newRow("decimal point") << "1234.56" << ";" << 1234.56;
    QTest::newRow("negative, blanks around") << " -0,5 " << ";" << -0.5;
    // The field separator decides what a dot means. With ';', a dot before exactly three digits
    // groups, so "1.234" is 1234. With ',', the same text is 1.234.
    QTest::newRow("dot before three digits groups, by ;") << "1.234" << ";" << 1234.0;
    QTest::newRow("millions by ;") << "12.345.678" << ";" << 12345678.0;
    QTest::newRow("dot before three digits is the point, by ,") << "1.234" << "," << 1.234;
    QTest::newRow("English groups by ,") << "1,234.5" << "," << 1234.5;
    QTest::newRow("bare fraction") << ",5" << ";" << 0.5;
    QTest::newRow("exponent, as TERRAL exports it") << "1,5E-5" << ";" << 1.5e-5;
    QTest::newRow("two commas") << "1,2,3" << ";" << no;
    QTest::newRow("bad groups") << "1.23.4" << ";" << no;
    QTest::newRow("letters") << "12a" << ";" << no;
    QTest::newRow("currency sign") << "R$ 10" << ";" << no;
    QTest::newRow("comma then nothing, as the locale reads it") << "5," << ";" << 5.0;
}

void TstTableImport::numbers()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(double, expected);
    // The second argument is the file's field separator, the first character of the row's string.
    const auto n = store::importtext::number(text, separator.at(0));
    // A refused row must give an empty optional; the failure message prints the value that was
    // wrongly accepted.
    if (std::isnan(expected))
        QVERIFY2(!n, qPrintable(QString::number(n.value_or(0))));
    else
        QCOMPARE(n.value_or(std::nan("")), expected);
}

void TstTableImport::dates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected"); // empty: refused
    // Accepted dates come back as ISO text. A midnight time is dropped, while any other time is
    // kept with seconds, as in "14:30" giving "14:30:00".
    QTest::newRow("dd/mm/aaaa") << "05/03/2024" << "2024-03-05";
    QTest::newRow("d/m/aaaa") << "5/3/2024" << "2024-03-05";
    QTest::newRow("aaaa-mm-dd") << "2024-03-05" << "2024-03-05";
    QTest::newRow("with midnight") << "05/03/2024 00:00:00" << "2024-03-05";
    QTest::newRow("with a time") << "05/03/2024 14:30" << "2024-03-05 14:30:00";
    QTest::newRow("no 31 of February") << "31/02/2024" << "";
    QTest::newRow("two-digit year") << "05/03/24" << "";
    QTest::newRow("words") << "ontem" << "";
}

void TstTableImport::dates()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // value_or(QString()) turns a refusal into the empty string that the rows use for it.
    QCOMPARE(store::importtext::date(text).value_or(QString()), expected);
}

void TstTableImport::headingsMatched_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QByteArray>("headings");
    QTest::addColumn<QStringList>("columns"); // "-": left out
    // The heading "Foto do drone" names no column of TRL080 and comes back as "-".
    QTest::newRow("labels, any case, accents and blanks")
        << "TRL080" << QByteArray("  codigo do talhao ;AREA;localização;Foto do drone;latitude\n")
        << QStringList{"CODTAL", "ARETAL", "LOCTAL", "-", "LATTAL"};
    QTest::newRow("column names") << "TRL140" << QByteArray("codsfr;CODTAL;descul;DATINI;ESTSAC\n")
                                  << QStringList{"CODSFR", "CODTAL", "DESCUL", "DATINI", "ESTSAC"};
    // The second "Talhão" heading finds its column already taken and is left out.
    QTest::newRow("grid titles, a heading twice") << "TRL200" << QByteArray("Safra;Talhão;Cultura;Qtd. Sacas;Talhão\n")
                                                  << QStringList{"CODSFR", "CODTAL", "DESCUL", "QTDSAC", "-"};
}

void TstTableImport::headingsMatched()
{
    QFETCH(QString, table);
    QFETCH(QByteArray, headings);
    QFETCH(QStringList, columns);
    WorkFolder w;
    auto db = store::Database::open();
    writeFile(w.file("p.csv"), headings);
    const store::Table &t = *store::schema::table(table);
    // Building the import reads the heading line. matching() has one entry per file column: an
    // index into t.columns, or a negative value when the column is left out.
    TableImport import(*db, t, w.file("p.csv"));
    QStringList found;
    for (const int c : import.matching())
        found << (c < 0 ? QStringLiteral("-") : QLatin1String(t.columns[size_t(c)].name));
    QCOMPARE(found, columns);
}

void TstTableImport::everyNameThePagesAndTheExportShow()
{
    WorkFolder w;
    auto db = store::Database::open();
    // The spreadsheet export's heading line of each context matches its table's columns in order.
    for (const terral::SearchContext &c : terral::searchContexts()) {
        // Headings are joined by ';' and encoded to Windows-1252, the way the spreadsheet export
        // writes them.
        writeFile(w.file("e.csv"), terral::document::toWindows1252(c.csvHeadings.join(QLatin1Char(';'))));
        TableImport import(*db, *store::schema::table(c.table), w.file("e.csv"));
        QList<int> inOrder;
        for (int i = 0; i < c.csvHeadings.size(); ++i)
            inOrder << i;
        // The context's keyword names the failure.
        QVERIFY2(import.matching() == inOrder, qPrintable(c.keyword));
    }
    // Every label and grid title of a page whose table takes spreadsheets heads its column.
    const QStringList tables = store::importnames::tables();
    for (const terral::PageDescription &p : terral::pageDescriptions()) {
        for (const terral::FieldDescription &f : p.fields)
            if (tables.contains(p.table) && !f.label.isEmpty())
                QVERIFY2(store::importnames::columnNames(p.table, f.column).contains(f.label), qPrintable(f.label));
        for (const terral::GridDescription &g : p.grids)
            if (tables.contains(g.table))
                for (const terral::GridColumn &c : g.columns)
                    QVERIFY2(store::importnames::columnNames(g.table, c.column).contains(c.title), qPrintable(c.title));
    }
}

// A missing required column must stop the import before any line is parsed.
void TstTableImport::requiredColumnSaidFirst()
{
    WorkFolder w;
    auto db = store::Database::open();
    // Line 3 would be refused too; the missing column is said first, and nothing is read.
    writeFile(w.file("p.csv"), "Safra;Cultura;Data Inicio\n2024/2025;Soja;01/10/2024\nx;y;nunca\n");
    TableImport import(*db, table("TRL140"), w.file("p.csv"));
    const QString expected = QStringLiteral("Falta no arquivo a coluna obrigatória Código do Talhão. Indique qual "
                                            "coluna do arquivo a preenche. Nada foi importado.");
    // The problem is known right after construction, before any run.
    QCOMPARE(import.matchingProblem(), expected);
    Verdicts seen;
    // Even Check mode throws terral::Error with the same text; returning normally fails the test.
    try {
        import.run(TableImport::Mode::Check, seen.take());
        QFAIL("ran");
    } catch (const terral::Error &e) {
        QCOMPARE(e.message(), expected);
    }
    // No line was read, so the callback was never called.
    QVERIFY(seen.refusals.isEmpty());
    // The person's own matching is what is held against the required columns.
    import.setMatching({0, 2 /* the plot from the crop's column */, 1});
    QCOMPARE(import.matchingProblem(), QStringLiteral("Falta no arquivo a coluna obrigatória Cultura. Indique qual "
                                                      "coluna do arquivo a preenche. Nada foi importado."));
}

void TstTableImport::verdicts()
{
    WorkFolder w;
    w.exec(QStringLiteral("INSERT INTO TRL080 (CODTAL) VALUES ('T01');"
                          "INSERT INTO TRL090 VALUES ('Soja');"
                          "INSERT INTO TRL100 VALUES ('2024/2025');"
                          "INSERT INTO TRL140 VALUES ('2024/2025', '2024-10-01', 'T01', 'Soja', NULL, 50, 120);"));
    auto db = store::Database::open();
    writeFile(w.file("p.csv"),
              "Safra;Código do Talhão;Data Inicio;Cultura;Estimativa de Sacas Colhidas;Preço Estimado por Saca\n"
              "2024/2025;T01;02/10/2024;Soja;1.234,5;130\n"                          // 2 fine
              "2024/2025;T01;03/10/2024;Soja;muitas;130\n"                           // 3
              "2024/2025;T01;32/10/2024;Soja;1;1\n"                                  // 4
              "2024/2025;T01234567890123456789X;03/10/2024;Soja;1;1\n"               // 5
              "2024/2025;;03/10/2024;Soja;1;1\n"                                     // 6
              "2024/2025;T01;01/10/2024;Soja;1;1\n"                                  // 7 stored already
              "2024/2025;T01;02/10/2024;Soja;9;9\n"                                  // 8 repeats line 2
              "2024/2025;T99;02/10/2024;Milho;1;1\n"                                 // 9 unknown plot and crop
              "2024/2025;T01;05/10/2024;Soja;1;1;extra\n");                          // 10
    TableImport import(*db, table("TRL140"), w.file("p.csv"));
    // The separator and encoding are detected from the file itself.
    QCOMPARE(import.formatText(), QStringLiteral("Separador: ponto e vírgula (;). Codificação: UTF-8."));
    Verdicts seen;
    const store::ImportSummary s = import.run(TableImport::Mode::Check, seen.take());
    const QMap<int, QStringList> refusals{
        {3, {"Estimativa de Sacas Colhidas: \"muitas\" não é um número"}},
        {4, {"Data Inicio: \"32/10/2024\" não é uma data (use dd/mm/aaaa)"}},
        {5, {"Código do Talhão: o texto tem 22 caracteres; cabem 20"}},
        {6, {"Código do Talhão: campo obrigatório vazio"}},
        {7, {"já existe um registro 2024/2025 / 01/10/2024 / T01 / Soja"}},
        {8, {"o registro 2024/2025 / 02/10/2024 / T01 / Soja já está na linha 2 do arquivo"}},
        {10, {"a linha tem 7 campos e o cabeçalho 6 (um \";\" dentro de um valor sem aspas?)"}},
    };
    QCOMPARE(seen.refusals, refusals);
    const QMap<int, QStringList> warnings{
        {9,
         {"aviso: Código do Talhão \"T99\" não está na lista de talhões",
          "aviso: Cultura \"Milho\" não está na lista de culturas"}},
    };
    QCOMPARE(seen.warnings, warnings);
    QCOMPARE(s.lines, 9);
    QCOMPARE(s.refused, 7);
    QCOMPARE(s.warned, 1);
    QCOMPARE(s.stored, 0);
    // The store's connection is closed before the file is read raw.
    db.reset();
    QCOMPARE(rawRows(w.file("TERRAL.mdb"), "TRL140").size(), 1); // a check stores nothing
}

void TstTableImport::allOrNothing()
{
    WorkFolder w;
    auto db = store::Database::open();
    // "Soja" appears twice, so the third data line is refused.
    writeFile(w.file("c.csv"), "Cultura\nSoja\nMilho\nSoja\n");
    TableImport import(*db, table("TRL090"), w.file("c.csv"));
    store::ImportSummary s = import.run(TableImport::Mode::AllOrNothing);
    QCOMPARE(s.refused, 1);
    QCOMPARE(s.stored, 0);
    QVERIFY(rawRows(w.file("TERRAL.mdb"), "TRL090").isEmpty());
    // Unlike ValidOnly, AllOrNothing writes no refused-lines file.
    QVERIFY(!QFile::exists(w.file("c-recusadas.csv")));

    writeFile(w.file("c.csv"), "Cultura\nSoja\nMilho\n");
    // The rewritten file needs a new TableImport; the same database connection is reused.
    TableImport again(*db, table("TRL090"), w.file("c.csv"));
    s = again.run(TableImport::Mode::AllOrNothing);
    QCOMPARE(s.stored, 2);
    // Rows are stored in file order.
    QCOMPARE(rawRows(w.file("TERRAL.mdb"), "TRL090"), (QStringList{"text:Soja", "text:Milho"}));
}

void TstTableImport::validOnlySavesTheRefusedBesideTheFile()
{
    WorkFolder w;
    auto db = store::Database::open();
    // Windows-1252, as Excel saves it in Brazil: the refused lines come back the same way.
    writeFile(w.file("talhoes.csv"), "C\xF3" "digo do Talh\xE3o;\xC1rea;Localiza\xE7\xE3o\r\n"
                                     "T01;12,5;Sede\r\n"
                                     "T02;doze;\"Baixada; perto do a\xE7ude\"\r\n"
                                     "T03;3;=HYPERLINK(\"x\")\r\n"
                                     "T01;1;Repetido\r\n");
    TableImport import(*db, table("TRL080"), w.file("talhoes.csv"));
    const store::ImportSummary s = import.run(TableImport::Mode::ValidOnly);
    QCOMPARE(s.stored, 2);
    QCOMPARE(s.refused, 2);
    QCOMPARE(s.refusedFile, w.file("talhoes-recusadas.csv"));
    // "12,5" is stored as the real 12.5. The formula text in LOCTAL is kept exactly as typed.
    QCOMPARE(rawRows(w.file("TERRAL.mdb"), "TRL080"),
             (QStringList{"text:T01|text:Sede|null:|null:|real:12.5|null:",
                          "text:T03|text:=HYPERLINK(\"x\")|null:|null:|real:3.0|null:"}));
    // The refused-lines file keeps the original headings plus a "Motivo" column and the CRLF line
    // ends. Values holding ';' or quotes are quoted, with inner quotes doubled, and the file is
    // encoded back to Windows-1252.
    const QByteArray expected = terral::document::toWindows1252(QStringLiteral(
        "Código do Talhão;Área;Localização;Motivo\r\n"
        "T02;doze;\"Baixada; perto do açude\";\"Área: \"\"doze\"\" não é um número\"\r\n"
        "T01;1;Repetido;o registro T01 já está na linha 2 do arquivo\r\n"));
    QCOMPARE(w.read("talhoes-recusadas.csv"), expected);
}

void TstTableImport::formulaTextStoredAsTyped()
{
    WorkFolder w;
    auto db = store::Database::open();
    writeFile(w.file("t.csv"), "CODTAL;LOCTAL;LATTAL\n"
                               "T01;=HYPERLINK(\"http://x\",\"clique\");+cmd\n"
                               // What TERRAL's own export writes for such a value: the apostrophe goes.
                               "T02;'=1+1;'-x\n");
    TableImport import(*db, table("TRL080"), w.file("t.csv"));
    // Text starting with '=' or '+' is stored as typed. A leading apostrophe is dropped, so
    // "'=1+1" is stored as "=1+1".
    QCOMPARE(import.run(TableImport::Mode::AllOrNothing).stored, 2);
    QCOMPARE(rawRows(w.file("TERRAL.mdb"), "TRL080"),
             (QStringList{"text:T01|text:=HYPERLINK(\"http://x\",\"clique\")|text:+cmd|null:|null:|null:",
                          "text:T02|text:=1+1|text:-x|null:|null:|null:"}));
    // The import's connection is closed before the Store opens the same file for the export.
    db.reset();
    // Exported again, still guarded.
    auto s = store::Store::open();
    // setUp must run before writeCsv, which exports that context's search.
    terral::SearchRun(*s).setUp(*terral::findSearchContext(QStringLiteral("TTalhoes")));
    terral::SearchExport(*s).writeCsv(*terral::findSearchContext(QStringLiteral("TTalhoes")));
    const QByteArray csv = w.read("REL_EXCEL.CSV");
    // On export, values starting with '=', '+' or '-' get an apostrophe again, and those with
    // quotes are also quoted with the quotes doubled.
    QVERIFY2(csv.contains("T01;\"'=HYPERLINK(\"\"http://x\"\",\"\"clique\"\")\";'+cmd;"), csv.constData());
    QVERIFY2(csv.contains("T02;'=1+1;'-x;"), csv.constData());
}

void TstTableImport::roundTrip_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("rows"); // SQL that fills the farm
    // The values test the export's quoting and encoding: a ';' and quotes inside text, a CRLF
    // inside a value, a leading '=', characters outside ASCII, NULLs, small, large and negative
    // numbers, and a Windows path.
    QTest::newRow("plots") << "TTalhoes"
                           << "INSERT INTO TRL080 VALUES ('T01', 'Sede; \"velha\"', '-23,5', '-51,2', 12.5, 'C:\\f\\t.jpg');"
                              "INSERT INTO TRL080 VALUES ('T02', 'Linha 1\r\nLinha 2', '=1+1', NULL, 0.001, NULL);"
                              "INSERT INTO TRL080 VALUES ('T03', 'Açude Ñandu €', NULL, NULL, 1234567.25, NULL);";
    QTest::newRow("plantings") << "TLavoura"
                               << "INSERT INTO TRL140 VALUES ('2024/2025', '2024-10-01', 'T01', 'Soja', '2025-02-15', 55.5, 120.75);"
                                  "INSERT INTO TRL140 VALUES ('2024/2025', NULL, 'T02', 'Milho', NULL, NULL, -3);";
    QTest::newRow("pesticides") << "TDefensivo"
                                << "INSERT INTO TRL170 VALUES ('2024/2025', '2024-11-20', 'T01', 'Soja', 'Fungicida', "
                                   "'Produto X', 40, 2, 0.5, 15, 1234.5, 'Planejado', 'Ana', 'Coop');";
    QTest::newRow("harvests") << "TResultado"
                              << "INSERT INTO TRL200 VALUES ('2024/2025', '2025-03-01', 'T01', 'Soja', '2025-02-20', 3000, "
                                 "118.4, 'Trading S/A', 2.5);";
}

void TstTableImport::roundTrip()
{
    QFETCH(QString, context);
    QFETCH(QString, rows);
    const terral::SearchContext &c = *terral::findSearchContext(context);
    QByteArray exported;
    QStringList original;
    {
        WorkFolder w;
        w.exec(rows);
        auto s = store::Store::open();
        terral::SearchRun(*s).setUp(c);
        terral::SearchExport(*s).writeCsv(c);
        exported = w.read("REL_EXCEL.CSV");
        original = rawRows(w.file("TERRAL.mdb"), c.table);
    }
    WorkFolder empty;
    writeFile(empty.file("REL_EXCEL.CSV"), exported);
    {
        auto db = store::Database::open();
        TableImport import(*db, *store::schema::table(c.table), empty.file("REL_EXCEL.CSV"));
        Verdicts seen;
        const store::ImportSummary s = import.run(TableImport::Mode::AllOrNothing, seen.take());
        // Comparing against an empty map prints any refusal in full.
        QCOMPARE(seen.refusals, (QMap<int, QStringList>()));
        QCOMPARE(s.stored, int(original.size()));
    }
    // The export orders by the first column; so does the comparison.
    QStringList back = rawRows(empty.file("TERRAL.mdb"), c.table);
    original.sort();
    back.sort();
    // Each stored value must match in both type and text, so a number that came back as text would
    // fail.
    QCOMPARE(back, original);
}

void TstTableImport::cancelledStoresNothing()
{
    WorkFolder w;
    auto db = store::Database::open();
    // There are 5000 distinct crops, enough that the progress callback is called several times.
    QByteArray bytes("Cultura\n");
    for (int i = 0; i < 5000; ++i)
        bytes += "Cultura " + QByteArray::number(i) + "\n";
    bytes += "Cultura 1\n"; // refused, so that a refused lines' file would be started
    writeFile(w.file("c.csv"), bytes);
    TableImport import(*db, table("TRL090"), w.file("c.csv"));
    int calls = 0;
    const store::ImportSummary s =
        import.run(TableImport::Mode::ValidOnly, {}, [&](qint64 done, qint64 total) {
            // QVERIFY returns from its enclosing function on failure, so it sits in a void lambda;
            // the callback itself must return bool.
            [&] { QVERIFY(done <= total); }();
            return ++calls < 3;
        });
    // Cancelling a ValidOnly run stores nothing, not even the lines already accepted, and leaves
    // no refused-lines file.
    QVERIFY(s.cancelled);
    QCOMPARE(s.stored, 0);
    QVERIFY(rawRows(w.file("TERRAL.mdb"), "TRL090").isEmpty());
    QVERIFY(!QFile::exists(w.file("c-recusadas.csv")));
}

void TstTableImport::tableNamedByTitle()
{
    // A table is found by its code in any case, or by its title with case and accents ignored.
    QCOMPARE(store::importnames::tableNamed(QStringLiteral("trl080"))->name, "TRL080");
    QCOMPARE(store::importnames::tableNamed(QStringLiteral("cadastro de talhoes"))->name, "TRL080");
    QCOMPARE(store::importnames::tableNamed(QStringLiteral("Culturas"))->name, "TRL090");
    QCOMPARE(store::importnames::tableNamed(QStringLiteral("Planejamento de Óleo Diesel"))->name, "TRL180");
    // Names that match no importable table give a null result.
    QVERIFY(!store::importnames::tableNamed(QStringLiteral("EMP001")));
    QVERIFY(!store::importnames::tableNamed(QStringLiteral("Propriedade")));
}

QTEST_MAIN(TstTableImport)
#include "tst_tableimport.moc"
