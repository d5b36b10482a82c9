/*
 * Tests the export of a search result to a semicolon-separated spreadsheet file and to an HTML
 * report, both written in Windows-1252 with CRLF line ends under the locale guard built from
 * ptBR(), which the decimal commas and day-first dates in the expected output rely on. Each test
 * gets a fresh work folder and database, seeds tables with SQL, runs the context's search through
 * SearchRun, then exports. SearchExport writes synchronously on the window's store, while
 * ResultExport writes on a worker thread from a database location and must then be finished on the
 * window's store, which either puts the file in place or answers Again. The checks cover exact
 * file bytes, where the result and history cursors are left, and refusal when another connection
 * deleted or reordered shown rows.
 */
#include "fixture.h"
#include "core/messages.h"
#include "core/outputdocument.h"
#include "search/searchcontext.h"
#include "search/searchexport.h"
#include "search/searchrun.h"
#include "store/store.h"
#include "core/error.h"
#include <QDir>
#include <QFile>
#include <QThread>
#include <atomic>
#include <QTest>

using namespace terral;
using testsupport::LocaleGuard;
using testsupport::WorkFolder;

class TstSearchExport : public QObject
{
    Q_OBJECT
private slots:
    // A new guard is made before every test function and dropped after it, so each test starts
    // from the same locale setting.
    void init() { m_locale = std::make_unique<LocaleGuard>(testsupport::ptBR()); }
    void cleanup() { m_locale.reset(); }

    void emptyResult_data();
    void emptyResult();
    void webTitleAndHeadings_data();
    void webTitleAndHeadings();
    void plotsWithSeparatorsAndMarkup();
    void history();
    void unwritableFile();
    void changedRows_data();
    void changedRows();
    void writtenOnAWorkerWhileTheWindowPages_data();
    void writtenOnAWorkerWhileTheWindowPages();
    void changeBeforeTheWorkerLooks_data();
    void changeBeforeTheWorkerLooks();

private:
    // Owned by the fixture only between init and cleanup; null outside a test function.
    std::unique_ptr<LocaleGuard> m_locale;
};

// The keyword must name an existing context, since the lookup's result is dereferenced without a
// check.
static const SearchContext &ctx(const char *keyword) { return *findSearchContext(QLatin1String(keyword)); }

// Builds the exact bytes a written file should hold from lines written in Unicode, so expectations
// can use accented letters directly.
static QByteArray fileBytes(const QStringList &lines)
{
    // Every line, the last included, ends in CRLF: {"A","B"} gives "A\r\nB\r\n", and a trailing
    // empty element such as {"x",""} gives "x\r\n\r\n".
    return document::toWindows1252(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// Expected files for a context whose tables are empty: the spreadsheet holds only its heading row,
// the web report the title block, the heading row and the closing tags.
void TstSearchExport::emptyResult_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<bool>("web");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("plantings, spreadsheet")
        << "TLavoura" << false
        << QStringList{"SAFRA;DATA_INICIO;TALHAO;CULTURA;DATA_COLHEITA;ESP_SACAS;ESP_PRECO"};
    QTest::newRow("history, spreadsheet") << "THistorico" << false
                                          << QStringList{"CODTAL;DATHIS;OCORRENCIA;HISTORICO"};
    // The heading names are literals the users' spreadsheets rely on, misspellings included.
    QTest::newRow("plots, spreadsheet") << "TTalhoes" << false
                                        << QStringList{"CODTAL;LOCTAL;LATITIDE;LONGITUDE;AREA;LINK_IMAGE"};
    QTest::newRow("seeds, spreadsheet")
        << "TSemente" << false
        << QStringList{"SAFRA;DATA_INICIO;TALHAO;CULTURA;TIPO_SEMENTE;AREA_UTILIZADA;POPULAÇÃO;PESO;"
                       "PER_GERMINAÇÃO;CUSTO;SITUAÇÃO;AGRONOMO;FORNECEDOR"};
    QTest::newRow("fertilisers, spreadsheet")
        << "TFertilizante" << false
        << QStringList{"SAFRA;DATA_INICIO;TALHAO;CULTURA;FERTILIZANTE;AREA_UTILIZADA;NR_APLICAÇÕES;DOSAGEM;CUSTO;"
                       "SITUAÇÃO;AGRONOMO;FORNECEDOR"};
    QTest::newRow("pesticides, spreadsheet")
        << "TDefensivo" << false
        << QStringList{"SAFRA;DATA_INICIO;TALHAO;CULTURA;TRATAMENTO;DEFENSIVO;AREA_UTILIZADA;NR_APLICAÇÕES;DOSAGEM;"
                       "NR_DIAS;CUSTO;SITUAÇÃO;AGRONOMO;FORNECEDOR"};
    QTest::newRow("diesel, spreadsheet")
        << "TOleo" << false
        << QStringList{"SAFRA;DATA_INICIO;TALHAO;CULTURA;OPERAÇÃO;AREA_UTILIZADA;CONSUMO;EQUIPAMENTO;CUSTO;SITUAÇÃO;"
                       "FORNECEDOR"};
    QTest::newRow("harvest results, spreadsheet")
        << "TResultado" << false
        << QStringList{"SAFRA;DATA_INICIO;TALHAO;CULTURA;DATA_COLHEITA;QTD_SACAS;PREÇO_SACAS;COMPRADOR;PER_PERDA"};
    // The final empty element makes the HTML file end in a blank line, that is two CRLFs in a row.
    QTest::newRow("history, web") << "THistorico" << true
                                  << QStringList{"<BR>",
                                                 "<Font Size = 5>",
                                                 "<B><U>",
                                                 "RELATÓRIO DE HISTORICO DE TALHOES",
                                                 "</B></U>",
                                                 "</Font>",
                                                 "<BR>",
                                                 "<BR>",
                                                 "<table border=0 cellspacing=0 cellpadding=0 >",
                                                 "<Font Size = 2>",
                                                 " <tr>",
                                                 "   <td valign=top >",
                                                 "   <B><U>TALHÃO</U></B>",
                                                 "&nbsp;",
                                                 "   </td>",
                                                 "   <td valign=top >",
                                                 "   <B><U>DATA</U></B>",
                                                 "&nbsp;",
                                                 "   </td>",
                                                 "   <td valign=top >",
                                                 "   <B><U>OBSERVAÇÃO</U></B>",
                                                 "&nbsp;",
                                                 "   </td>",
                                                 "</tr> ",
                                                 "</Font>",
                                                 "</table>",
                                                 ""};
}

// The store opens on the work folder's fresh database, so setUp yields an empty result and only
// headings are exported.
void TstSearchExport::emptyResult()
{
    QFETCH(QString, context);
    QFETCH(bool, web);
    QFETCH(QStringList, lines);
    WorkFolder w;
    auto s = store::Store::open();
    SearchRun(*s).setUp(*findSearchContext(context));
    SearchExport out(*s);
    if (web)
        out.writeHtml(*findSearchContext(context));
    else
        out.writeCsv(*findSearchContext(context));
    // The file name comes from the same document constants the export uses, so the test follows
    // any rename.
    const QByteArray bytes = w.read(QString::fromLatin1(web ? document::html : document::csv));
    QCOMPARE(bytes, fileBytes(lines));
    // Only the web report carries the accented heading, and the byte check proves it was not
    // written as UTF-8.
    if (web)
        QVERIFY(bytes.contains("TALH\xC3O")); // one Windows-1252 byte
}

// HTML titles and heading labels per context; they differ from the spreadsheet column names in
// emptyResult_data.
void TstSearchExport::webTitleAndHeadings_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("headings");
    QTest::newRow("plantings") << "TLavoura" << "RELATÓRIO DE LAVOURAS"
                               << QStringList{"SAFRA", "INICIO", "TALHÃO", "CULTURA", "DAT.COLHEITA", "EST.SACAS",
                                              "PREÇO SACA"};
    QTest::newRow("seeds") << "TSemente" << "RELATÓRIO DE PLANEJAMENTO DE SEMENTES"
                           << QStringList{"SAFRA", "INICIO", "TALHÃO", "CULTURA", "TIP.SEM.", "AREA", "POPULAÇÃO",
                                          "PESO", "% GER.", "CUSTO", "SITUAÇÃO", "AGRONOMO", "FORNECEDOR"};
    QTest::newRow("fertilisers") << "TFertilizante" << "RELATÓRIO DE PLANEJAMENTO DE FERTILIZANTES"
                                 << QStringList{"SAFRA", "INICIO", "TALHÃO", "CULTURA", "FERTILIZANTE", "AREA",
                                                "NR APLIC.", "DOSAGEM", "CUSTO", "SITUAÇÃO", "AGRONOMO", "FORNECEDOR"};
    QTest::newRow("pesticides") << "TDefensivo" << "RELATÓRIO DE PLANEJAMENTO DE DEFENSIVOS"
                                << QStringList{"SAFRA",   "INICIO",  "TALHÃO", "CULTURA",  "TRATAMENTO",
                                               "DEFENSIVO", "AREA",  "NR APLIC.", "DOSAGEM", "NR DIAS",
                                               "CUSTO",   "SITUAÇÃO", "AGRONOMO", "FORNECEDOR"};
    QTest::newRow("diesel") << "TOleo" << "RELATÓRIO DE PLANEJAMENTO DE OLEO DIESEL E OUTRAS DESPESAS"
                            << QStringList{"SAFRA", "INICIO", "TALHÃO", "CULTURA", "OPERAÇÃO", "AREA", "CONSUMO",
                                           "EQUIPAMENTO", "CUSTO", "SITUAÇÃO", "FORNECEDOR"};
    QTest::newRow("harvest results") << "TResultado" << "RELATÓRIO RESUMO DO RESULTADO DA LAVOURA"
                                     << QStringList{"SAFRA", "INICIO", "TALHÃO", "CULTURA", "COLHEITA", "QTD. SACAS",
                                                    "PREÇO SACAS", "COMPRADOR", "% PERDA"};
}

// composeHtml fills a LineBuffer instead of a file, so individual lines can be checked.
void TstSearchExport::webTitleAndHeadings()
{
    QFETCH(QString, context);
    QFETCH(QString, title);
    QFETCH(QStringList, headings);
    WorkFolder w;
    auto s = store::Store::open();
    SearchRun(*s).setUp(ctx(qPrintable(context)));
    LineBuffer buffer;
    SearchExport(*s).composeHtml(ctx(qPrintable(context)), buffer);
    // Index 3 is the title, after "<BR>", "<Font Size = 5>" and "<B><U>".
    QCOMPARE(buffer.lines().at(3), title);
    QStringList shown;
    // Heading lines look like "   <B><U>SAFRA</U></B>": mid(9) drops the three spaces and
    // "<B><U>", chopped(8) drops "</U></B>", leaving "SAFRA".
    for (const QString &line : buffer.lines())
        if (line.startsWith(QLatin1String("   <B><U>")))
            shown << line.mid(9).chopped(8);
    QCOMPARE(shown, headings);
}

// Two plots exercise value conversion: a semicolon inside a field, a decimal area, markup and an
// ampersand, a text starting with "=", and NULL columns.
void TstSearchExport::plotsWithSeparatorsAndMarkup()
{
    WorkFolder w;
    // Area 12.5 is stored as a number and must come out as "12,5" under the locale; the
    // coordinates are text and pass unchanged.
    w.exec(QStringLiteral(
        "INSERT INTO TRL080 VALUES ('T01', 'Sede; perto do rio', '-23,5', '-51,2', 12.5, 'C:\\fotos\\t01.jpg');"
        "INSERT INTO TRL080 VALUES ('T02', '<b>Baixada</b> & açude', '=1+1', NULL, NULL, NULL);"));
    auto s = store::Store::open();
    SearchRun(*s).setUp(ctx("TTalhoes"));
    SearchExport out(*s);

    out.writeCsv(ctx("TTalhoes"));
    // In the CSV the field with a semicolon is quoted, "=1+1" gets a leading apostrophe, markup is
    // left raw and NULLs become empty fields.
    QCOMPARE(w.read(QStringLiteral("REL_EXCEL.CSV")),
             fileBytes({"CODTAL;LOCTAL;LATITIDE;LONGITUDE;AREA;LINK_IMAGE",
                       "T01;\"Sede; perto do rio\";-23,5;-51,2;12,5;C:\\fotos\\t01.jpg",
                       "T02;<b>Baixada</b> & açude;'=1+1;;;"}));
    // Writing walks the result, so the query stands on its last row, index 1 of two.
    QCOMPARE(s->searchQuery().currentRow(), 1);

    // The same SearchExport object writes the HTML after the CSV, from the result the CSV walk
    // moved.
    out.writeHtml(ctx("TTalhoes"));
    const QStringList head{"<BR>", "<Font Size = 5>", "<B><U>", "RELATÓRIO DE TALHÕES", "</B></U>", "</Font>", "<BR>",
                           "<BR>", "<table border=0 cellspacing=0 cellpadding=0 >", "<Font Size = 2>", " <tr>"};
    QStringList expected = head;
    for (const char *h : {"TALHÃO", "LOCALIZAÇÃO", "LATITUDE", "LONGITUDE", "AREA", "LINK FOTO"})
        expected << "   <td valign=top >" << QStringLiteral("   <B><U>%1</U></B>").arg(QString::fromUtf8(h))
                 << "&nbsp;" << "   </td>";
    // In the data rows the first two columns carry two "&nbsp;" lines and the others one; in HTML
    // markup and ampersands are escaped while "=1+1" stays as is.
    expected << "</tr> "
             << " <tr>"
             << "   <td valign=top >" << "T01" << "&nbsp;" << "&nbsp;" << "   </td>"
             << "   <td valign=top >" << "Sede; perto do rio" << "&nbsp;" << "&nbsp;" << "   </td>"
             << "   <td valign=top >" << "-23,5" << "&nbsp;" << "   </td>"
             << "   <td valign=top >" << "-51,2" << "&nbsp;" << "   </td>"
             << "   <td valign=top >" << "12,5" << "&nbsp;" << "   </td>"
             << "   <td valign=top >" << "C:\\fotos\\t01.jpg" << "&nbsp;" << "   </td>"
             << "</tr> "
             << " <tr>"
             << "   <td valign=top >" << "T02" << "&nbsp;" << "&nbsp;" << "   </td>"
             << "   <td valign=top >" << "&lt;b&gt;Baixada&lt;/b&gt; &amp; açude" << "&nbsp;" << "&nbsp;" << "   </td>"
             << "   <td valign=top >" << "=1+1" << "&nbsp;" << "   </td>"
             << "   <td valign=top >" << "" << "&nbsp;" << "   </td>"
             << "   <td valign=top >" << "" << "&nbsp;" << "   </td>"
             << "   <td valign=top >" << "" << "&nbsp;" << "   </td>"
             << "</tr> "
             << "</Font>" << "</table>" << "";
    QCOMPARE(w.read(QStringLiteral("REL_HTML.HTML")), fileBytes(expected));
}

// Two T01 rows share code, date and occurrence; the export shows the first row's description for
// both, so the second description never appears.
void TstSearchExport::history()
{
    WorkFolder w;
    // The first description holds a CRLF and characters that HTML must escape; the CSV keeps them
    // inside quotes.
    w.exec(QStringLiteral(
        "INSERT INTO TRL085 VALUES ('T01', '2024-03-05', 'Praga', 'Lagarta na borda' || char(13, 10) || 'Aplicar <inseticida> & revisar');"
        "INSERT INTO TRL085 VALUES ('T01', '2024-03-05', 'Praga', 'mesma chave, nunca exportada');"
        "INSERT INTO TRL085 VALUES ('T02', '2024-04-01', 'Chuva', NULL);"));
    auto s = store::Store::open();
    // Written behind the history cursor's back: the result lists it, the cursor never finds it.
    w.exec(QStringLiteral("INSERT INTO TRL085 VALUES ('T03', '2024-05-10', 'Geada & vento', 'invisível');"));
    SearchRun(*s).setUp(ctx("THistorico"));
    // The result counts all four rows, T03 included.
    QCOMPARE(s->searchQuery().rowCount(), 4);
    // The history cursor is a separate table cursor the export uses to look up descriptions by the
    // result's key.
    store::TableCursor &history = s->table(QStringLiteral("TRL085"));
    SearchExport out(*s);

    out.writeCsv(ctx("THistorico"));
    QCOMPARE(w.read(QStringLiteral("REL_EXCEL.CSV")),
             fileBytes({"CODTAL;DATHIS;OCORRENCIA;HISTORICO",
                       "T01;05/03/2024;Praga;\"Lagarta na borda\r\nAplicar <inseticida> & revisar\"",
                       "T01;05/03/2024;Praga;\"Lagarta na borda\r\nAplicar <inseticida> & revisar\"",
                       "T02;01/04/2024;Chuva;", "T03;10/05/2024;Geada & vento;"}));
    // After the CSV the result stands on its last row, index 3.
    QCOMPARE(s->searchQuery().currentRow(), 3);
    QCOMPARE(history.currentRow(), history.rowCount() - 1); // the last row found nothing

    // The file is written and the same report composed into a buffer; the final comparison proves
    // both give the same lines.
    out.writeHtml(ctx("THistorico"));
    LineBuffer buffer;
    out.composeHtml(ctx("THistorico"), buffer);
    const QStringList lines = buffer.lines();
    // Title block, table opening and the heading row of three cells come first.
    const QStringList rows = lines.mid(8 + 2 + 1 + 3 * 4 + 1);
    // Each result row becomes two table rows: code and date first, then an empty cell, the
    // "Ocorrencia: " label with the occurrence, and the description cell.
    const QStringList expected{
        " <tr>",
        "   <td valign=top >", "T01", "&nbsp;", "&nbsp;", "   </td>",
        "   <td valign=top >", "05/03/2024", "&nbsp;", "&nbsp;", "   </td>",
        "</tr> ",
        " <tr>",
        "   <td valign=top >", "&nbsp;", "   </td>",
        "   <td valign=top >", "Ocorrencia: ", "Praga", "&nbsp;", "   </td>",
        "   <td valign=top >", "Lagarta na borda\r\nAplicar &lt;inseticida&gt; &amp; revisar", "   </td>",
        "</tr> ",
        " <tr>",
        "   <td valign=top >", "T01", "&nbsp;", "&nbsp;", "   </td>",
        "   <td valign=top >", "05/03/2024", "&nbsp;", "&nbsp;", "   </td>",
        "</tr> ",
        " <tr>",
        "   <td valign=top >", "&nbsp;", "   </td>",
        "   <td valign=top >", "Ocorrencia: ", "Praga", "&nbsp;", "   </td>",
        "   <td valign=top >", "Lagarta na borda\r\nAplicar &lt;inseticida&gt; &amp; revisar", "   </td>",
        "</tr> ",
        " <tr>",
        "   <td valign=top >", "T02", "&nbsp;", "&nbsp;", "   </td>",
        "   <td valign=top >", "01/04/2024", "&nbsp;", "&nbsp;", "   </td>",
        "</tr> ",
        " <tr>",
        "   <td valign=top >", "&nbsp;", "   </td>",
        "   <td valign=top >", "Ocorrencia: ", "Chuva", "&nbsp;", "   </td>",
        "   <td valign=top >", "", "   </td>", // found, with no description
        "</tr> ",
        " <tr>",
        "   <td valign=top >", "T03", "&nbsp;", "&nbsp;", "   </td>",
        "   <td valign=top >", "10/05/2024", "&nbsp;", "&nbsp;", "   </td>",
        "</tr> ",
        " <tr>",
        "   <td valign=top >", "&nbsp;", "   </td>",
        "   <td valign=top >", "Ocorrencia: ", "Geada &amp; vento", "&nbsp;", "   </td>",
        "   <td valign=top >", "   </td>", // not found: no description line
        "</tr> ",
        "</Font>", "</table>", ""};
    QCOMPARE(rows, expected);
    QCOMPARE(lines.at(11), QStringLiteral("   <td valign=top >"));
    QCOMPARE(lines.at(12), QStringLiteral("   <B><U>TALHÃO</U></B>"));
    QCOMPARE(w.read(QStringLiteral("REL_HTML.HTML")), fileBytes(lines));
}

// A directory occupying the CSV file's name must make the export fail with an error rather than
// replace it.
void TstSearchExport::unwritableFile()
{
    WorkFolder w;
    auto s = store::Store::open();
    SearchRun(*s).setUp(ctx("TOleo"));
    QVERIFY(QDir(w.path()).mkdir(QStringLiteral("REL_EXCEL.CSV")));
    try {
        SearchExport(*s).writeCsv(ctx("TOleo"));
        // Reached only when writeCsv returns without throwing.
        QFAIL("a folder in the file's place was written over");
    } catch (const terral::Error &e) {
        QVERIFY2(e.message().startsWith(QStringLiteral("Cannot create file \"")), qPrintable(e.message()));
    }
    // The failed export left the directory in place.
    QVERIFY(QFileInfo(w.file(QStringLiteral("REL_EXCEL.CSV"))).isDir());
}

// Rows alike in every column stand for each other; what counts is how many of the shown rows
// another connection deleted or moved out of the search's order.
void TstSearchExport::changedRows_data()
{
    // change is SQL run on another connection after the search; changed is how many shown rows
    // changedRows should count. Rowids 1 to 3 are the three alike rows seeded by changedRows,
    // rowid 4 the distinct one.
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("changed");
    QTest::newRow("nothing") << "" << 0;
    QTest::newRow("one of three alike deleted") << "DELETE FROM TRL180 WHERE rowid = 2;" << 1;
    QTest::newRow("all alike deleted") << "DELETE FROM TRL180 WHERE rowid <= 3;" << 3;
    QTest::newRow("one alike moved to the end") << "UPDATE TRL180 SET CODSFR = '2030/31' WHERE rowid = 1;" << 1;
    QTest::newRow("the last row moved to the front") << "UPDATE TRL180 SET CODSFR = '2001/02' WHERE rowid = 4;" << 1;
    QTest::newRow("a value in place") << "UPDATE TRL180 SET CUSDIE = 9 WHERE rowid = 4;" << 0;
    // An added row is not among the shown rows, so it counts as no change.
    QTest::newRow("a row added") << "INSERT INTO TRL180 (CODSFR, OPRREA) VALUES ('2001/02', 'Frete');" << 0;
}

// The result shows four rows, three alike and one distinct, so the cases can tell a lost duplicate
// from a row that still stands for it.
void TstSearchExport::changedRows()
{
    QFETCH(QString, change);
    QFETCH(int, changed);
    WorkFolder w;
    w.exec(QStringLiteral(
        "INSERT INTO TRL180 (CODSFR, DATAPL, CODTAL, DESCUL, OPRREA) VALUES ('2024/25', '2024-09-01', 'T01', 'Soja', 'Diesel');"
        "INSERT INTO TRL180 (CODSFR, DATAPL, CODTAL, DESCUL, OPRREA) VALUES ('2024/25', '2024-09-01', 'T01', 'Soja', 'Diesel');"
        "INSERT INTO TRL180 (CODSFR, DATAPL, CODTAL, DESCUL, OPRREA) VALUES ('2024/25', '2024-09-01', 'T01', 'Soja', 'Diesel');"
        "INSERT INTO TRL180 (CODSFR, DATAPL, CODTAL, DESCUL, OPRREA) VALUES ('2025/26', '2025-09-01', 'T02', 'Milho', 'Frete');"));
    auto s = store::Store::open();
    SearchRun run(*s);
    // The search must succeed and record an origin, which later checks compare the database
    // against.
    QVERIFY(run.search(ctx("TOleo"), QStringLiteral("(Todos)"), QString()));
    QVERIFY(run.origin());
    // Moved off the first row so the check after changedRows shows it put the result back where it
    // stood.
    s->searchQuery().moveTo(1);
    w.exec(change);
    // Copied after the change, so the comparison sees what the other connection did.
    ResultOrigin origin = *run.origin();
    SearchExport out(*s);
    QCOMPARE(out.changedRows(origin), changed);
    QCOMPARE(s->searchQuery().currentRow(), 1);

    // The window's export: refused when rows changed, the file not begun; else written.
    out.checkAgainst(origin);
    try {
        QCOMPARE(out.writeCsv(ctx("TOleo")), 4);
        QCOMPARE(changed, 0);
    } catch (const Error &e) {
        QCOMPARE(e.code(), Error::Code::RecordChanged);
        QVERIFY(changed > 0);
        QVERIFY(!QFile::exists(w.file(QStringLiteral("REL_EXCEL.CSV"))));
    }
}

// Big results, for the window to page while a worker writes. The history has records alike (the
// first one's description is exported).
static const int bigRows = 20000;
// Both inserts use a recursive CTE counting i from 1 to bigRows; arg fills both "%1" markers. For
// i = 1 the pesticide row gets code 'T00001', date 2024-09-02 and 1 application.
static QString bigFarm()
{
    return QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
        "INSERT INTO TRL170 (CODSFR, DATAPL, CODTAL, DESCUL, TRADEF, DESDEF, NRSAPL, SITPLA, FORDES) "
        "SELECT '2024/25', date('2024-09-01', '+' || (i % 90) || ' days'), printf('T%05d', i), 'Soja', "
        "'Fungicida', 'Produto <' || i || '> & cia', i % 4, 'Comprado', 'Agro São João' FROM n;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
        "INSERT INTO TRL085 SELECT printf('T%05d', i / 2), date('2024-03-01', '+' || (i % 30) || ' days'), "
        "'Praga', 'Lagarta ' || i FROM n;")
        .arg(bigRows);
}

// The worker reads the rows the window's result shows on its own connection while the window pages
// that result and its history cursor on its own: the file is byte for byte what the window's own
// walk writes, and afterwards the window's result and history cursor stand where that walk leaves
// them. Built with ThreadSanitizer by scripts/threads.sh.
void TstSearchExport::writtenOnAWorkerWhileTheWindowPages_data()
{
    // Two contexts, one with history descriptions, each written as spreadsheet and as web report.
    QTest::addColumn<QString>("context");
    QTest::addColumn<bool>("web");
    QTest::newRow("pesticides, spreadsheet") << "TDefensivo" << false;
    QTest::newRow("pesticides, web") << "TDefensivo" << true;
    QTest::newRow("history, spreadsheet") << "THistorico" << false;
    QTest::newRow("history, web") << "THistorico" << true;
}

void TstSearchExport::writtenOnAWorkerWhileTheWindowPages()
{
    QFETCH(QString, context);
    QFETCH(bool, web);
    WorkFolder w;
    w.exec(bigFarm());
    const SearchContext &c = *findSearchContext(context);
    // Both export kinds name their file from the document constants, checked against the job
    // below.
    const QString file = QLatin1String(web ? document::html : document::csv);
    auto window = store::Store::open();
    SearchRun run(*window);
    run.setUp(c);
    // The origin records the result as the window saw it; the job and finish both compare against
    // it.
    std::optional<ResultOrigin> origin = run.origin();
    store::Query &shown = window->searchQuery();
    QCOMPARE(shown.rowCount(), bigRows);

    // What the window's own walk writes, and where it leaves the history cursor.
    LineBuffer expected;
    SearchExport own(*window);
    // The window's own walk gives the reference lines and leaves the history cursor where the
    // lookups end.
    web ? own.composeHtml(c, expected) : own.composeCsv(c, expected);
    store::TableCursor &history = window->table(QStringLiteral("TRL085"));
    // Saved before the cursors are moved so the final check can tell whether finish restored this
    // position.
    const int historyRow = history.currentRow();
    // Both cursors are moved away so the checks after finish show where finish put them.
    shown.moveTo(5);
    history.moveTo(7);

    ResultExport job(*window, c, web ? ResultExport::Kind::Html : ResultExport::Kind::Csv, origin);
    QCOMPARE(job.fileName(), file);
    // done ends the paging loop and reports is bumped from the worker's callback, so both are
    // atomic; written and failed are read only after wait returns.
    std::atomic<bool> done{false};
    std::atomic<int> reports{0};
    int written = -1;
    std::optional<Error> failed;
    // Taken on the test's thread before the worker starts, so the worker opens its own connection
    // from it rather than touching the window's store.
    const store::Location location = window->database().location();
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            // The callback runs on the worker and returns whether rowsDone has not passed total.
            written = job.write(location, [&](int rowsDone, int total) {
                ++reports;
                return rowsDone <= total;
            });
        } catch (const Error &e) {
            failed = e;
        }
        done = true;
    }));
    worker->start();
    // The window pages its result back and forth, a window of rows each time, and its history.
    int pages = 0, pagedTo = 0;
    QString text;
    do {
        // Steps of 997 rows wrap around the result: pages 0, 1 and 21 give rows 0, 997 and 937;
        // pagedTo keeps the last row visited.
        const int row = pagedTo = (pages * 997) % bigRows;
        shown.moveTo(row);
        // Reading a column and the history code makes every round really touch both cursors while
        // the worker reads.
        text = shown.text(2);
        history.moveTo(row);
        text += history.text(QStringLiteral("CODTAL"));
        ++pages;
    } while (!done);
    // Waits at most 600000 ms, ten minutes, for the worker to end.
    QVERIFY(worker->wait(600000));
    QVERIFY(!text.isEmpty());
    QVERIFY2(!failed, qPrintable(failed ? failed->message() : QString()));
    QCOMPARE(written, bigRows);
    QVERIFY(reports > 0);
    QVERIFY(!QFile::exists(w.file(file))); // put in place by the window once it has looked

    // finish compares with the origin on the window's store and, when nothing changed, puts the
    // file in place.
    QCOMPARE(job.finish(*window, origin), ResultExport::Finished::Done);
    // The worker's file matches the window's own walk byte for byte despite the paging.
    QVERIFY(w.read(file) == fileBytes(expected.lines()));
    // finish leaves the result on its last row, as the window's walk would.
    QCOMPARE(shown.currentRow(), bigRows - 1);
    // Where the lookup left it; an export without descriptions leaves it where the window put it.
    QCOMPARE(history.currentRow(), c.historyDescription ? historyRow : pagedTo);
}

// Another program writes after the window looked at the click and before the worker's view of the
// file: the document is never put in place unchecked. The export is asked for again, checked, and
// then refuses rows deleted or writes what the window's walk writes when rows were only added.
void TstSearchExport::changeBeforeTheWorkerLooks_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("refusal"); // empty: written
    // Deleting every rowid divisible by 4 removes 5000 of the 20000 rows, the count the refusal
    // message carries.
    QTest::newRow("rows deleted") << "DELETE FROM TRL170 WHERE rowid % 4 = 0;"
                                  << messages::resultChangedElsewhere(bigRows / 4);
    // Two new rows are not part of the shown result, so the export is written as before.
    QTest::newRow("rows added") << "INSERT INTO TRL170 (CODSFR, DESDEF) VALUES ('2024/25', 'Novo'), ('1999/00', 'Novo');"
                                << "";
}

void TstSearchExport::changeBeforeTheWorkerLooks()
{
    QFETCH(QString, change);
    QFETCH(QString, refusal);
    WorkFolder w;
    w.exec(bigFarm());
    const SearchContext &c = ctx("TDefensivo");
    auto window = store::Store::open();
    SearchRun run(*window);
    run.setUp(c);
    std::optional<ResultOrigin> origin = run.origin();
    LineBuffer expected;
    // The reference lines are composed before the other connection's change.
    SearchExport(*window).composeCsv(c, expected);
    {
        // An earlier file with known content shows whether an unfinished or refused export touches
        // it.
        QFile earlier(w.file(QStringLiteral("REL_EXCEL.CSV")));
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("antes\r\n");
    }
    // Snapshot of the folder, hidden entries included, to check no extra file is left behind.
    const QStringList files = QDir(w.path()).entryList(QDir::Files | QDir::Hidden);
    const store::Location location = window->database().location();

    // Made before the change, so its origin still matches what the window saw.
    ResultExport first(*window, c, ResultExport::Kind::Csv, origin); // the window saw nothing yet
    w.exec(change);
    // The write itself still produces every row; only finish notices the change.
    QCOMPARE(first.write(location, {}), bigRows);
    // Again means the document was not put in place and the export must be requested anew.
    QCOMPARE(first.finish(*window, origin), ResultExport::Finished::Again);
    // The earlier file and the folder's listing are as they were.
    QCOMPARE(w.read(QStringLiteral("REL_EXCEL.CSV")), QByteArray("antes\r\n"));
    QCOMPARE(QDir(w.path()).entryList(QDir::Files | QDir::Hidden), files);

    // The repeated request, with the extra true argument, either refuses or writes.
    ResultExport again(*window, c, ResultExport::Kind::Csv, origin, true);
    // Deleted rows end here with the refusal message and the earlier file untouched.
    try {
        QCOMPARE(again.write(location, {}), bigRows);
        QVERIFY2(refusal.isEmpty(), "written");
    } catch (const Error &e) {
        QCOMPARE(e.message(), refusal);
        QCOMPARE(w.read(QStringLiteral("REL_EXCEL.CSV")), QByteArray("antes\r\n"));
        return;
    }
    // Only added rows reach this point: finish puts the file in place with the reference lines,
    // and the listing is unchanged because the file existed before.
    QCOMPARE(again.finish(*window, origin), ResultExport::Finished::Done);
    QVERIFY(w.read(QStringLiteral("REL_EXCEL.CSV")) == fileBytes(expected.lines()));
    QCOMPARE(QDir(w.path()).entryList(QDir::Files | QDir::Hidden), files);
}

// Runs the tests without a GUI application object; the moc include supplies the Q_OBJECT code for
// a class declared in this source file.
QTEST_GUILESS_MAIN(TstSearchExport)
#include "tst_searchexport.moc"
