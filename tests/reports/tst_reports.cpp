/*
 * Exercises the report composer against a throw-away farm database. Each test inserts rows into
 * the planting table TRL140 and its seed, fertiliser, pesticide, diesel and harvest tables,
 * composes one report kind through composeReport into a LineBuffer, and then checks the lines,
 * single labelled values or the search query the store last ran. init gives every test a fresh
 * WorkFolder, a pt-BR locale (decimal comma, dot for thousands) and a FakeOpener installed in the
 * shared services, so each document generateReport opens is recorded in m_opener->opened.
 * Whole-document tests compare against golden files, and the other tests read values through the
 * reportdoc helpers.
 */
#include "fakes.h"
#include "fixture.h"
#include "reportdoc.h"
#include "reports/reportframe.h"
#include "reports/reportkinds.h"
#include "core/services.h"
#include "store/store.h"
#include "core/error.h"
#include <QFile>
#include <QTest>

using namespace terral;
using testsupport::WorkFolder;

namespace {

// The farm of the worked examples: one soy planting of 100 sacks at 50 with two seed lots, a
// fertiliser that cost nothing and one harvest of 80 sacks at 50; a corn planting with a
// pesticide and a diesel expense and no harvest yet.
const char *const farm[] = {
    "INSERT INTO TRL140 VALUES ('2023/24','2023-09-15','T01','Soja','2024-02-20',100.0,50.0)",
    "INSERT INTO TRL140 VALUES ('2024/25','2024-10-01','T02','Milho','2025-03-01',200.0,60.0)",
    "INSERT INTO TRL150 VALUES ('2023/24','2023-09-16','T01','Soja','M6410 <IPRO>',12.5,300000.0,NULL,85.0,"
    "1200.0,'Planejado','Ana','Agro & Cia')",
    "INSERT INTO TRL150 VALUES ('2023/24','2023-09-20','T01','Soja','TMG 7062',NULL,280000.0,160.0,90.0,"
    "300.5,'Recebido','Ana','Sementes Sul')",
    "INSERT INTO TRL160 VALUES ('2023/24','2023-10-01','T01','Soja','Esterco',12.5,1,2.0,0.0,'Aplicado','Ana',"
    "'Vizinho')",
    "INSERT INTO TRL170 VALUES ('2024/25','2024-11-05','T02','Milho','Fungicida','Azox',20.0,2,0.5,15,"
    "1234.5,'Aplicado','Bruno','Agro Sul')",
    "INSERT INTO TRL180 VALUES ('2024/25','2024-10-02','T02','Milho','Plantio',20.0,150.0,'Trator 2',765.5,"
    "'Utilizado','Posto Central')",
    "INSERT INTO TRL200 VALUES ('2023/24','2024-02-25','T01','Soja','2024-02-22',80.0,50.0,'Coop',2.5)",
};

// Reads the expected document called name from GOLDEN_DIR as a list of lines. A missing file stops
// the whole run through qFatal instead of failing a single data row.
QStringList golden(const QString &name)
{
    QFile f(QStringLiteral(GOLDEN_DIR "/") + name);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing golden document %s", qPrintable(name));
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    lines.removeLast(); // the file's own final line break
    return lines;
}

} // namespace

// Registers ReportFilters with Qt's meta-type system so it can serve as a QTest data column and be
// read back with QFETCH.
Q_DECLARE_METATYPE(terral::ReportFilters)

class TestReports : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void wholeDocument_data();
    void wholeDocument();
    void noPlanting_data();
    void noPlanting();
    void plantingWithoutInputs();
    void sectionWithoutCost();
    void situations_data();
    void situations();
    void sharedPlantingKey_data();
    void sharedPlantingKey();
    void harvestPerPlanting_data();
    void harvestPerPlanting();
    void mainQueryFilters_data();
    void mainQueryFilters();
    void supplyRequests_data();
    void supplyRequests();
    void databaseValuesEscaped_data();
    void databaseValuesEscaped();
    void refusedNumber_data();
    void refusedNumber();
    void savedAndOpened_data();
    void savedAndOpened();

private:
    // Opens a new store on the work folder's database on every call and returns the composed
    // lines. The default empty filters add no condition to the main query, as the "no filter" row
    // of mainQueryFilters shows.
    QStringList compose(const QString &kind, const ReportFilters &filters = {});

    // Recreated by init and destroyed by cleanup, so each test function starts in a new folder of
    // its own.
    std::unique_ptr<WorkFolder> m_work;
    std::unique_ptr<testsupport::LocaleGuard> m_locale;
    // Owned by services().opener once init hands it over. The test keeps the raw pointer only to
    // read the list of recorded opens.
    testsupport::FakeOpener *m_opener = nullptr;
};

void TestReports::init()
{
    m_work = std::make_unique<WorkFolder>();
    m_locale = std::make_unique<testsupport::LocaleGuard>(testsupport::ptBR());
    m_opener = new testsupport::FakeOpener;
    // The services object takes ownership here, so the test never deletes m_opener, and each init
    // replaces the previous fake.
    services().opener.reset(m_opener);
}

void TestReports::cleanup()
{
    m_locale.reset();
    m_work.reset();
}

QStringList TestReports::compose(const QString &kind, const ReportFilters &filters)
{
    auto store = store::Store::open();
    LineBuffer buffer;
    composeReport(*store, buffer, kind, filters);
    return buffer.lines();
}

void TestReports::wholeDocument_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("document");
    QTest::newRow("season plan") << reportkind::seasonPlan << "season_plan.html";
    QTest::newRow("season result") << reportkind::seasonResult << "season_result.html";
    QTest::newRow("field result") << reportkind::fieldResult << "field_result.html";
    QTest::newRow("seed request") << reportkind::seedRequest << "seed_request.html";
}

// Loads the worked-example farm, composes one report kind and compares the result with that kind's
// golden HTML.
void TestReports::wholeDocument()
{
    QFETCH(QString, kind);
    QFETCH(QString, document);
    for (const char *sql : farm)
        m_work->exec(QLatin1String(sql));
    const QStringList actual = compose(kind);
    const QStringList expected = golden(document);
    // Each pair is prefixed with its 1-based line number so that a failing QCOMPARE names the
    // first line that differs. The loop stops at the shorter list, and the size check after it
    // catches lines added or lost at the end.
    for (int i = 0; i < std::min(actual.size(), expected.size()); ++i)
        QCOMPARE(QStringLiteral("%1: %2").arg(i + 1).arg(actual[i]), QStringLiteral("%1: %2").arg(i + 1).arg(expected[i]));
    QCOMPARE(actual.size(), expected.size());
}

void TestReports::noPlanting_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("expected");
    // Every report opens with the same eight-line title block: a break, a large font, bold
    // underlined title text and two more breaks.
    const auto title = [](const char *t) {
        return QStringList{"<BR>", "<Font Size = 5>", "<B><U>", QString::fromUtf8(t), "</B></U>", "</Font>", "<BR>", "<BR>"};
    };
    // With no planting, the three planting reports close straight after the title. The diesel
    // request still writes its header row before closing.
    const QStringList closing{"</Font>", "</table>", ""};
    QTest::newRow("season plan") << reportkind::seasonPlan << title("PLANEJAMENTO DA SAFRA") + closing;
    QTest::newRow("season result") << reportkind::seasonResult << title("RESULTADO DA SAFRA") + closing;
    QTest::newRow("field result") << reportkind::fieldResult << title("RELATÓRIO RESULTADO DE LAVOURAS") + closing;
    QStringList request = title("SOLICITAÇÃO DE OLEO DIESEL E OUTRAS DESPESAS");
    request << "<table border=0 cellspacing=0 cellpadding=0 >" << "<Font Size = 2>" << " <tr>";
    // These are the eleven diesel column headings, each wrapped in a cell of its own with a
    // trailing non-breaking space.
    for (const char *h : {"SAFRA", "INICIO", "TALHÃO", "CULTURA", "OPERAÇÃO", "AREA", "CONSUMO", "EQUIPAMENTO",
                          "CUSTO", "SITUAÇÃO", "FORNECEDOR"})
        request << "   <td valign=top >" << reportdoc::heading(QString::fromUtf8(h)) << "&nbsp;" << "   </td>";
    request << "</tr> " << closing;
    QTest::newRow("diesel request") << reportkind::dieselRequest << request;
}

void TestReports::noPlanting()
{
    QFETCH(QString, kind);
    // Neither a planting without a start date nor a diesel expense that is no longer planned counts.
    m_work->exec("INSERT INTO TRL140 VALUES ('2023/24',NULL,'T01','Soja',NULL,1.0,1.0)");
    m_work->exec("INSERT INTO TRL180 VALUES ('2023/24','2024-10-02','T02','Milho','Plantio',1.0,1.0,'T',1.0,"
                 "'Utilizado','Posto')");
    // QTEST compares the composed lines with this row's "expected" column.
    QTEST(compose(kind), "expected");
}

void TestReports::plantingWithoutInputs()
{
    m_work->exec("INSERT INTO TRL140 VALUES ('2023/24','2023-09-15','T01','Soja','2024-02-20',100.0,50.0)");
    const QStringList doc = compose(reportkind::seasonPlan);
    // The estimated sale is sacks times price per sack: 100 × 50 = 5.000,00. With no inputs the
    // cost total is 0,00, so the estimated result equals the sale.
    QCOMPARE(reportdoc::valuesAfter(doc, "<B>VENDA EST.:</B>"), QStringList{"5.000,00"});
    QCOMPARE(reportdoc::valuesAfter(doc, "<B>CUSTO TOTAL:</B>"), QStringList{"0,00"});
    QCOMPARE(reportdoc::valuesAfter(doc, "<B>RES.ESTIMADO:</B>"), QStringList{"5.000,00"});
    // Heading, key, estimate headings, estimate, three totals and the spacer: no section rows.
    QCOMPARE(reportdoc::rows(doc).size(), 8);
    // The document ends by closing the spacer row, then with the font and break lines and the same
    // table-and-font closing as an empty report.
    QCOMPARE(doc.mid(doc.size() - 6), (QStringList{"</tr> ", "</Font>", "<BR>", "</Font>", "</table>", ""}));
}

// Fertilisers whose applied cost is zero still get their section and rows, but no section total.
void TestReports::sectionWithoutCost()
{
    m_work->exec("INSERT INTO TRL140 VALUES ('2023/24','2023-09-15','T01','Soja','2024-02-20',10.0,100.0)");
    for (const char *name : {"Ureia", "Calcario"})
        m_work->exec(QStringLiteral("INSERT INTO TRL160 VALUES ('2023/24','2023-10-01','T01','Soja','%1',1.0,1,1.0,"
                                    "0.0,'Aplicado','Ana','Coop')")
                         .arg(QLatin1String(name)));
    const QStringList doc = compose(reportkind::seasonPlan);
    // Title, headings and rows are written; no total, and the planting cost stays 0.
    QCOMPARE(doc.count(reportdoc::heading("FERTILIZANTE")), 2); // section title and column heading
    QCOMPARE(reportdoc::valuesAfter(doc, "Ureia"), QStringList{"1"});
    QCOMPARE(reportdoc::valuesAfter(doc, "Calcario"), QStringList{"1"});
    // The mixed-case "Custo Total" label is the section total, separate from the planting's
    // upper-case CUSTO TOTAL. Here the section total must not appear at all.
    QCOMPARE(reportdoc::valuesAfter(doc, "<B>Custo Total:</B>"), QStringList());
    QCOMPARE(reportdoc::valuesAfter(doc, "<B>CUSTO TOTAL:</B>"), QStringList{"0,00"});
    // The estimate is 10 sacks × 100 = 1000,00 with nothing subtracted, because the zero-cost
    // section adds nothing to the planting cost.
    QCOMPARE(reportdoc::valuesAfter(doc, "<B>RES.ESTIMADO:</B>"), QStringList{"1000,00"});
}

void TestReports::situations_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("sectionTotal");
    QTest::newRow("plan lists every situation")
        << reportkind::seasonPlan << QStringList{"planejado", "vazio", "nulo", "cancelado", "recebido"} << "31,00";
    // Cancelled items are still costed; empty and missing situations count as planned.
    QTest::newRow("result leaves out what is only planned")
        << reportkind::seasonResult << QStringList{"cancelado", "recebido"} << "24,00";
}

void TestReports::situations()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, listed);
    m_work->exec("INSERT INTO TRL140 VALUES ('2023/24','2023-09-15','T01','Soja','2024-02-20',1.0,1.0)");
    const struct {
        const char *seed, *situation;
        double cost;
    } seeds[] = {{"planejado", "'Planejado'", 1}, {"vazio", "''", 2}, {"nulo", "NULL", 4},
                 {"cancelado", "'Cancelado'", 8}, {"recebido", "'Recebido'", 16}};
    // Gives each lot a different day, zero-padded to two digits so the date keeps its YYYY-MM-DD
    // form.
    int day = 1;
    for (const auto &s : seeds)
        m_work->exec(QStringLiteral("INSERT INTO TRL150 VALUES ('2023/24','2023-09-%1','T01','Soja','%2',1.0,1.0,1.0,"
                                    "1.0,%3,%4,'Ana','Coop')")
                         .arg(day++, 2, 10, QLatin1Char('0'))
                         .arg(QLatin1String(s.seed))
                         .arg(s.cost)
                         .arg(QLatin1String(s.situation)));
    const QStringList doc = compose(kind);
    QStringList seen;
    // Walks the lots in insertion order, so seen keeps that order. doc.contains matches whole
    // lines, so a lot counts only when its name stands as a line of its own.
    for (const auto &s : seeds)
        if (doc.contains(QLatin1String(s.seed)))
            seen << QLatin1String(s.seed);
    QCOMPARE(seen, listed);
    // value(0) yields an empty string when no section total is written, and that empty string then
    // fails the comparison.
    QTEST(reportdoc::valuesAfter(doc, "<B>Custo Total:</B>").value(0), "sectionTotal");
}

void TestReports::sharedPlantingKey_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QStringList>("values");
    QTest::newRow("plan: each planting costs every input") << reportkind::seasonPlan << "<B>CUSTO TOTAL:</B>"
                                                           << QStringList{"150,00", "150,00"};
    QTest::newRow("result: each planting sells every harvest")
        << reportkind::seasonResult << "<B>VENDA SAFRA:</B>" << QStringList{"2.000,00", "2.000,00"};
    // For the field result, the sale appears after the RESULTADO label prefixed with a
    // non-breaking space.
    QTest::newRow("field: each planting sells every harvest")
        << reportkind::fieldResult << "&nbsp;<B>RESULTADO:</B>" << QStringList{"2.000,00", "2.000,00"};
}

void TestReports::sharedPlantingKey()
{
    QFETCH(QString, kind);
    QFETCH(QString, label);
    // The dates play no part in the key: both plantings own both seed lots and the harvest.
    m_work->exec("INSERT INTO TRL140 VALUES ('2023/24','2023-09-15','T01','Soja','2024-02-20',100.0,50.0)");
    m_work->exec("INSERT INTO TRL140 VALUES ('2023/24','2023-12-01','T01','Soja','2024-04-20',100.0,50.0)");
    m_work->exec("INSERT INTO TRL150 VALUES ('2023/24','2023-09-16','T01','Soja','Lote A',1.0,1.0,1.0,1.0,100.0,"
                 "'Recebido','Ana','Coop')");
    m_work->exec("INSERT INTO TRL150 VALUES ('2023/24','2023-12-02','T01','Soja','Lote B',1.0,1.0,1.0,1.0,50.0,"
                 "'Recebido','Ana','Coop')");
    m_work->exec("INSERT INTO TRL200 VALUES ('2023/24','2024-04-25','T01','Soja','2024-04-22',40.0,50.0,'Coop',1.0)");
    const QStringList doc = compose(kind);
    // Both plantings are listed, each as season|plot|crop. Each is costed with both seed lots, 100
    // + 50 = 150,00, and sells the single harvest, 40 × 50 = 2.000,00, so the values repeat.
    QCOMPARE(reportdoc::plantings(doc), (QStringList{"2023/24|T01|Soja", "2023/24|T01|Soja"}));
    QTEST(reportdoc::valuesAfter(doc, label), "values");
}

void TestReports::harvestPerPlanting_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("saleLabel");
    QTest::addColumn<QStringList>("sales");
    QTest::addColumn<QString>("resultLabel");
    QTest::addColumn<QStringList>("results");
    // The second planting's harvest sold for nothing: its rows are written, its totals are not.
    QTest::newRow("season result: sale less the planting cost")
        << reportkind::seasonResult << "<B>VENDA SAFRA:</B>" << QStringList{"4.400,00", "600,00"}
        << "<B>RESULTADO:</B>" << QStringList{"4.300,00", "600,00"};
    QTest::newRow("field result: sale against the expected result")
        << reportkind::fieldResult << "&nbsp;<B>RESULTADO:</B>" << QStringList{"4.400,00", "600,00"}
        << "&nbsp;<B>DIFERENÇA:</B>" << QStringList{"-600,00", "-400,00"};
}

void TestReports::harvestPerPlanting()
{
    QFETCH(QString, kind);
    QFETCH(QString, saleLabel);
    QFETCH(QString, resultLabel);
    // Three plantings across seasons A and B, each with at least one harvest. A/T2's harvest is
    // priced at 0.
    m_work->exec("INSERT INTO TRL140 VALUES ('A','2023-09-15','T1','Soja','2024-02-20',100.0,50.0)");
    m_work->exec("INSERT INTO TRL140 VALUES ('A','2023-09-15','T2','Soja','2024-02-20',10.0,10.0)");
    m_work->exec("INSERT INTO TRL140 VALUES ('B','2023-09-15','T1','Milho','2024-02-20',50.0,20.0)");
    m_work->exec("INSERT INTO TRL150 VALUES ('A','2023-09-16','T1','Soja','Lote',1.0,1.0,1.0,1.0,100.0,'Recebido',"
                 "'Ana','Coop')");
    m_work->exec("INSERT INTO TRL200 VALUES ('A','2024-02-25','T1','Soja','2024-02-22',80.0,50.0,'Coop',1.0)");
    m_work->exec("INSERT INTO TRL200 VALUES ('A','2024-02-26','T1','Soja','2024-02-23',10.0,40.0,'Coop',1.0)");
    m_work->exec("INSERT INTO TRL200 VALUES ('A','2024-02-25','T2','Soja','2024-02-22',5.0,0.0,'Coop',1.0)");
    m_work->exec("INSERT INTO TRL200 VALUES ('B','2024-02-25','T1','Milho','2024-02-22',20.0,30.0,'Coop',1.0)");
    const QStringList doc = compose(kind);
    // One REALIZADO heading per planting that has a harvest. That makes three here, including the
    // planting whose harvest sold for nothing.
    QCOMPARE(doc.count(reportdoc::heading("REALIZADO")), 3);
    // "40" as a whole line is the price cell of the 10-sack row, and the value after it is that
    // row's result: 10 × 40.
    QCOMPARE(reportdoc::valuesAfter(doc, "40"), QStringList{"400,00"}); // the row result of 10 sacks at 40
    QTEST(reportdoc::valuesAfter(doc, saleLabel), "sales");
    QTEST(reportdoc::valuesAfter(doc, resultLabel), "results");
}

// ReportFilters is brace-initialised in the order season, plot, crop, supplier, as each row's
// expected conditions show.
void TestReports::mainQueryFilters_data()
{
    QTest::addColumn<ReportFilters>("filters");
    QTest::addColumn<QStringList>("conditions");
    QTest::addColumn<QStringList>("plantings");
    QTest::newRow("no filter") << ReportFilters{} << QStringList()
                               << QStringList{"2010|T1|Soja", "2011|T2|Milho", "2011|T3|Soja Safrinha", "2023|T1|Soja"};
    // The only filled filter is bound at position 0.
    QTest::newRow("crop only") << ReportFilters{{}, {}, "soja", {}} << QStringList{" and DESCUL Like :PDESCUL"}
                               << QStringList{"2010|T1|Soja", "2011|T3|Soja Safrinha", "2023|T1|Soja"};
    // The season is matched with the text anywhere inside it: "01" occurs in 2010 and 2011 but not
    // in 2023.
    QTest::newRow("season anywhere in the code") << ReportFilters{"01", {}, {}, {}}
                                                 << QStringList{" and CODSFR Like :PCODSFR"}
                                                 << QStringList{"2010|T1|Soja", "2011|T2|Milho", "2011|T3|Soja Safrinha"};
    // The lower-case 't1' and the upper-case 'SOJA' still match T1 and Soja because LIKE ignores
    // letter case.
    QTest::newRow("plot and crop") << ReportFilters{{}, "t1", "SOJA", {}}
                                   << QStringList{" and CODTAL Like :PCODTAL", " and DESCUL Like :PDESCUL"}
                                   << QStringList{"2010|T1|Soja", "2023|T1|Soja"};
    QTest::newRow("all three") << ReportFilters{"2011", "T3", "Soja", {}}
                               << QStringList{" and CODSFR Like :PCODSFR", " and CODTAL Like :PCODTAL",
                                              " and DESCUL Like :PDESCUL"}
                               << QStringList{"2011|T3|Soja Safrinha"};
    // The supplier filter adds no condition to the planting query, so every planting is listed.
    QTest::newRow("supplier ignored") << ReportFilters{{}, {}, {}, "Coop"} << QStringList()
                                      << QStringList{"2010|T1|Soja", "2011|T2|Milho", "2011|T3|Soja Safrinha", "2023|T1|Soja"};
    QTest::newRow("nothing matches") << ReportFilters{"1999", {}, {}, {}} << QStringList{" and CODSFR Like :PCODSFR"}
                                     << QStringList();
}

void TestReports::mainQueryFilters()
{
    QFETCH(ReportFilters, filters);
    QFETCH(QStringList, conditions);
    // The rows are inserted out of order on purpose. The expected plantings follow the query's
    // "order by 1,2,3,4", with the season first.
    for (const char *row : {"('2023','2023-09-01','T1','Soja','2024-02-20',1.0,1.0)",
                            "('2011','2011-09-01','T3','Soja Safrinha','2012-02-20',1.0,1.0)",
                            "('2010','2010-09-01','T1','Soja','2011-02-20',1.0,1.0)",
                            "('2011','2011-09-01','T2','Milho','2012-02-20',1.0,1.0)"})
        m_work->exec(QStringLiteral("INSERT INTO TRL140 VALUES ") + QLatin1String(row));
    // The plan and the field result must both run the same main query. Each gets a new store so
    // that searchQuery() reflects only that one compose.
    for (const QString &kind : {reportkind::seasonPlan, reportkind::fieldResult}) {
        auto store = store::Store::open();
        LineBuffer buffer;
        composeReport(*store, buffer, kind, filters);
        QTEST(reportdoc::plantings(buffer.lines()), "plantings");
        // The query is compared as its list of fragments: the fixed select, the start-date
        // condition, one condition per filled filter in season, plot, crop order, and the
        // ordering.
        const QStringList expected =
            QStringList{"SELECT * FROM TRL140 ", " where DATINI > 01/01/1900"} + conditions + QStringList{" order by 1,2,3,4"};
        QCOMPARE(store->searchQuery().sql(), expected);
    }
}

void TestReports::supplyRequests_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<ReportFilters>("filters");
    QTest::addColumn<QStringList>("conditions");
    QTest::addColumn<QStringList>("suppliers");
    // The number of cells in every table row of this request kind, header row included.
    QTest::addColumn<int>("cells");
    QTest::newRow("seeds, every supplier") << reportkind::seedRequest << ReportFilters{} << QStringList()
                                           << QStringList{"Agro Sul", "agropecuária X", "", "Coop"} << 13;
    // LIKE ignores letter case; an empty supplier never matches.
    QTest::newRow("seeds by supplier") << reportkind::seedRequest << ReportFilters{{}, {}, {}, "AGRO"}
                                       << QStringList{" and FORSEM Like :PFORSEM"}
                                       << QStringList{"Agro Sul", "agropecuária X"} << 13;
    QTest::newRow("fertilisers by season and supplier")
        << reportkind::fertiliserRequest << ReportFilters{"2023", {}, {}, "agro"}
        << QStringList{" and CODSFR Like :PCODSFR", " and FORFER Like :FORFER"} << QStringList{"Agro Sul"} << 12;
    QTest::newRow("pesticides by plot and supplier")
        << reportkind::pesticideRequest << ReportFilters{{}, "T2", {}, "coop"}
        << QStringList{" and CODTAL Like :PCODTAL", " and FORDES Like :FORFER"} << QStringList{"Coop"} << 14;
    QTest::newRow("diesel by crop and supplier")
        << reportkind::dieselRequest << ReportFilters{{}, {}, "milho", "agro"}
        << QStringList{" and DESCUL Like :PDESCUL", " and FOROLE Like :FORFER"} << QStringList{"Posto Agro"} << 11;
}

void TestReports::supplyRequests()
{
    QFETCH(QString, kind);
    QFETCH(ReportFilters, filters);
    QFETCH(QStringList, conditions);
    QFETCH(int, cells);
    // Each request kind reads its own table. Lot E is 'Solicitado' and the last diesel row is
    // 'Utilizado', so only the filters decide among the remaining planned rows.
    const char *const rows[] = {
        "INSERT INTO TRL150 VALUES ('2023','2023-09-01','T1','Soja','A',1.0,1.0,1.0,1.0,1.0,'Planejado','Ana','Agro Sul')",
        "INSERT INTO TRL150 VALUES ('2023','2023-09-02','T1','Soja','B',1.0,1.0,1.0,1.0,1.0,'Planejado','Ana',"
        "'agropecuária X')",
        "INSERT INTO TRL150 VALUES ('2023','2023-09-03','T1','Soja','C',1.0,1.0,1.0,1.0,1.0,'Planejado','Ana',NULL)",
        "INSERT INTO TRL150 VALUES ('2023','2023-09-04','T1','Soja','D',1.0,1.0,1.0,1.0,1.0,'Planejado','Ana','Coop')",
        "INSERT INTO TRL150 VALUES ('2023','2023-09-05','T1','Soja','E',1.0,1.0,1.0,1.0,1.0,'Solicitado','Ana','Agro')",
        "INSERT INTO TRL160 VALUES ('2023','2023-10-01','T1','Soja','U',1.0,1,1.0,1.0,'Planejado','Ana','Agro Sul')",
        "INSERT INTO TRL160 VALUES ('2024','2024-10-01','T1','Soja','U',1.0,1,1.0,1.0,'Planejado','Ana','Agro Norte')",
        "INSERT INTO TRL170 VALUES ('2023','2023-11-01','T2','Milho','F','X',1.0,1,1.0,1,1.0,'Planejado','Bia','Coop')",
        "INSERT INTO TRL170 VALUES ('2023','2023-11-02','T1','Milho','F','X',1.0,1,1.0,1,1.0,'Planejado','Bia','Coop')",
        "INSERT INTO TRL180 VALUES ('2023','2023-10-02','T2','Milho','Plantio',1.0,1.0,'Trator',1.0,'Planejado',"
        "'Posto Agro')",
        "INSERT INTO TRL180 VALUES ('2023','2023-10-03','T2','Soja','Plantio',1.0,1.0,'Trator',1.0,'Planejado',"
        "'Agro Diesel')",
        "INSERT INTO TRL180 VALUES ('2023','2023-10-04','T2','Milho','Colheita',1.0,1.0,'Trator',1.0,'Utilizado',"
        "'Agro Diesel')",
    };
    for (const char *sql : rows)
        m_work->exec(QString::fromUtf8(sql));
    auto store = store::Store::open();
    LineBuffer buffer;
    composeReport(*store, buffer, kind, filters);

    const QStringList sql = store->searchQuery().sql();
    const QStringList expected =
        QStringList{" where SITPLA = \"Planejado\""} + conditions + QStringList{" order by 1,2,3,4"};
    // The first fragment, the select, is left out of the comparison. Every request kind asks only
    // for planned rows, then adds the filter conditions and the ordering.
    QCOMPARE(sql.mid(1), expected);
    QStringList suppliers;
    const QList<reportdoc::Row> table = reportdoc::rows(buffer.lines());
    // Every row must have the kind's cell count. The header row is skipped when collecting each
    // data row's supplier from its last cell, and a NULL supplier yields an empty cell.
    for (const reportdoc::Row &r : table) {
        QCOMPARE(r.size(), cells);
        if (&r != &table.first())
            suppliers << r.last().value();
    }
    QTEST(suppliers, "suppliers");
}

void TestReports::databaseValuesEscaped_data()
{
    QTest::addColumn<QString>("kind");
    for (const ReportKind &k : reportKinds())
        QTest::newRow(k.name.toUtf8()) << k.name;
}

// Puts a plot code holding markup and an ampersand into every table the reports read, then
// requires it to come out only as HTML entities.
void TestReports::databaseValuesEscaped()
{
    QFETCH(QString, kind);
    const QString plot = QStringLiteral("<b>T&1</b>");
    m_work->exec("INSERT INTO TRL140 VALUES ('S','2023-09-15','<b>T&1</b>','Soja','2024-02-20',1.0,1.0)");
    for (const char *t : {"TRL150", "TRL160", "TRL170", "TRL180"}) {
        // Each input table is padded to its schema's column count: the four key values, then 1.0
        // everywhere else.
        const int columns = store::schema::table(QLatin1String(t))->columns.size();
        QStringList values{"'S'", "'2023-09-15'", "'<b>T&1</b>'", "'Soja'"};
        while (values.size() < columns)
            values << "1.0";
        // The situation is set to 'Planejado' so that the plan and request queries select the row.
        values[store::schema::table(QLatin1String(t))->indexOf("SITPLA")] = "'Planejado'";
        m_work->exec(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(QLatin1String(t), values.join(',')));
    }
    m_work->exec("INSERT INTO TRL200 VALUES ('S','2024-02-25','<b>T&1</b>','Soja','2024-02-22',1.0,1.0,'C',1.0)");
    const QStringList doc = compose(kind);
    if (kind != reportkind::seasonResult) // the result variant lists no planned input
        QVERIFY(doc.contains(QStringLiteral("&lt;b&gt;T&amp;1&lt;/b&gt;")));
    // No report kind may write the raw markup as a line of its own.
    QVERIFY(!doc.contains(plot));
}

void TestReports::refusedNumber_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("message");
    const QString planting = "INSERT INTO TRL140 VALUES ('S','2023-09-15','T1','Soja','2024-02-20',%1,%2)";
    const QString seed = "INSERT INTO TRL150 VALUES ('S','2023-09-16','T1','Soja','Lote',1.0,1.0,1.0,1.0,%1,'%2','A','C')";
    const QString harvest = "INSERT INTO TRL200 VALUES ('S','2024-02-25','T1','Soja','2024-02-22',%1,%2,'C',1.0)";
    // A valid planting joined with ';' to the following insert, so a single exec runs both
    // statements and the bad number sits in a later table.
    const QString ok = planting.arg("1.0", "1.0") + ";";
    // Builds the expected stop message from the offending text (empty for NULL), its column and
    // table, and the planting key S, T1, Soja.
    const auto refused = [](const char *text, const char *column, const char *table) {
        return QStringLiteral("O relatório parou: o valor '%1' da coluna %2 da tabela %3 não é um número (safra S, "
                              "talhão T1, cultura Soja). Corrija o registro e gere o relatório de novo.")
            .arg(QLatin1String(text), QLatin1String(column), QLatin1String(table));
    };
    QTest::newRow("plan, no estimated sacks") << reportkind::seasonPlan << planting.arg("NULL", "1.0")
                                              << refused("", "ESTSAC", "TRL140");
    QTest::newRow("field, price not a number") << reportkind::fieldResult << planting.arg("1.0", "'abc'")
                                               << refused("abc", "PERSAC", "TRL140");
    QTest::newRow("plan, seed without cost") << reportkind::seasonPlan << ok + seed.arg("NULL", "Planejado")
                                             << refused("", "CUSSEM", "TRL150");
    QTest::newRow("result, seed cost not a number") << reportkind::seasonResult << ok + seed.arg("'12x'", "Recebido")
                                                    << refused("12x", "CUSSEM", "TRL150");
    QTest::newRow("result, harvest without sacks") << reportkind::seasonResult << ok + harvest.arg("NULL", "1.0")
                                                   << refused("", "QTDSAC", "TRL200");
    QTest::newRow("field, harvest price not a number") << reportkind::fieldResult << ok + harvest.arg("1.0", "'x'")
                                                       << refused("x", "PERSAC", "TRL200");
}

// A refused number must abort generateReport with terral::Error before anything is saved. The
// earlier REL_HTML.HTML stays byte for byte, and nothing is opened.
void TestReports::refusedNumber()
{
    QFETCH(QString, kind);
    QFETCH(QString, sql);
    QFETCH(QString, message);
    m_work->exec(sql);
    {
        // Writes an earlier report first, so the check after the failure can tell whether the file
        // was replaced. The inner scope closes the file before the report runs.
        QFile previous(m_work->file("REL_HTML.HTML"));
        QVERIFY(previous.open(QIODevice::WriteOnly));
        previous.write("previous report\r\n");
    }
    auto store = store::Store::open();
    try {
        generateReport(*store, kind, {});
        QFAIL("the report was generated");
    } catch (const terral::Error &e) {
        QCOMPARE(e.message(), message);
    }
    // The file still holds exactly the earlier content, CRLF included.
    QCOMPARE(m_work->read("REL_HTML.HTML"), QByteArray("previous report\r\n"));
    QCOMPARE(m_opener->opened, QStringList());
}

void TestReports::savedAndOpened_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("start");
    QTest::newRow("season plan") << reportkind::seasonPlan
                                 << QByteArray("<BR>\r\n<Font Size = 5>\r\n<B><U>\r\nPLANEJAMENTO DA SAFRA\r\n");
    // Kinds are compared exactly: these compose nothing, and the document is its end line alone.
    QTest::newRow("kind in other letter case") << "planejamento da safra" << QByteArray("\r\n");
    QTest::newRow("no kind") << "" << QByteArray("\r\n");
}

// generateReport saves the composed lines to REL_HTML.HTML, one CRLF per line, and by default
// passes the file to the opener.
void TestReports::savedAndOpened()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, start);
    for (const char *sql : farm)
        m_work->exec(QLatin1String(sql));
    auto store = store::Store::open();
    // A report replaces whatever the previous one wrote.
    generateReport(*store, reportkind::seedRequest, {});
    generateReport(*store, kind, {});
    const QByteArray bytes = m_work->read("REL_HTML.HTML");
    QVERIFY(bytes.startsWith(start));
    // The last composed line is empty, so a full document ends in two CRLFs. A kind that composes
    // nothing leaves only that one empty line.
    QVERIFY(bytes.endsWith("\r\n\r\n") || bytes == "\r\n");
    LineBuffer composed;
    composeReport(*store, composed, kind, {});
    // One CRLF per composed line, so the saved file holds exactly the lines composeReport
    // produces.
    QCOMPARE(bytes.count("\r\n"), composed.size());
    // Both earlier calls, the seed request and the kind under test, opened the same file name.
    QCOMPARE(m_opener->opened, (QStringList{"REL_HTML.HTML", "REL_HTML.HTML"}));

    // With OpenDocument::No the file is still written, but the opener is not called a third time.
    generateReport(*store, kind, {}, OpenDocument::No);
    QCOMPARE(m_opener->opened.size(), 2);
}

QTEST_GUILESS_MAIN(TestReports)
#include "tst_reports.moc"
