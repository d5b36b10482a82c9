/*
 * Tests search contexts, the statements composed from them, and SearchRun as it runs searches,
 * picks the matching table record, deletes rows and reads large results. The statement tests need
 * no database. The other tests fill a fresh WorkFolder through exec, open a Store, and drive a
 * SearchRun on that store's searchQuery, table cursors and detailQuery. init and cleanup wrap
 * every test function in a pt_BR locale, so decimal commas and day-first date texts are what the
 * searches match. Expected rows and keys are traced by hand from the inserted data and the
 * statements' "order by" columns.
 */
#include "core/messages.h"
#include "fixture.h"
#include "search/searchcontext.h"
#include "search/searchrun.h"
#include "store/store.h"
#include "core/error.h"
#include <QTest>

using namespace terral;
using testsupport::LocaleGuard;
using testsupport::WorkFolder;

class TstSearchRun : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test function, so every test starts under the pt_BR locale. A test that
    // needs another locale, such as pickPlanningRecord, nests its own guard inside this one.
    void init() { m_locale = std::make_unique<LocaleGuard>(testsupport::ptBR()); }
    // Runs after each test function and destroys the guard made in init, so no test's locale
    // setting carries over to the next test.
    void cleanup() { m_locale.reset(); }

    void everyContextIsComplete();
    void setUpStatement_data();
    void setUpStatement();
    void searchStatement_data();
    void searchStatement();
    void whereColumns_data();
    void whereColumns();
    void refusedChoices_data();
    void refusedChoices();
    void search_data();
    void search();
    void refusedChoiceLeavesTheResult();
    void pickPlot_data();
    void pickPlot();
    void pickPlanningRecord_data();
    void pickPlanningRecord();
    void pickOnEmptyResult_data();
    void pickOnEmptyResult();
    void deleteCurrentRow_data();
    void deleteCurrentRow();
    void nothingToDelete_data();
    void nothingToDelete();
    void largeResultReadsOnDemandInTheSameOrder_data();
    void largeResultReadsOnDemandInTheSameOrder();
    void pickInALargeTable();

private:
    // Held through a pointer so that init and cleanup can create and end one guard per test
    // function.
    std::unique_ptr<LocaleGuard> m_locale;
};

// Looks a context up by its keyword. qFatal stops the whole test run when the keyword is unknown,
// so callers always get a real context. The lookup tells letter case apart, as
// everyContextIsComplete shows with "ttalhoes".
static const SearchContext &ctx(const char *keyword)
{
    const SearchContext *c = findSearchContext(QLatin1String(keyword));
    if (!c)
        qFatal("no context %s", keyword);
    return *c;
}

// Gathers one column's text from every row, in result order. A result with no rows gives an empty
// list, which is what the "no match" cases compare against.
static QStringList column(store::Query &q, int col)
{
    QStringList out;
    for (int r = 0; r < q.rowCount(); ++r)
        out << q.text(r, col);
    return out;
}

// Checks the shape of every context against its schema table. There must be exactly 8 contexts.
// Grid and CSV headings need one entry per column. Web headings need 3 entries for contexts with a
// history description, else one per column. Every choice and pick key must name a real column.
void TstSearchRun::everyContextIsComplete()
{
    QCOMPARE(searchContexts().size(), 8);
    for (const SearchContext &c : searchContexts()) {
        const store::Table *t = store::schema::table(c.table);
        QVERIFY2(t, qPrintable(c.keyword));
        const int columns = int(t->columns.size());
        QCOMPARE(c.grid.size(), columns);
        QCOMPARE(c.csvHeadings.size(), columns);
        QCOMPARE(c.webHeadings.size(), c.historyDescription ? 3 : columns);
        for (const SearchContext::FieldChoice &f : c.choices)
            QVERIFY2(t->indexOf(f.column) >= 0, qPrintable(c.keyword + QLatin1Char(' ') + f.column));
        for (const SearchContext::PickKey &k : c.pickKeys)
            QCOMPARE(t->indexOf(k.column), k.position); // the key is read from the same column of the result
    }
    QVERIFY(!findSearchContext(QStringLiteral("ttalhoes")));
}

// The set-up statement is a single line selecting the whole table, ordered by the first column
// only.
void TstSearchRun::setUpStatement_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("line");
    QTest::newRow("plots") << "TTalhoes" << "select * from TRL080 order by 1";
    QTest::newRow("history") << "THistorico" << "select * from TRL085 order by 1";
    QTest::newRow("harvest results") << "TResultado" << "select * from TRL200 order by 1";
}

void TstSearchRun::setUpStatement()
{
    QFETCH(QString, context);
    QFETCH(QString, line);
    QCOMPARE(searchstatement::setUp(*findSearchContext(context)), QStringList{line});
}

void TstSearchRun::searchStatement_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("plots by location")
        << "TTalhoes" << "Localização"
        << QStringList{"select", " * FROM TRL080 ", " where LOCTAL Like :Param1", " order by 1,2"};
    QTest::newRow("plantings, all") << "TLavoura" << "(Todos)"
                                    << QStringList{"select", " * FROM TRL140 ", " ", " order by 1,2"};
    QTest::newRow("seeds by plot, plural label")
        << "TSemente" << "Talhões"
        << QStringList{"select", " * FROM TRL150 ", " where CODTAL Like :Param1", " order by 1,2"};
    QTest::newRow("pesticides by treatment")
        << "TDefensivo" << "Tratamento"
        << QStringList{"select", " * FROM TRL170 ", " where TRADEF Like :Param1", " order by 1,2"};
    QTest::newRow("harvest by loss")
        << "TResultado" << "% Perda"
        << QStringList{"select", " * FROM TRL200 ", " where PERPER Like :Param1", " order by 1,2"};
    QTest::newRow("history by date")
        << "THistorico" << "Data"
        << QStringList{"select", " * FROM TRL085 ", " where DATHIS Like :Param1", " order by 1,2"};
}

void TstSearchRun::searchStatement()
{
    QFETCH(QString, context);
    QFETCH(QString, choice);
    QFETCH(QStringList, lines);
    const auto composed = searchstatement::search(*findSearchContext(context), choice);
    QVERIFY(composed.has_value());
    QCOMPARE(*composed, lines);
    // The accepted choice must also be one of the labels the context offers, so the UI list and
    // the composer agree.
    QVERIFY(findSearchContext(context)->fieldChoiceLabels().contains(choice));
}

// Each entry splits at '=': "Área=ARETAL" gives the label "Área" and the where line " where ARETAL
// Like :Param1".
void TstSearchRun::whereColumns_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<QStringList>("choices"); // "label=COLUMN", every choice but "(Todos)", in the offered order
    QTest::newRow("plots") << "TTalhoes" << QStringList{"Talhão=CODTAL", "Localização=LOCTAL", "Área=ARETAL"};
    QTest::newRow("history") << "THistorico" << QStringList{"Talhão=CODTAL", "Data=DATHIS", "Ocorrencia=OCOTAL"};
    QTest::newRow("plantings") << "TLavoura"
                               << QStringList{"Safra=CODSFR", "Data Inicio=DATINI", "Talhões=CODTAL",
                                              "Cultura=DESCUL", "Data Colheita=DATCOL"};
    QTest::newRow("seeds") << "TSemente"
                           << QStringList{"Safra=CODSFR", "Data Inicio=DATINI", "Talhões=CODTAL", "Cultura=DESCUL",
                                          "Tipo Semente=TIPSEM", "Situação=SITPLA"};
    QTest::newRow("fertilisers") << "TFertilizante"
                                 << QStringList{"Safra=CODSFR", "Data Aplicação=DATAPL", "Talhões=CODTAL",
                                                "Cultura=DESCUL", "Fertilizante=DESFER", "Situação=SITPLA"};
    QTest::newRow("pesticides") << "TDefensivo"
                                << QStringList{"Safra=CODSFR", "Data Aplicação=DATAPL", "Talhões=CODTAL",
                                               "Cultura=DESCUL", "Defensivo=DESDEF", "Tratamento=TRADEF",
                                               "Situação=SITPLA"};
    QTest::newRow("diesel") << "TOleo"
                            << QStringList{"Safra=CODSFR", "Data Aplicação=DATAPL", "Talhões=CODTAL",
                                           "Cultura=DESCUL", "Operação=OPRREA", "Equipamento=EQPUTI",
                                           "Situação=SITPLA"};
    QTest::newRow("harvest results") << "TResultado"
                                     << QStringList{"Safra=CODSFR", "Data=DATFIN", "Talhão=CODTAL", "Cultura=DESCUL",
                                                    "Data Colheita=DATCOL", "% Perda=PERPER", "Comprador=COMSAC"};
}

void TstSearchRun::whereColumns()
{
    QFETCH(QString, context);
    QFETCH(QStringList, choices);
    const SearchContext &c = *findSearchContext(context);
    QStringList labels{QStringLiteral("(Todos)")};
    for (const QString &pair : choices) {
        const QString label = pair.section(QLatin1Char('='), 0, 0);
        labels << label;
        const auto lines = searchstatement::search(c, label);
        QVERIFY2(lines.has_value(), qPrintable(label));
        // Index 2 is the where line of the four-line statement composed by search.
        QCOMPARE(lines->at(2), QStringLiteral(" where %1 Like :Param1").arg(pair.section(QLatin1Char('='), 1)));
    }
    QCOMPARE(c.fieldChoiceLabels(), labels);
}

// Labels are compared exactly: case, trailing spaces and the empty string are all refused.
// "Talhões" is a valid label on other contexts, but on plots the label is "Talhão".
void TstSearchRun::refusedChoices_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("choice");
    QTest::newRow("planning label on plots") << "TTalhoes" << "Talhões";
    QTest::newRow("other letter case") << "TLavoura" << "cultura";
    QTest::newRow("trailing space") << "TLavoura" << "Safra ";
    QTest::newRow("empty") << "TSemente" << "";
    QTest::newRow("all, other case") << "TOleo" << "(todos)";
}

void TstSearchRun::refusedChoices()
{
    QFETCH(QString, context);
    QFETCH(QString, choice);
    // A refused label gives no statement at all, not an unfiltered one.
    QVERIFY(!searchstatement::search(*findSearchContext(context), choice).has_value());
}

// Plantings, stored out of order; one without a start date.
static void plantings(WorkFolder &w)
{
    // The plot code is the third value, column 2, which the search cases use as their key column.
    // 'T_3' and 'TX3' test how "_" matches, and the NULL dates and costs test how empty columns
    // behave. The two plots have areas 12.5 and 112.0, so "2,5" matches only the first.
    w.exec(QStringLiteral(
        "INSERT INTO TRL140 VALUES ('2024/25', '2025-01-10', 'T_3', 'Milho', NULL, 80.0, 60.0);"
        "INSERT INTO TRL140 VALUES ('2023/24', '2023-10-01', 'T01', 'Soja', '2024-02-20', 120.5, 130.0);"
        "INSERT INTO TRL140 VALUES ('2024/25', '2024-09-15', 'T02', 'Feijão', '2024-12-01', 40.0, 250.0);"
        "INSERT INTO TRL140 VALUES ('2024/25', '2024-11-05', 'TX3', 'Algodão', NULL, 10.0, 90.0);"
        "INSERT INTO TRL140 VALUES ('2022/23', NULL, 'T4', 'Soja precoce', NULL, NULL, NULL);"));
    w.exec(QStringLiteral("INSERT INTO TRL080 VALUES ('T01', 'Sede', '-23,5', '-51,2', 12.5, NULL);"
                          "INSERT INTO TRL080 VALUES ('T02', 'Baixada', NULL, NULL, 112.0, NULL);"));
}

void TstSearchRun::search_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("keyColumn");
    QTest::addColumn<QStringList>("keys"); // in result order
    QTest::newRow("date fragment") << "TLavoura" << "Data Inicio" << "/2024" << 2 << QStringList{"T02", "TX3"};
    QTest::newRow("accented text in another case") << "TLavoura" << "Cultura" << "FEIJÃO" << 2 << QStringList{"T02"};
    QTest::newRow("percent inside the text") << "TLavoura" << "Cultura" << "s%a" << 2 << QStringList{"T4", "T01"};
    QTest::newRow("underscore is one character") << "TLavoura" << "Talhões" << "T_3" << 2 << QStringList{"TX3", "T_3"};
    QTest::newRow("empty text leaves out empty columns")
        << "TLavoura" << "Data Colheita" << "" << 2 << QStringList{"T01", "T02"};
    QTest::newRow("all ignores the text, ordered by 1,2")
        << "TLavoura" << "(Todos)" << "nada" << 2 << QStringList{"T4", "T01", "T02", "TX3", "T_3"};
    QTest::newRow("number by its decimal comma") << "TTalhoes" << "Área" << "2,5" << 0 << QStringList{"T01"};
    QTest::newRow("no match") << "TLavoura" << "Safra" << "1999" << 2 << QStringList{};
}

void TstSearchRun::search()
{
    QFETCH(QString, context);
    QFETCH(QString, choice);
    QFETCH(QString, text);
    QFETCH(int, keyColumn);
    QFETCH(QStringList, keys);
    WorkFolder w;
    plantings(w);
    auto s = store::Store::open();
    QVERIFY(SearchRun(*s).search(*findSearchContext(context), choice, text));
    QVERIFY(s->searchQuery().isOpen());
    QCOMPARE(column(s->searchQuery(), keyColumn), keys);
    // A search leaves the result on its first row, or on -1 when nothing was found.
    QCOMPARE(s->searchQuery().currentRow(), keys.isEmpty() ? -1 : 0);
}

// A search with an unknown label must fail with the unknownSearchField message and leave the open
// set-up result untouched: same SQL, still open, same 5 rows.
void TstSearchRun::refusedChoiceLeavesTheResult()
{
    WorkFolder w;
    plantings(w);
    auto s = store::Store::open();
    SearchRun run(*s);
    run.setUp(ctx("TLavoura"));
    QCOMPARE(s->searchQuery().sql(), QStringList{"select * from TRL140 order by 1"});
    QCOMPARE(s->searchQuery().rowCount(), 5);
    const Result<void> refused = run.search(ctx("TLavoura"), QStringLiteral("Nada"), QStringLiteral("soja"));
    QVERIFY(!refused);
    QCOMPARE(refused.error().message(), messages::unknownSearchField(QStringLiteral("Nada")));
    QCOMPARE(s->searchQuery().sql(), QStringList{"select * from TRL140 order by 1"});
    QVERIFY(s->searchQuery().isOpen());
    QCOMPARE(s->searchQuery().rowCount(), 5);
}

// Plots are inserted in the table order A2, t10, T1, B. Picking "T1" lands on t10, because t10
// comes first in table order and starts with "T1" when case is ignored.
void TstSearchRun::pickPlot_data()
{
    QTest::addColumn<QString>("picked");
    QTest::addColumn<QString>("current");
    QTest::newRow("beginning of a longer code, first in table order") << "T1" << "t10";
    QTest::newRow("letter case ignored") << "t10" << "t10";
    QTest::newRow("exact") << "B" << "B";
}

void TstSearchRun::pickPlot()
{
    QFETCH(QString, picked);
    QFETCH(QString, current);
    WorkFolder w;
    w.exec(QStringLiteral("INSERT INTO TRL080 (CODTAL) VALUES ('A2'); INSERT INTO TRL080 (CODTAL) VALUES ('t10');"
                          "INSERT INTO TRL080 (CODTAL) VALUES ('T1'); INSERT INTO TRL080 (CODTAL) VALUES ('B');"));
    auto s = store::Store::open();
    SearchRun run(*s);
    run.setUp(ctx("TTalhoes"));
    // The row is found by its text, since where "T1" and "t10" sort under "order by 1" depends on
    // the database's collation.
    const int row = int(column(s->searchQuery(), 0).indexOf(picked));
    QVERIFY(row >= 0);
    s->searchQuery().moveTo(row);
    // Moving the table to its last record first shows that pick sets the table position itself.
    s->table(QStringLiteral("TRL080")).last();
    QVERIFY(run.pick(ctx("TTalhoes")));
    QCOMPARE(s->table(QStringLiteral("TRL080")).text(QStringLiteral("CODTAL")), current);
}

// Under "order by 1,2" the result reads: S1/09-01 (table row 0), S1/10-01 (row 2), S2/09-01 (row
// 1), S2/09-01 (row 3). Picking result row 2 or 3 lands on table row 1, the first record in table
// order with those keys. The en_US case gives the same rows, so matching does not depend on the
// locale's date format.
void TstSearchRun::pickPlanningRecord_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("pickedRow");  // in the result, ordered by 1,2
    QTest::addColumn<int>("tableRow");   // made current
    QTest::newRow("second date of the same plan") << "pt_BR" << 1 << 2;
    QTest::newRow("first date of the same plan") << "pt_BR" << 0 << 0;
    QTest::newRow("dates in another locale") << "en_US" << 1 << 2;
    QTest::newRow("equal keys: the first in table order") << "pt_BR" << 2 << 1;
    QTest::newRow("equal keys, other row picked") << "pt_BR" << 3 << 1;
}

void TstSearchRun::pickPlanningRecord()
{
    QFETCH(QString, locale);
    QFETCH(int, pickedRow);
    QFETCH(int, tableRow);
    // Nested over the init guard for just this test.
    LocaleGuard g{QLocale(locale)};
    WorkFolder w;
    // Rows 0 and 2 differ only by the date; rows 1 and 3 agree on every key and differ in cost.
    w.exec(QStringLiteral(
        "INSERT INTO TRL150 (CODSFR, DATINI, CODTAL, DESCUL, TIPSEM, CUSSEM) VALUES ('S1', '2024-09-01', 'T01', 'Soja', 'BMX', 1.0);"
        "INSERT INTO TRL150 (CODSFR, DATINI, CODTAL, DESCUL, TIPSEM, CUSSEM) VALUES ('S2', '2024-09-01', 'T01', 'Soja', 'BMX', 2.0);"
        "INSERT INTO TRL150 (CODSFR, DATINI, CODTAL, DESCUL, TIPSEM, CUSSEM) VALUES ('S1', '2024-10-01', 'T01', 'Soja', 'BMX', 3.0);"
        "INSERT INTO TRL150 (CODSFR, DATINI, CODTAL, DESCUL, TIPSEM, CUSSEM) VALUES ('S2', '2024-09-01', 'T01', 'Soja', 'BMX', 4.0);"));
    auto s = store::Store::open();
    SearchRun run(*s);
    QVERIFY(run.search(ctx("TSemente"), QStringLiteral("(Todos)"), QString()));
    s->searchQuery().moveTo(pickedRow);
    s->table(QStringLiteral("TRL150")).last(); // the walk starts from the first record all the same
    QVERIFY(run.pick(ctx("TSemente")));
    QCOMPARE(s->table(QStringLiteral("TRL150")).currentRow(), tableRow);
}

// With an empty result, picking a plot finds table row 0. A planting pick succeeds only when some
// record has every key column empty. Otherwise it fails and leaves the table on its last row, row
// 2 of three.
void TstSearchRun::pickOnEmptyResult_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("rows"); // inserted into the context table
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("tableRow");
    QTest::newRow("plots: the first stays") << "TTalhoes"
                                            << "INSERT INTO TRL080 (CODTAL) VALUES ('P1');"
                                               "INSERT INTO TRL080 (CODTAL) VALUES ('P2');"
                                            << true << 0;
    QTest::newRow("plantings: the last when no record has empty keys")
        << "TLavoura"
        << "INSERT INTO TRL140 (CODSFR, CODTAL, DESCUL) VALUES ('S', 'P1', 'Soja');"
           "INSERT INTO TRL140 (CODSFR, CODTAL, DESCUL) VALUES ('S', 'P2', 'Soja');"
           "INSERT INTO TRL140 (CODSFR, CODTAL, DESCUL) VALUES ('S', 'P3', 'Soja');"
        << false << 2;
    QTest::newRow("plantings: the record with empty keys")
        << "TLavoura"
        << "INSERT INTO TRL140 (CODSFR, CODTAL, DESCUL) VALUES ('S', 'P1', 'Soja');"
           "INSERT INTO TRL140 (ESTSAC) VALUES (5.0);"
           "INSERT INTO TRL140 (CODSFR, CODTAL, DESCUL) VALUES ('S', 'P3', 'Soja');"
        << true << 1;
}

void TstSearchRun::pickOnEmptyResult()
{
    QFETCH(QString, context);
    QFETCH(QString, rows);
    QFETCH(bool, found);
    QFETCH(int, tableRow);
    WorkFolder w;
    w.exec(rows);
    auto s = store::Store::open();
    SearchRun run(*s);
    const SearchContext &c = *findSearchContext(context);
    // The first offered choice with a text no row contains. The result must then be empty, as the
    // next check requires.
    QVERIFY(run.search(c, c.choices.first().label, QStringLiteral("nothing like this")));
    QCOMPARE(s->searchQuery().rowCount(), 0);
    // Row 1 is set first so that each expected row differs from where the table started, except in
    // the case where row 1 is itself the match.
    s->table(c.table).moveTo(1);
    QCOMPARE(run.pick(c), found);
    QCOMPARE(s->table(c.table).currentRow(), tableRow);
}

// The row indexes the result T4, T01, T02, TX3, T_3. Deleting the first or a middle row makes the
// next row current. Deleting the last row, T_3, makes TX3 current, since no row follows it.
void TstSearchRun::deleteCurrentRow_data()
{
    QTest::addColumn<int>("row");           // of the result, ordered by 1,2
    QTest::addColumn<QStringList>("left");  // plots of the result and of the table, ordered by 1,2
    QTest::addColumn<QString>("current");   // the plot of the result's current row afterwards
    QTest::newRow("first row") << 0 << QStringList{"T01", "T02", "TX3", "T_3"} << "T01";
    QTest::newRow("middle row") << 2 << QStringList{"T4", "T01", "TX3", "T_3"} << "TX3";
    QTest::newRow("last row") << 4 << QStringList{"T4", "T01", "T02", "TX3"} << "TX3";
}

// The row goes from the database and from the result; the one after it takes its place.
void TstSearchRun::deleteCurrentRow()
{
    QFETCH(int, row);
    QFETCH(QStringList, left);
    QFETCH(QString, current);
    WorkFolder w;
    plantings(w);
    {
        auto s = store::Store::open();
        SearchRun run(*s);
        QVERIFY(run.search(ctx("TLavoura"), QStringLiteral("(Todos)"), QString()));
        QCOMPARE(column(s->searchQuery(), 2), (QStringList{"T4", "T01", "T02", "TX3", "T_3"}));
        s->searchQuery().moveTo(row);
        QVERIFY(run.hasCurrentRow());
        QVERIFY(run.deleteCurrentRow());
        QCOMPARE(column(s->searchQuery(), 2), left);
        QCOMPARE(s->searchQuery().text(s->searchQuery().currentRow(), 2), current);
    }
    auto again = store::Store::open();
    SearchRun run(*again);
    QVERIFY(run.search(ctx("TLavoura"), QStringLiteral("(Todos)"), QString()));
    QCOMPARE(column(again->searchQuery(), 2), left);
}

void TstSearchRun::nothingToDelete_data()
{
    QTest::addColumn<bool>("tableGone"); // the set-up fails and leaves no open result
    QTest::newRow("empty result") << false;
    QTest::newRow("no open result") << true;
}

// Two ways of having nothing to delete. In one, TRL200 is dropped, so setUp throws terral::Error
// and leaves no open result. In the other, TRL200 has no rows, because plantings inserts none.
void TstSearchRun::nothingToDelete()
{
    QFETCH(bool, tableGone);
    WorkFolder w;
    plantings(w);
    auto s = store::Store::open();
    SearchRun run(*s);
    if (tableGone) {
        w.exec(QStringLiteral("DROP TABLE TRL200"));
        QVERIFY_THROWS_EXCEPTION(terral::Error, run.setUp(ctx("TResultado")));
        QVERIFY(!s->searchQuery().isOpen());
    } else {
        run.setUp(ctx("TResultado"));
        QCOMPARE(s->searchQuery().rowCount(), 0);
    }
    // Either way there is no current row, and deleting must fail without touching anything.
    QVERIFY(!run.hasCurrentRow());
    QVERIFY(!run.deleteCurrentRow());
    // Nothing else went: every planting and plot is still there.
    QVERIFY(run.search(ctx("TLavoura"), QStringLiteral("(Todos)"), QString()));
    QCOMPARE(s->searchQuery().rowCount(), 5);
    run.setUp(ctx("TTalhoes"));
    QCOMPARE(s->searchQuery().rowCount(), 2);
}

// Pesticide plans with many ties on the sorted columns, rowids with gaps, dates and numbers.
static void manyPesticides(WorkFolder &w, int count)
{
    // The recursion yields i from 0 to count-1, so count rows. For example, i = 4321 gets rowid
    // 8647 and 'Produto 4321'. Seasons repeat in three spellings that differ only by case, plots
    // repeat every 7, and the last column cycles through text, NULL, '' and accented text.
    w.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                          "INSERT INTO TRL170 (rowid, CODSFR, DATAPL, CODTAL, DESCUL, TRADEF, DESDEF, AREUTI, NRSAPL, "
                          "DOSAPL, SITPLA, NOMAGR) "
                          "SELECT 2 * i + 5, CASE i % 3 WHEN 0 THEN 'safra b' WHEN 1 THEN 'Safra A' ELSE 'SAFRA B' END, "
                          "printf('2023-%02d-%02d', 1 + i % 12, 1 + i % 28), printf('T%d', i % 7), 'Soja', "
                          "'Fungicida', printf('Produto %d', i), i * 0.5, i % 5 - 2, i / 7.0, 'Planejado', "
                          "CASE i % 4 WHEN 0 THEN 'Eng. Agr. Vinícius' WHEN 1 THEN NULL WHEN 2 THEN '' ELSE 'Ana' END "
                          "FROM n")
               .arg(count - 1));
}

// An empty choice means only setUp runs, with no search.
void TstSearchRun::largeResultReadsOnDemandInTheSameOrder_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("text");
    QTest::newRow("set-up, every row") << QString() << QString();
    QTest::newRow("all fields") << QStringLiteral("(Todos)") << QString();
    QTest::newRow("by plot") << QStringLiteral("Talhões") << QStringLiteral("t3");
    QTest::newRow("by date") << QStringLiteral("Data Aplicação") << QStringLiteral("/03/");
    QTest::newRow("nothing found") << QStringLiteral("Defensivo") << QStringLiteral("nenhum");
}

// The windowed search result is compared with the same statement read whole through detailQuery.
// Every row and column must match, in the same order, across 6000 rows.
void TstSearchRun::largeResultReadsOnDemandInTheSameOrder()
{
    QFETCH(QString, choice);
    QFETCH(QString, text);
    WorkFolder w;
    manyPesticides(w, 6000);
    auto s = store::Store::open();
    SearchRun run(*s);
    const SearchContext &c = ctx("TDefensivo");
    if (choice.isEmpty())
        run.setUp(c);
    else
        QVERIFY(run.search(c, choice, text).ok());
    store::Query &q = s->searchQuery();
    // The same statement read whole, through the other query: rows, order and texts must agree.
    store::Query &whole = s->detailQuery();
    whole.setSql(q.sql());
    if (!choice.isEmpty() && choice != QLatin1String("(Todos)"))
        whole.setParameter(0, QStringLiteral("Param1"), searchstatement::parameter(text));
    whole.open();
    QCOMPARE(q.rowCount(), whole.rowCount());
    QCOMPARE(q.columnCount(), whole.columnCount());
    // Right after opening, the query may hold at most one window of rows, not the whole result.
    QVERIFY(q.keptRowCount() < store::Query::windowRows + 1);
    int rows = 0;
    // Reading with first()/next() moves through the windows. q.text(col) reads the current row,
    // which is compared with the same row index in the whole read.
    for (q.first(); !q.eof(); q.next()) {
        for (int col = 0; col < q.columnCount(); ++col)
            QCOMPARE(q.text(col), whole.text(q.currentRow(), col));
        // Moving forward must drop old rows, so memory stays capped at keptRows whatever the
        // result size.
        QVERIFY(q.keptRowCount() <= store::Query::keptRows);
        ++rows;
    }
    QCOMPARE(rows, whole.rowCount());
    // A walk, as the exports read the result, hands the same texts in the same order, read in
    // windows of its own, and ends on the last row as a walk with next() does.
    q.moveTo(0);
    QList<QStringList> walked;
    q.walk([&](const QStringList &texts) { walked << texts; });
    QCOMPARE(walked.size(), rows);
    // Every 97th row is checked in full, plus column 5 of the last row, to sample across window
    // edges without comparing all 6000 rows twice.
    for (int r = 0; r < rows; r += 97)
        for (int col = 0; col < q.columnCount(); ++col)
            QCOMPARE(walked[r].value(col), whole.text(r, col));
    if (rows > 0)
        QCOMPARE(walked.last().value(5), whole.text(rows - 1, 5));
    // For an empty result this expects -1 (rows - 1), so the check also covers "nothing found".
    QCOMPARE(q.currentRow(), rows - 1);
    QVERIFY(q.eof());
    // Read once straight from the statement, as the command line exports: every row's texts as the
    // walk gave them, ties in the same order, and the query left closed.
    QList<QStringList> streamed;
    // stream returns how many rows it handed over. It must give exactly what walk gave, ties
    // included, and leave detailQuery closed.
    QCOMPARE(whole.stream([&](const QStringList &texts) { streamed << texts; }), rows);
    QCOMPARE(streamed, walked);
    QVERIFY(!whole.isOpen());
    // The delete check below needs at least one row.
    if (rows == 0)
        return;
    // Deleting from the result takes the row out of the table and of the result.
    q.moveTo(rows / 2);
    // The text of the row after the middle one is saved first. After the delete it must take the
    // middle index.
    const QString next = q.text(rows / 2 + 1, 5);
    QVERIFY(run.deleteCurrentRow());
    QCOMPARE(q.rowCount(), rows - 1);
    QCOMPARE(q.text(rows / 2, 5), next);
    // Reopening runs the statement against the database again, so the lower count shows the delete
    // reached the table.
    whole.open();
    QCOMPARE(whole.rowCount(), rows - 1);
}

// Picks within 6000 records. Only 'Produto 4321' matches, because i stops at 5999 and no longer
// name contains it. The record is the 4322nd in table order, so the table lands on row 4321.
void TstSearchRun::pickInALargeTable()
{
    WorkFolder w;
    manyPesticides(w, 6000);
    auto s = store::Store::open();
    SearchRun run(*s);
    const SearchContext &c = ctx("TDefensivo");
    QVERIFY(run.search(c, QStringLiteral("Defensivo"), QStringLiteral("Produto 4321")).ok());
    store::Query &q = s->searchQuery();
    QCOMPARE(q.rowCount(), 1);
    store::TableCursor &t = s->table(QStringLiteral("TRL170"));
    QVERIFY(run.pick(c));
    QCOMPARE(t.currentRow(), 4321);
    QCOMPARE(t.text(QStringLiteral("DESDEF")), QStringLiteral("Produto 4321"));
    // A record gone since the search: no match, and the table is left on its last row.
    w.exec(QStringLiteral("DELETE FROM TRL170 WHERE DESDEF = 'Produto 4321'"));
    // The table cursor is refreshed after the outside delete so it sees the row is gone. The
    // search result still holds the old row, so pick looks for a record that no longer exists.
    t.refresh();
    QVERIFY(!run.pick(c));
    QCOMPARE(t.currentRow(), t.rowCount() - 1);
    QVERIFY(t.eof());
}

// Builds a main that runs the test slots without a GUI application object.
QTEST_GUILESS_MAIN(TstSearchRun)
#include "tst_searchrun.moc"
