/*
 * Checks the season economics report against figures worked out by hand from a small farm, and
 * against a second computation on random farms. init fills a fresh work folder with the farm, sets
 * the pt_BR locale and hands services() a fake clock with a fixed date. run() opens the store on
 * its first call and passes it to compose with the filters. The cases cover line order and
 * grouping, filters, number texts that fail or parse, which inputs a planting takes, and the CSV
 * and HTML bytes the writers produce. randomFarm builds the SQL and the expected CSV lines
 * together, without the composer's SQL.
 */
#include "fakes.h"
#include "economics/economicsdocuments.h"
#include "fixture.h"
#include "economics/seasoneconomics.h"
#include "core/services.h"
#include "store/store.h"
#include "core/error.h"
#include <QRandomGenerator>
#include <QTest>

using namespace terral;
using namespace terral::economics;

namespace {

// Three seasons worked out by hand (pt_BR):
// S1 Soja T1 (10 ha, harvested), S1 Soja T2 (20 ha, not harvested), S1 Milho T3 (no area, no
// estimate), S2 Soja T1 (harvest rows of 0 sacks), S3 Trigo T4 (area 0, price 0); a planting
// without a start date, a second T1 row and inputs of another letter case are left out.
const char *const farm =
    "INSERT INTO EMP001 (NOMEMP, CIDEND, SIGUFS) VALUES ('Fazenda Boa Vista', 'Rio Verde', 'GO');"
    "INSERT INTO TRL080 (CODTAL, ARETAL) VALUES ('T1', 10), ('T2', 20), ('T3', NULL), ('T1', 99), ('T4', 0);"
    "INSERT INTO TRL140 VALUES ('S1','2021-10-01','T1','Soja','2022-02-01',100,50);"
    "INSERT INTO TRL140 VALUES ('S1','2021-10-05','T2','Soja','2022-02-01',200,60);"
    "INSERT INTO TRL140 VALUES ('S1','2021-11-01','T3','Milho','2022-04-01',NULL,NULL);"
    "INSERT INTO TRL140 VALUES ('S2','2022-10-01','T1','Soja','2023-02-01',80,100);"
    "INSERT INTO TRL140 VALUES ('S3','2023-05-01','T4','Trigo','2023-09-01',10,0);"
    "INSERT INTO TRL140 VALUES ('S1',NULL,'T9','Soja',NULL,500,50);"
    "INSERT INTO TRL150 (CODSFR, CODTAL, DESCUL, CUSSEM, SITPLA) VALUES "
    "  ('S1','T1','Soja',1000,'Planejado'), ('S1','T1','Soja',500,'Solicitado'), ('S1','T1','Soja',300,'Plantado'),"
    "  ('S1','T1','Soja',200,'Cancelado'), ('S1','T1','Soja',NULL,'Recebido'), ('s1','T1','Soja',7000,'Planejado'),"
    "  ('S1','T9','Soja',900,'Planejado'), ('S3','T4','Trigo',100,'Planejado');"
    "INSERT INTO TRL160 (CODSFR, CODTAL, DESCUL, CUSFER, SITPLA) VALUES "
    "  ('S1','T1','Soja',400,'Aplicado'), ('S1','T1','Soja',100,'Outro');"
    "INSERT INTO TRL170 (CODSFR, CODTAL, DESCUL, CUSFER, SITPLA) VALUES ('S1','T2','Soja',600,'Recebido');"
    "INSERT INTO TRL180 (CODSFR, CODTAL, DESCUL, CUSDIE, SITPLA) VALUES "
    "  ('S1','T2','Soja',180,NULL), ('S1','T3','Milho',250,'Utilizado');"
    "INSERT INTO TRL200 (CODSFR, CODTAL, DESCUL, QTDSAC, PERSAC) VALUES "
    "  ('S1','T1','Soja',40,55), ('S1','T1','Soja',60,60), ('S1','T1','Soja',NULL,70), ('S2','T1','Soja',0,90);";

// Joins a line's cells with '|' so each expectation reads as one string. The cells match what the
// CSV writes: S2 T1 here and in csvBytes differ only in the separator.
QString joined(const Line &l) { return fields(l).join(QLatin1Char('|')); }

} // namespace

class TestEconomics : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void figures_data();
    void figures();
    void orderAndGrouping();
    void filters_data();
    void filters();
    void noPlantings();
    void oddNumberTexts_data();
    void oddNumberTexts();
    void inputsOfTheExactKey_data();
    void inputsOfTheExactKey();
    void csvBytes();
    void csvGuardsTexts();
    void webPage();
    void webPageNumbersForReaders();
    void csvEqualsARecomputationOnRandomFarms_data();
    void csvEqualsARecomputationOnRandomFarms();

private:
    // The store is opened on the first call and reused by later calls in the same case; webPage
    // passes that same store to readHeading.
    std::vector<Line> run(const ReportFilters &f = {})
    {
        if (!m_store)
            m_store = store::Store::open();
        return compose(*m_store, f);
    }
    std::unique_ptr<testsupport::WorkFolder> m_work;
    std::unique_ptr<testsupport::LocaleGuard> m_locale;
    std::unique_ptr<store::Store> m_store;
};

void TestEconomics::init()
{
    m_work = std::make_unique<testsupport::WorkFolder>();
    m_locale = std::make_unique<testsupport::LocaleGuard>(testsupport::ptBR());
    // reset hands the clock to services(); its fixed date is the issue date the web page prints.
    auto *clock = new testsupport::FakeClock;
    clock->date = QDate(2024, 3, 9);
    services().clock.reset(clock);
    m_work->exec(QString::fromLatin1(farm));
}

void TestEconomics::cleanup()
{
    // The store is released first, then the locale and the folder that were made before it.
    m_store.reset();
    m_locale.reset();
    m_work.reset();
}

void TestEconomics::figures_data()
{
    // Index into the unfiltered lines. S1 gives T3, Subtotal Milho, T1, T2, Subtotal Soja and
    // Total as 0 to 5; S2 gives 6 to 8; S3's T4 is 9.
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("expected");
    // Safra|Talhão|Cultura|Área|Sementes|Fertilizantes|Defensivos|Diesel|Planejado|Comprometido|Realizado|Total|
    // por ha|Sacas Est.|Preço Est.|Receita Est.|Sacas Colh.|Preço Médio|Receita Real.|Prod. Est.|Prod. Real.|
    // Sacas Equil.|Sacas Equil. por ha|Preço Equil.|Margem|Margem por ha
    QTest::newRow("no area, no estimate, only used costs")
        << 0 << "S1|T3|Milho||0,00|0,00|0,00|250,00|0,00|0,00|250,00|250,00||||0,00|0,00||0,00||||||-250,00|";
    // Group sums turn missing values into 0,00, so T3's empty estimated sacks show 0,00 here.
    // Prices and per-hectare figures stay empty: they divide by 0 sacks or by no known area.
    QTest::newRow("subtotal without any area")
        << 1 << "S1||Subtotal Milho||0,00|0,00|0,00|250,00|0,00|0,00|250,00|250,00||0,00||0,00|0,00||0,00|||0,00|||"
                "-250,00|";
    // Cancelled left out, an empty cost counts 0, an unlisted situation is planned; harvested, so
    // the realised price decides: 2300 / 58 sacks to break even.
    QTest::newRow("harvested planting")
        << 2 << "S1|T1|Soja|10,00|1800,00|500,00|0,00|0,00|1100,00|500,00|700,00|2300,00|230,00|100,00|50,00|"
                "5000,00|100,00|58,00|5800,00|10,00|10,00|39,66|3,97|23,00|3500,00|350,00";
    // With no harvest, the estimates decide. Cost 780 is 600 of committed pesticide plus 180 of
    // diesel with no situation, counted as planned. Break-even sacks are 780 / 60 = 13, the
    // break-even price is 780 / 200 sacks = 3,90 and the margin is 200 × 60 − 780 = 11220.
    QTest::newRow("planting not harvested")
        << 3 << "S1|T2|Soja|20,00|0,00|0,00|600,00|180,00|180,00|600,00|0,00|780,00|39,00|200,00|60,00|12000,00|"
                "0,00||0,00|10,00|0,00|13,00|0,65|3,90|11220,00|561,00";
    // Break-even price over 100 harvested sacks of T1 and 200 estimated of T2.
    QTest::newRow("crop subtotal")
        << 4 << "S1||Subtotal Soja|30,00|1800,00|500,00|600,00|180,00|1280,00|1100,00|700,00|3080,00|102,67|300,00|"
                "56,67|17000,00|100,00|58,00|5800,00|10,00|3,33|52,66|1,76|10,27|14720,00|490,67";
    // Per-hectare figures only over the plantings whose area is known: T3's cost and loss stay out.
    // Two crops: their sacks do not add up, so every figure in sacks stays empty; money stays.
    QTest::newRow("season total of two crops")
        << 5 << "S1||Total|30,00|1800,00|500,00|600,00|430,00|1280,00|1100,00|950,00|3330,00|102,67|||17000,00|||"
                "5800,00||||||14470,00|490,67";
    // One crop: the total is its subtotal, sacks included.
    QTest::newRow("season total of one crop")
        << 8 << "S2||Total|10,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|80,00|100,00|8000,00|0,00||0,00|8,00|"
                "0,00|0,00|0,00|0,00|8000,00|800,00";
    // Harvest rows of 0 sacks are no harvest: estimates decide; no inputs cost 0.
    QTest::newRow("zero sacks harvested")
        << 6 << "S2|T1|Soja|10,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|0,00|80,00|100,00|8000,00|0,00||0,00|8,00|"
                "0,00|0,00|0,00|0,00|8000,00|800,00";
    // An area of 0 counts as no area, so every per-hectare figure is empty. A price of 0 leaves
    // break-even sacks empty (100 / 0), while the break-even price is 100 / 10 sacks = 10,00.
    QTest::newRow("area 0 and price 0")
        << 9 << "S3|T4|Trigo||100,00|0,00|0,00|0,00|100,00|0,00|0,00|100,00||10,00|0,00|0,00|0,00||0,00|||||10,00|"
                 "-100,00|";
}

void TestEconomics::figures()
{
    QFETCH(int, line);
    QFETCH(QString, expected);
    const std::vector<Line> lines = run();
    // Checked first so that a short result fails the case instead of reading past the end.
    QVERIFY(size_t(line) < lines.size());
    QCOMPARE(joined(lines[size_t(line)]), expected);
}

void TestEconomics::orderAndGrouping()
{
    // Adds a lower-case season and crop on T2, a T2 Soja planting that starts before all the
    // others, and T0 with the same start date as T1.
    m_work->exec("INSERT INTO TRL140 VALUES ('s1','2021-09-01','T2','milho','2022-01-01',1,1);"
                 "INSERT INTO TRL140 VALUES ('S1','2021-08-01','T2','Soja','2022-01-01',1,1);"
                 "INSERT INTO TRL140 VALUES ('S1','2021-10-01','T0','Soja','2022-01-01',1,1);");
    // T0 and T1 share a start date, so the plot breaks the tie. The lower-case s1/milho planting
    // joins the S1 Milho group and comes first by its earlier start. T9, which has no start date,
    // never shows.
    QStringList shape;
    for (const Line &l : run())
        shape << l.season + QLatin1Char('/') + l.plot + QLatin1Char('/') + l.cropColumn();
    // Season and crop ignore ASCII letter case, then start date, then plot.
    QCOMPARE(shape, (QStringList{"s1/T2/milho", "S1/T3/Milho", "S1//Subtotal Milho", "S1/T2/Soja", "S1/T0/Soja",
                                 "S1/T1/Soja", "S1/T2/Soja", "S1//Subtotal Soja", "S1//Total", "S2/T1/Soja",
                                 "S2//Subtotal Soja", "S2//Total", "S3/T4/Trigo", "S3//Subtotal Trigo", "S3//Total"}));
}

void TestEconomics::filters_data()
{
    QTest::addColumn<QString>("season");
    QTest::addColumn<QString>("plot");
    QTest::addColumn<QString>("crop");
    QTest::addColumn<QStringList>("plantings");

    // Plantings in report order; T9 has no start date and is absent whatever the filter.
    QTest::newRow("all") << "" << "" << "" << QStringList{"S1 T3", "S1 T1", "S1 T2", "S2 T1", "S3 T4"};
    // A filter matches anywhere in the text: '2' occurs only in S2.
    QTest::newRow("season anywhere") << "2" << "" << "" << QStringList{"S2 T1"};
    QTest::newRow("plot") << "" << "t1" << "" << QStringList{"S1 T1", "S2 T1"};
    QTest::newRow("crop in another case") << "" << "" << "SOJ" << QStringList{"S1 T1", "S1 T2", "S2 T1"};
    // 'S' and 'T' match every season and plot, so 'j' alone decides, leaving the three Soja
    // plantings.
    QTest::newRow("all three") << "S" << "T" << "j" << QStringList{"S1 T1", "S1 T2", "S2 T1"};
    QTest::newRow("nothing") << "S9" << "" << "" << QStringList{};
}

void TestEconomics::filters()
{
    QFETCH(QString, season);
    QFETCH(QString, plot);
    QFETCH(QString, crop);
    QFETCH(QStringList, plantings);
    QStringList found;
    // Sum of seed costs over the chosen plantings: 1800 for S1 T1, 100 for S3 T4 and 0 for the
    // rest. T9's 900 and the 's1' row's 7000 never reach a reported planting.
    double seeds = 0;
    // The fourth field gets a text here, and the expected plantings are the same ones the three
    // filters alone select.
    for (const Line &l : run({season, plot, crop, QStringLiteral("ignored")}))
        if (l.kind == Line::Planting) {
            found << l.season + QLatin1Char(' ') + l.plot;
            // Planting lines carry a seed cost even when it is 0, as figures shows, so the
            // optional is read directly.
            seeds += *l.figures[CostSeeds];
        }
    QCOMPARE(found, plantings);
    // The filtered plantings keep their own inputs whatever the filter.
    QCOMPARE(seeds, (plantings.contains("S1 T1") ? 1800.0 : 0.0) + (plantings.contains("S3 T4") ? 100.0 : 0.0));
}

void TestEconomics::noPlantings()
{
    m_work->exec("DELETE FROM TRL140");
    // With no plantings there are no subtotals or totals either, filtered or not.
    QVERIFY(run().empty());
    QVERIFY(run({QStringLiteral("S1"), {}, {}, {}}).empty());
}

void TestEconomics::oddNumberTexts_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("error"); // empty: no error
    QTest::addColumn<double>("totalCostOfS1T1");

    // A cost text that is not a number, on a reported planting, stops compose with a terral::Error
    // naming the text. The expected total is then unused.
    QTest::newRow("cost text") << "INSERT INTO TRL150 (CODSFR, CODTAL, DESCUL, CUSSEM) VALUES ('S1','T1','Soja','abc')"
                               << "'abc' is not a valid floating point value" << 0.0;
    // Under pt_BR, '12,5' reads as 12.5 and, being applied, adds to T1's cost: 2300 + 12.5 =
    // 2312.5.
    QTest::newRow("cost text with the locale's comma")
        << "INSERT INTO TRL160 (CODSFR, CODTAL, DESCUL, CUSFER, SITPLA) VALUES ('S1','T1','Soja','12,5','Aplicado')"
        << "" << 2312.5;
    // An empty text counts as no cost.
    QTest::newRow("empty cost text") << "INSERT INTO TRL170 (CODSFR, CODTAL, DESCUL, CUSFER) VALUES ('S1','T1','Soja','')"
                                     << "" << 2300.0;
    // The texts of cancelled inputs and of plantings left out of the report are never parsed, so
    // their bad texts raise nothing.
    QTest::newRow("cost text of a cancelled input")
        << "INSERT INTO TRL180 (CODSFR, CODTAL, DESCUL, CUSDIE, SITPLA) VALUES ('S1','T1','Soja','x','Cancelado')"
        << "" << 2300.0;
    QTest::newRow("cost text of a planting not reported")
        << "INSERT INTO TRL150 (CODSFR, CODTAL, DESCUL, CUSSEM) VALUES ('S1','T9','Soja','abc')" << "" << 2300.0;
    // Number texts on the planting itself and on harvest rows fail in the same way as costs.
    QTest::newRow("estimated sacks text") << "UPDATE TRL140 SET ESTSAC = 'cem' WHERE CODTAL = 'T2'"
                                          << "'cem' is not a valid floating point value" << 0.0;
    QTest::newRow("harvest price text")
        << "INSERT INTO TRL200 (CODSFR, CODTAL, DESCUL, QTDSAC, PERSAC) VALUES ('S1','T1','Soja',1,'R$ 5')"
        << "'R$ 5' is not a valid floating point value" << 0.0;
}

void TestEconomics::oddNumberTexts()
{
    QFETCH(QString, sql);
    QFETCH(QString, error);
    QFETCH(double, totalCostOfS1T1);
    m_work->exec(sql);
    // If an error is expected and none comes, QVERIFY2 fails. If one comes unexpectedly, its
    // message is compared with the empty text and the comparison fails.
    try {
        const std::vector<Line> lines = run();
        QVERIFY2(error.isEmpty(), "no error raised");
        // Index 2 of the unfiltered report is S1 T1, as figures_data shows; checking the plot
        // keeps that index honest.
        QCOMPARE(lines[2].plot, QStringLiteral("T1"));
        QCOMPARE(*lines[2].figures[CostTotal], totalCostOfS1T1);
    } catch (const terral::Error &e) {
        QCOMPARE(e.message(), error);
    }
}

// An input belongs to the plantings whose season, plot and crop it names, as the season reports
// match them: every planting of that key takes it, a missing plot matches nothing.
void TestEconomics::inputsOfTheExactKey_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QList<double>>("costs"); // Custo Total of each S6 planting, then of the season
    // A planting with no plot takes no input, not even one that also has no plot. The planting
    // costs 0, and so does the season total; the expected list leaves out subtotals.
    QTest::newRow("no plot on either side")
        << "INSERT INTO TRL140 VALUES ('S6','2024-01-01',NULL,'Soja','2024-05-01',1,1);"
           "INSERT INTO TRL150 (CODSFR, CODTAL, DESCUL, CUSSEM) VALUES ('S6',NULL,'Soja',100);"
        << QList<double>{0, 0};
    // Each planting of one key takes the whole set of inputs (100 of seeds + 30 of diesel = 130),
    // so the season total counts them twice: 260.
    QTest::newRow("the same key planted twice")
        << "INSERT INTO TRL140 VALUES ('S6','2024-01-01','T1','Soja','2024-05-01',1,1);"
           "INSERT INTO TRL140 VALUES ('S6','2024-02-01','T1','Soja','2024-06-01',1,1);"
           "INSERT INTO TRL150 (CODSFR, CODTAL, DESCUL, CUSSEM) VALUES ('S6','T1','Soja',100);"
           "INSERT INTO TRL180 (CODSFR, CODTAL, DESCUL, CUSDIE, SITPLA) VALUES ('S6','T1','Soja',30,'Utilizado');"
        << QList<double>{130, 130, 260};
    // Inputs match the crop in exact letter case, unlike the report's grouping, so only the 5 of
    // 'Soja' is taken.
    QTest::newRow("a crop in another letter case")
        << "INSERT INTO TRL140 VALUES ('S6','2024-01-01','T1','Soja','2024-05-01',1,1);"
           "INSERT INTO TRL150 (CODSFR, CODTAL, DESCUL, CUSSEM) VALUES ('S6','T1','SOJA',100), ('S6','T1','Soja',5);"
        << QList<double>{5, 5};
}

void TestEconomics::inputsOfTheExactKey()
{
    QFETCH(QString, sql);
    QFETCH(QList<double>, costs);
    m_work->exec(sql);
    QList<double> found;
    // Subtotals are skipped, so with one crop the list holds each planting's total and then the
    // season total.
    for (const Line &l : run({QStringLiteral("S6"), {}, {}, {}}))
        if (l.kind != Line::CropSubtotal)
            found << *l.figures[CostTotal];
    QCOMPARE(found, costs);
}

void TestEconomics::csvBytes()
{
    // Only S2 is written: one planting, its subtotal and the total, each the same as in figures.
    writeCsv(run({QStringLiteral("S2"), {}, {}, {}}));
    // The file uses a single-byte encoding, ';' between cells, a decimal comma and CRLF line ends.
    // Literals are split after escapes such as \xe9 so that the following letters are not read as
    // further hex digits.
    const QByteArray expected =
        "Safra;Talh\xe3o;Cultura;\xc1rea (ha);Custo Sementes;Custo Fertilizantes;Custo Defensivos;Custo \xd3leo Diesel;"
        "Custo Planejado;Custo Comprometido;Custo Realizado;Custo Total;Custo por ha;Sacas Estimadas;Pre\xe7o Estimado;"
        "Receita Estimada;Sacas Colhidas;Pre\xe7o M\xe9" "dio Realizado;Receita Realizada;"
        "Produtividade Estimada (sc/ha);Produtividade Realizada (sc/ha);Sacas de Equil\xed" "brio;"
        "Sacas de Equil\xed" "brio por ha;Pre\xe7o de Equil\xed" "brio;Margem;Margem por ha\r\n"
        "S2;T1;Soja;10,00;0,00;0,00;0,00;0,00;0,00;0,00;0,00;0,00;0,00;80,00;100,00;8000,00;0,00;;0,00;8,00;0,00;"
        "0,00;0,00;0,00;8000,00;800,00\r\n"
        "S2;;Subtotal Soja;10,00;0,00;0,00;0,00;0,00;0,00;0,00;0,00;0,00;0,00;80,00;100,00;8000,00;0,00;;0,00;8,00;"
        "0,00;0,00;0,00;0,00;8000,00;800,00\r\n"
        "S2;;Total;10,00;0,00;0,00;0,00;0,00;0,00;0,00;0,00;0,00;0,00;80,00;100,00;8000,00;0,00;;0,00;8,00;0,00;"
        "0,00;0,00;0,00;8000,00;800,00\r\n";
    QCOMPARE(m_work->read(QString::fromLatin1(csvFile)), expected);
}

void TestEconomics::csvGuardsTexts()
{
    // The plot starts with '-' and holds a ';', and the crop starts with '='.
    m_work->exec("INSERT INTO TRL140 VALUES ('S4','2024-01-01','-T;1','=1+1','2024-05-01',1,1);");
    LineBuffer b;
    composeCsv(run({QStringLiteral("S4"), {}, {}, {}}), b);
    // Heading, planting, subtotal and total give four lines.
    QCOMPARE(b.size(), 4);
    // Texts beginning with '-' or '=' get a leading apostrophe, and a cell holding ';' is also
    // quoted. The subtotal's label begins with 'Subtotal', so its '=' gets no apostrophe.
    QVERIFY2(b.lines()[1].startsWith(QStringLiteral("S4;\"'-T;1\";'=1+1;")), qPrintable(b.lines()[1]));
    QVERIFY2(b.lines()[2].startsWith(QStringLiteral("S4;;Subtotal =1+1;")), qPrintable(b.lines()[2]));
}

void TestEconomics::webPage()
{
    m_work->exec("INSERT INTO TRL140 VALUES ('S5','2024-01-01','T1','<b>&Caf\u00e9','2024-05-01',1,1);");
    const ReportFilters f{QStringLiteral("S5"), {}, {}, {}};
    const std::vector<Line> lines = run(f);
    writeHtml(lines, readHeading(*m_store, f));
    const QByteArray page = m_work->read(QString::fromLatin1(htmlFile));
    QVERIFY(page.startsWith("<!DOCTYPE html>\r\n"));
    QVERIFY(page.contains("<meta charset=\"windows-1252\">"));
    QVERIFY(page.contains("<p>Fazenda Boa Vista &ndash; Rio Verde - GO</p>"));
    QVERIFY(page.contains("Safra: S5 \xb7 Talh\xe3o: todos \xb7 Cultura: todas"));
    // The issue date is the fake clock's, in pt_BR day/month/year order.
    QVERIFY(page.contains("Emitido em 09/03/2024"));
    QVERIFY(page.contains("<td>&lt;b&gt;&amp;Caf\xe9</td>"));
    QVERIFY(page.contains("<td>Subtotal &lt;b&gt;&amp;Caf\xe9</td>"));
    // Only escaped forms may appear, so any crop written unescaped fails this check.
    QVERIFY(!page.contains("<b>"));
    // Three report lines plus one more row, for the column headings.
    QCOMPARE(page.count("<tr"), 4);
    QVERIFY(page.endsWith("</html>\r\n"));
}

// The web page writes amounts grouped and heads money with R$; the CSV keeps plain numbers.
void TestEconomics::webPageNumbersForReaders()
{
    // 25000 sacks at 57.8834 and a seed cost above a million, so the page's amounts need group
    // separators.
    m_work->exec("INSERT INTO TRL140 VALUES ('S6','2024-01-01','T1','Soja','2024-05-01',25000,57.8834);"
                 "INSERT INTO TRL150 (CODSFR, CODTAL, DESCUL, CUSSEM, SITPLA) VALUES ('S6','T1','Soja',1447115.08,'Planejado');");
    const ReportFilters f{QStringLiteral("S6"), {}, {}, {}};
    const std::vector<Line> lines = run(f);
    writeHtml(lines, readHeading(*m_store, f));
    writeCsv(lines);
    const QByteArray page = m_work->read(QString::fromLatin1(htmlFile));
    QVERIFY(page.contains("<td class=\"n\">1.447.115,08</td>"));
    // No cell may show a negative zero.
    QVERIFY(page.contains("<td class=\"n\">-0,00</td>") == false);
    QVERIFY(page.contains("<th>Custo Sementes (R$)</th>"));
    QVERIFY(page.contains("<th>Pre\xe7o Estimado (R$/sc)</th>"));
    QVERIFY(page.contains("<th>Margem por ha (R$/ha)</th>"));
    QVERIFY(page.contains("<th>Sacas Estimadas</th>"));
    QVERIFY(page.contains("Margem: receita realizada menos o custo quando a lavoura j\xe1 foi colhida"));
    QVERIFY(page.contains("Os custos n\xe3o contam os insumos "));
    const QByteArray csv = m_work->read(QString::fromLatin1(csvFile));
    // In the CSV the same cost has no grouping and keeps the decimal comma.
    QVERIFY(csv.contains(";1447115,08;"));
    QVERIFY(!csv.contains("1.447.115"));
    QVERIFY(csv.startsWith("Safra;Talh\xe3o;Cultura;\xc1rea (ha);Custo Sementes;"));
}

namespace {

// Random farms and what their economics must be, worked out here without the composer's SQL.
struct RandomFarm {
    // Every INSERT of the farm, run as one script.
    QString sql;
    QStringList expected; // the CSV's lines after the heading
};

// Formats a value as the CSV is expected to: two decimals, a decimal comma, no grouping, and empty
// for a missing value. A value that rounds to -0,00 is written as 0,00, as the writer does.
QString plain(std::optional<double> v)
{
    if (!v)
        return QString();
    QLocale l = testsupport::ptBR();
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    QString s = l.toString(*v, 'f', 2);
    if (s == QLatin1String("-0,00"))
        s = QStringLiteral("0,00");
    return s;
}

// Divides, giving no value when the denominator is missing or zero, which matches the report's
// empty cells: over(100, 0) is empty and over(2300, 58) is about 39.66.
std::optional<double> over(double n, std::optional<double> d)
{
    return d && *d != 0 ? std::optional<double>(n / *d) : std::nullopt;
}

RandomFarm randomFarm(quint32 seed)
{
    // Seeded, so each seed always rebuilds the same farm.
    QRandomGenerator r(seed);
    RandomFarm generated;
    const QStringList seasons{"2021/22", "2022/23", "2023/24"};
    const QStringList crops{"Algodão", "Milho", "Soja"};
    const QStringList situations{"Planejado", "Solicitado", "Recebido", "Plantado", "Aplicado", "Utilizado", "Cancelado", "Outro"};
    QMap<QString, std::optional<double>> areas;
    for (int t = 1; t <= 6; ++t) {
        const QString plot = QStringLiteral("T%1").arg(t);
        // One plot in five has no area, one in five has an area of 0 and the rest get 1 to 299 ha.
        // An area of 0 is stored in SQL but kept out of the map like a missing one, because the
        // report treats it as no area (S3 T4 in figures).
        const int kind = r.bounded(5);
        const std::optional<double> area = kind == 0 ? std::nullopt : kind == 1 ? std::optional<double>(0)
                                                                                  : double(r.bounded(1, 300));
        areas.insert(plot, area && *area > 0 ? area : std::nullopt);
        generated.sql += QStringLiteral("INSERT INTO TRL080 (CODTAL, ARETAL) VALUES ('%1', %2);")
                        .arg(plot, area ? QString::number(*area) : QStringLiteral("NULL"));
    }
    // chanceOfNull is a percentage; otherwise the value is a whole number in [low, high).
    const auto numberOrNull = [&](int chanceOfNull, int low, int high) -> std::optional<double> {
        if (r.bounded(100) < chanceOfNull)
            return std::nullopt;
        return double(r.bounded(low, high));
    };
    const auto sqlOf = [](std::optional<double> v) { return v ? QString::number(*v) : QStringLiteral("NULL"); };
    int day = 0;
    for (const QString &season : seasons) {
        // A skipped season writes no lines at all, not even a total.
        if (r.bounded(4) == 0)
            continue; // a season without plantings
        // The season's plantings, ordered as the page orders them: crop, start date, plot.
        struct Planting {
            QString crop, plot;
            std::optional<double> area, sacks, price;
            // Cost per kind (seeds, fertilisers, pesticides, diesel) and per stage (planned,
            // committed, realised).
            double cost[4][3] = {};
            double harvested = 0, revenue = 0;
        };
        QList<Planting> plantings;
        for (const QString &crop : crops)
            for (int t = 1; t <= 6; ++t) {
                // Each crop and plot pair is planted with a chance of one in three.
                if (r.bounded(3) != 0)
                    continue;
                Planting p{crop, QStringLiteral("T%1").arg(t), areas.value(QStringLiteral("T%1").arg(t)),
                           numberOrNull(20, 0, 5000), numberOrNull(20, 0, 200), {}, 0, 0};
                // Start dates rise by a day with every planting, and crops are visited in the
                // report's order. So within each crop the plantings come out already in the
                // report's order.
                const QString start = QDate(2020, 1, 1).addDays(++day).toString(Qt::ISODate);
                // The end date is left NULL, and the comparison shows the report still lists these
                // plantings.
                generated.sql += QStringLiteral("INSERT INTO TRL140 VALUES ('%1','%2','%3','%4',NULL,%5,%6);")
                                .arg(season, start, p.plot, crop, sqlOf(p.sacks), sqlOf(p.price));
                // TRL160 and TRL170 both use CUSFER. CostSeeds + k below pairs this table order
                // with seeds, fertilisers, pesticides and diesel.
                const char *tables[] = {"TRL150", "TRL160", "TRL170", "TRL180"};
                const char *costs[] = {"CUSSEM", "CUSFER", "CUSFER", "CUSDIE"};
                for (int k = 0; k < 4; ++k)
                    for (int n = r.bounded(4); n > 0; --n) {
                        const std::optional<double> cost = numberOrNull(10, 0, 20000);
                        // The index one past the list gives a NULL situation, which counts as
                        // planned, like Outro.
                        const int si = r.bounded(int(situations.size()) + 1);
                        const QString situation = si == situations.size() ? QString() : situations[si];
                        generated.sql += QStringLiteral("INSERT INTO %1 (CODSFR, CODTAL, DESCUL, %2, SITPLA) VALUES ('%3','%4','%5',%6,%7);")
                                        .arg(QLatin1String(tables[k]), QLatin1String(costs[k]), season, p.plot, crop,
                                             sqlOf(cost), situation.isNull() ? QStringLiteral("NULL") : "'" + situation + "'");
                        // Cancelled inputs are still inserted but add nothing.
                        if (situation == QLatin1String("Cancelado"))
                            continue;
                        // Stage 1 (committed) for Solicitado and Recebido, 2 (realised) for
                        // Plantado, Aplicado and Utilizado, and 0 (planned) for the rest.
                        const int stage = situation == QLatin1String("Solicitado") || situation == QLatin1String("Recebido") ? 1
                                          : situation == QLatin1String("Plantado") || situation == QLatin1String("Aplicado")
                                                  || situation == QLatin1String("Utilizado")
                                              ? 2
                                              : 0;
                        // A NULL cost adds 0, as the fixture's Recebido row with no cost shows.
                        p.cost[k][stage] += cost.value_or(0);
                    }
                for (int n = r.bounded(3); n > 0; --n) {
                    // Up to two harvest rows. A missing sack count adds nothing, while a row with
                    // sacks but no price still adds its sacks and no revenue.
                    const std::optional<double> sacks = numberOrNull(15, 0, 6000), price = numberOrNull(15, 1, 150);
                    generated.sql += QStringLiteral("INSERT INTO TRL200 (CODSFR, CODTAL, DESCUL, QTDSAC, PERSAC) VALUES ('%1','%2','%3',%4,%5);")
                                    .arg(season, p.plot, crop, sqlOf(sacks), sqlOf(price));
                    p.harvested += sacks.value_or(0);
                    p.revenue += sacks.value_or(0) * price.value_or(0);
                }
                plantings << p;
            }
        // Sums over a group: plain sums, per-hectare sums over the plantings with an area.
        struct Group {
            // sum adds every figure of each line. perArea adds only over lines with an area, and
            // the per-hectare figures divide it by their summed area. sacksForBreakEven adds the
            // sacks each planting's break-even price divided by.
            double sum[FigureCount] = {}, perArea[FigureCount] = {}, area = 0, sacksForBreakEven = 0;
            bool hasArea = false;
        };
        // Appends one expected CSV line: season, plot, crop label, then each figure through plain.
        const auto line = [&](const QString &plot, const QString &crop, const Figures &f) {
            QStringList fieldsOut{season, plot, crop};
            for (const auto &v : f)
                fieldsOut << plain(v);
            generated.expected << fieldsOut.join(QLatin1Char(';'));
        };
        // Builds a subtotal or total. Additive figures come from sum, prices are revenue over
        // sacks and per-hectare figures are perArea over the known area. The break-even price is
        // total cost over the summed sacks, for example 3080 / (100 + 200) = 10,27 for S1's Soja.
        const auto groupFigures = [](const Group &g) {
            Figures f;
            for (int i : {int(CostSeeds), int(CostFertilisers), int(CostPesticides), int(CostDiesel), int(CostPlanned),
                          int(CostCommitted), int(CostRealised), int(CostTotal), int(EstimatedSacks), int(EstimatedRevenue),
                          int(HarvestedSacks), int(RealisedRevenue), int(BreakEvenSacks), int(Margin)})
                f[size_t(i)] = g.sum[i];
            const std::optional<double> area = g.hasArea ? std::optional<double>(g.area) : std::nullopt;
            f[Area] = area;
            f[EstimatedPrice] = over(g.sum[EstimatedRevenue], g.sum[EstimatedSacks]);
            f[RealisedPrice] = over(g.sum[RealisedRevenue], g.sum[HarvestedSacks]);
            for (int i : {int(CostPerHectare), int(EstimatedYield), int(RealisedYield), int(BreakEvenSacksPerHectare),
                          int(MarginPerHectare)})
                f[size_t(i)] = over(g.perArea[i], area);
            f[BreakEvenPrice] = over(g.sum[CostTotal], g.sacksForBreakEven);
            return f;
        };
        // The summed prices and per-hectare values are never read, because groupFigures takes only
        // the additive figures from sum. The figures read through * are set for every planting
        // line built below.
        const auto add = [](Group &g, const Figures &f, double sacksForBreakEven) {
            for (int i = 0; i < FigureCount; ++i)
                g.sum[i] += f[size_t(i)].value_or(0);
            g.sacksForBreakEven += sacksForBreakEven;
            if (f[Area]) {
                g.hasArea = true;
                g.area += *f[Area];
                g.perArea[CostPerHectare] += *f[CostTotal];
                g.perArea[EstimatedYield] += f[EstimatedSacks].value_or(0);
                g.perArea[RealisedYield] += *f[HarvestedSacks];
                g.perArea[BreakEvenSacksPerHectare] += f[BreakEvenSacks].value_or(0);
                g.perArea[MarginPerHectare] += *f[Margin];
            }
        };
        Group total;
        // Counts the crops that have at least one planting, to decide whether the total keeps
        // figures in sacks.
        int cropsSeen = 0;
        for (const QString &crop : crops) {
            Group group;
            bool any = false;
            for (const Planting &p : plantings) {
                if (p.crop != crop)
                    continue;
                any = true;
                Figures f;
                f[Area] = p.area;
                double sum = 0, byStage[3] = {};
                for (int k = 0; k < 4; ++k) {
                    // Each kind's cell is its three stages together, each stage's cell is its four
                    // kinds together, and the total is the sum of the stages.
                    f[size_t(CostSeeds + k)] = p.cost[k][0] + p.cost[k][1] + p.cost[k][2];
                    for (int st = 0; st < 3; ++st)
                        byStage[st] += p.cost[k][st];
                }
                for (int st = 0; st < 3; ++st) {
                    f[size_t(CostPlanned + st)] = byStage[st];
                    sum += byStage[st];
                }
                f[CostTotal] = sum;
                f[CostPerHectare] = over(sum, p.area);
                const double estimated = p.sacks.value_or(0) * p.price.value_or(0);
                f[EstimatedSacks] = p.sacks;
                f[EstimatedPrice] = p.price;
                f[EstimatedRevenue] = estimated;
                f[HarvestedSacks] = p.harvested;
                f[RealisedRevenue] = p.revenue;
                f[RealisedPrice] = over(p.revenue, p.harvested);
                f[EstimatedYield] = over(p.sacks.value_or(0), p.area);
                f[RealisedYield] = over(p.harvested, p.area);
                // Any harvested sack switches break-even sacks, break-even price and margin from
                // the estimate to the harvest. Harvest rows of 0 sacks leave the estimate in
                // charge.
                const bool harvested = p.harvested > 0;
                f[BreakEvenSacks] = over(sum, harvested ? f[RealisedPrice] : p.price);
                // Per hectare only when break-even sacks exist; with a price of 0 and no harvest
                // there are none.
                f[BreakEvenSacksPerHectare] = f[BreakEvenSacks] ? over(*f[BreakEvenSacks], p.area) : std::nullopt;
                const double sacksForBreakEven = harvested ? p.harvested : p.sacks.value_or(0);
                f[BreakEvenPrice] = over(sum, sacksForBreakEven);
                f[Margin] = (harvested ? p.revenue : estimated) - sum;
                f[MarginPerHectare] = over(*f[Margin], p.area);
                line(p.plot, crop, f);
                add(group, f, sacksForBreakEven);
                add(total, f, sacksForBreakEven);
            }
            if (any) {
                ++cropsSeen;
                line(QString(), QStringLiteral("Subtotal ") + crop, groupFigures(group));
            }
        }
        if (cropsSeen > 0) {
            Figures f = groupFigures(total);
            // Sacks of different crops do not add up, so a season total over two or more crops
            // drops every figure counted in sacks. Money and area stay.
            if (cropsSeen > 1)
                for (Figure sacks : {EstimatedSacks, EstimatedPrice, HarvestedSacks, RealisedPrice, EstimatedYield,
                                     RealisedYield, BreakEvenSacks, BreakEvenSacksPerHectare, BreakEvenPrice})
                    f[size_t(sacks)].reset();
            line(QString(), QStringLiteral("Total"), f);
        }
    }
    return generated;
}

} // namespace

void TestEconomics::csvEqualsARecomputationOnRandomFarms_data()
{
    QTest::addColumn<quint32>("seed");
    // Twelve fixed seeds, so a failing farm can be rebuilt from its row name.
    for (quint32 seed = 1; seed <= 12; ++seed)
        QTest::addRow("farm %u", seed) << seed;
}

void TestEconomics::csvEqualsARecomputationOnRandomFarms()
{
    QFETCH(quint32, seed);
    // The hand-made farm from init goes with its folder before an empty folder is made. m_store is
    // still unset, so run() opens the store only after the new folder exists.
    m_work.reset(); // an empty farm, not the hand-made one
    m_work = std::make_unique<testsupport::WorkFolder>();
    const RandomFarm random = randomFarm(seed);
    // A farm with no plantings would compare empty with empty, so every seed must produce lines.
    QVERIFY(!random.expected.isEmpty());
    // All the inserts run in one transaction.
    m_work->exec(QStringLiteral("BEGIN;") + random.sql + QStringLiteral("COMMIT;"));
    writeCsv(run());
    // Read as Latin-1, one character per byte, so a name such as Algodão matches only if the
    // writer stored ã as a single byte.
    QStringList written = QString::fromLatin1(m_work->read(QString::fromLatin1(csvFile))).split(QStringLiteral("\r\n"));
    // The file ends with CRLF, which leaves one empty piece at the end; the heading is dropped
    // next.
    QCOMPARE(written.takeLast(), QString());
    written.removeFirst();
    QCOMPARE(written, random.expected);
}

QTEST_GUILESS_MAIN(TestEconomics)
#include "tst_economics.moc"
