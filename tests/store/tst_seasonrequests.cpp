/*
 * Tests the season requests of store/seasonrequests.h against a fixture database: reading one
 * season's plantings through a key filter, adding season codes, counting and deleting a season's
 * rows, and totalling costs by situation. Each test fills tables with SQL through WorkFolder, then
 * opens the Store and calls the season functions on its database. init creates a LocaleGuard for
 * the pt-BR locale before every test and cleanup destroys it after.
 */
#include "fixture.h"
#include "store/plantingtables.h"
#include "store/seasonrequests.h"
#include "store/store.h"
#include <QTest>

using namespace store;
using testsupport::LocaleGuard;
using testsupport::WorkFolder;

// The typed requests economics and the season copy make of the store.
class TstSeasonRequests : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_locale = std::make_unique<LocaleGuard>(testsupport::ptBR()); }
    void cleanup() { m_locale.reset(); }
    void seasonRowsExactlyInStoredOrder_data();
    void seasonRowsExactlyInStoredOrder();
    void addingASeasonTwiceKeepsOne();
    void deletingTouchesOnlyThatSeason();
    void costsLeaveCancelledOutAndFlagText();

private:
    std::unique_ptr<LocaleGuard> m_locale;
};

void TstSeasonRequests::seasonRowsExactlyInStoredOrder_data()
{
    QTest::addColumn<QString>("plot");
    QTest::addColumn<QString>("crop");
    QTest::addColumn<QStringList>("expected");
    // The 2021/22 row never appears because its code contains 2021 but the season must match
    // whole. Rows come in key order, which here is insert order, not plot order.
    QTest::newRow("no filter") << QString() << QString() << QStringList{"T2/Soja", "T1/Milho", "T10/soja"};
    // SOJ matches both Soja and soja, so the crop is compared without regard to case and anywhere
    // in the text.
    QTest::newRow("crop anywhere, any case") << QString() << QStringLiteral("SOJ") << QStringList{"T2/Soja", "T10/soja"};
    // Plot T1 admits T10, and T1/Milho fails only on the crop, so the plot filter is not an exact
    // match.
    QTest::newRow("plot and crop") << QStringLiteral("T1") << QStringLiteral("soja") << QStringList{"T10/soja"};
}

void TstSeasonRequests::seasonRowsExactlyInStoredOrder()
{
    QFETCH(QString, plot);
    QFETCH(QString, crop);
    QFETCH(QStringList, expected);
    WorkFolder w;
    // Stored out of plot order, with a season whose code holds the other's.
    w.exec(QStringLiteral("INSERT INTO TRL140 (CODSFR, CODTAL, DESCUL) VALUES ('2021', 'T2', 'Soja'), "
                          "('2021/22', 'T3', 'Soja'), ('2021', 'T1', 'Milho'), ('2021', 'T10', 'soja')"));
    auto s = Store::open();
    const Table &table = *schema::table(QLatin1String(planting::plantingsTable));
    const int codtal = table.indexOf(QStringLiteral("CODTAL")), descul = table.indexOf(QStringLiteral("DESCUL"));
    const season::PlantingKeyFilter filter{QString(), plot, crop};
    season::SeasonRowReader rows(s->database(), table, QStringLiteral("2021"), &filter);
    QStringList got;
    qint64 previous = 0;
    while (rows.next()) {
        // Keys must strictly rise from one row to the next.
        QVERIFY(rows.key() > previous);
        previous = rows.key();
        got << rows.value(codtal).s + QLatin1Char('/') + rows.value(descul).s;
    }
    QCOMPARE(got, expected);
}

void TstSeasonRequests::addingASeasonTwiceKeepsOne()
{
    WorkFolder w;
    w.exec(QStringLiteral("INSERT INTO TRL100 (CODSFR) VALUES ('2020')"));
    auto s = Store::open();
    {
        Transaction t(s->database());
        // Adding 2021 twice and the already stored 2020 inside one transaction leaves exactly one
        // row per code.
        season::addSeasonCode(s->database(), QStringLiteral("2021"));
        season::addSeasonCode(s->database(), QStringLiteral("2021"));
        season::addSeasonCode(s->database(), QStringLiteral("2020"));
        t.commit();
    }
    QStringList codes;
    season::forEachSeasonCode(s->database(), [&](const Value &v) { codes << v.s; });
    QCOMPARE(codes, (QStringList{"2020", "2021"}));
}

void TstSeasonRequests::deletingTouchesOnlyThatSeason()
{
    WorkFolder w;
    w.exec(QStringLiteral("INSERT INTO TRL150 (CODSFR, CODTAL, DESCUL) VALUES ('A', 'T1', 'Soja'), "
                          "('A/B', 'T1', 'Soja'), ('A', 'T2', 'Soja')"));
    w.exec(QStringLiteral("INSERT INTO TRL140 (CODSFR, CODTAL, DESCUL) VALUES ('C', 'T1', 'Soja'), "
                          "('A', 'T1', 'Soja'), ('B', 'T1', 'Soja'), ('C', 'T2', 'Soja')"));
    auto s = Store::open();
    // The counts below follow the TRL150 rows: 2 for A, then 1 for A/B. So this first input entry
    // names TRL150.
    const char *seeds = planting::inputTables[0].table;
    QCOMPARE(season::seasonRowCount(s->database(), seeds, QStringLiteral("A")), 2);
    // Gives the seasons other than A that have plantings in TRL140; A itself is left out.
    QCOMPARE(season::seasonsWithPlantings(s->database(), QStringLiteral("A")), (QStringList{"C", "B"}));
    {
        Transaction t(s->database());
        season::deleteSeasonRows(s->database(), seeds, QStringLiteral("A"));
        t.commit();
    }
    QCOMPARE(season::seasonRowCount(s->database(), seeds, QStringLiteral("A")), 0);
    // A/B keeps its row because deletion matches the season code exactly, not as a prefix.
    QCOMPARE(season::seasonRowCount(s->database(), seeds, QStringLiteral("A/B")), 1);
}

void TstSeasonRequests::costsLeaveCancelledOutAndFlagText()
{
    WorkFolder w;
    w.exec(QStringLiteral("INSERT INTO TRL140 (CODSFR, CODTAL, DESCUL) VALUES ('S', 'T1', 'Soja')"));
    w.exec(QStringLiteral("INSERT INTO TRL150 (CODSFR, CODTAL, DESCUL, CUSSEM, SITPLA) VALUES "
                          "('S', 'T1', 'Soja', 10, 'Planejado'), ('S', 'T1', 'Soja', 2.5, 'Planejado'), "
                          "('S', 'T1', 'Soja', 100, 'Cancelado'), ('S', 'T1', 'Soja', '7,5', 'Recebido'), "
                          "('S', 'T1', 'Outra', 1000, 'Planejado')"));
    auto s = Store::open();
    // The season is given as lowercase s while the rows hold S, so this filter's season ignores
    // case too.
    const season::PlantingKeyFilter filter{QStringLiteral("s"), QString(), QString()};
    QStringList totals;
    const bool text = season::forEachCostTotal(s->database(), 0, filter, [&](qint64, const Value &situation, double total) {
        totals << situation.s + QLatin1Char('=') + QString::number(total);
    });
    // Planejado sums 10 and 2.5, and Cancelado is left out. The Outra row has no planting in
    // TRL140 and is not counted. Recebido's cost is the text 7,5 and counts as 0, which makes the
    // call return true.
    QCOMPARE(totals, (QStringList{"Planejado=12.5", "Recebido=0"}));
    QVERIFY(text);
    QStringList odd;
    season::forEachTextCost(s->database(), 0, filter, [&](qint64, int stage, const Value &cost) {
        odd << QString::number(stage) + QLatin1Char(':') + cost.s;
    });
    // The same text cost is reported on its own, with stage 1.
    QCOMPARE(odd, QStringList{"1:7,5"});
}

QTEST_GUILESS_MAIN(TstSeasonRequests)
#include "tst_seasonrequests.moc"
