// The report filters' item lists, read from their tables without a window.
#include "fixture.h"
#include "documents/filterlists.h"
#include "store/store.h"
#include "store/tablecursor.h"
#include <QTest>

using namespace terral;

// Lets FilterList values be used as a QTest data column.
Q_DECLARE_METATYPE(terral::FilterList)

class TestFilterLists : public QObject
{
    Q_OBJECT
private slots:
    void items_data();
    void items();
    void eachListReadsOnlyItsTable();
};

// Each row gives the list, the SQL put into a fresh work folder before the store opens (empty:
// nothing inserted), and the items expected in order.
void TestFilterLists::items_data()
{
    QTest::addColumn<FilterList>("list");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QStringList>("items");

    QTest::newRow("seasons, in stored order, not sorted")
        << FilterList::Season << "INSERT INTO TRL100 VALUES ('2024/25'), ('2023/24'), ('2010')"
        << QStringList{"2024/25", "2023/24", "2010"};
    QTest::newRow("no seasons: no items, not even an empty one") << FilterList::Season << "" << QStringList();
    QTest::newRow("plots: the code only, repeated codes kept")
        << FilterList::Plot
        << "INSERT INTO TRL080 (CODTAL, LOCTAL) VALUES ('T02', 'Sede'), ('T01', 'Rio'), ('T02', 'Morro')"
        << QStringList{"T02", "T01", "T02"};
    // A NULL code still yields an item, as an empty string, so items and rows stay one to one.
    QTest::newRow("a plot without code is an empty item")
        << FilterList::Plot << "INSERT INTO TRL080 (CODTAL, LOCTAL) VALUES ('T01', 'Sede'), (NULL, 'Rio')"
        << QStringList{"T01", ""};
    // Items are not trimmed, case-folded or sorted: "Feijão " keeps its trailing space.
    QTest::newRow("crops, as stored: letter case, accents, spaces")
        << FilterList::Crop << "INSERT INTO TRL090 VALUES ('soja'), ('Feijão '), ('Milho safrinha')"
        << QStringList{"soja", "Feijão ", "Milho safrinha"};
    QTest::newRow("one crop") << FilterList::Crop << "INSERT INTO TRL090 VALUES ('Trigo')" << QStringList{"Trigo"};
}

// Every row's first column as the person sees it, in the table's order; the walk leaves the
// shared cursor on the last row, where the report page always left it.
void TestFilterLists::items()
{
    QFETCH(FilterList, list);
    QFETCH(QString, rows);
    QFETCH(QStringList, items);
    testsupport::WorkFolder folder;
    // Empty SQL runs nothing, so the table stays empty for the "no seasons" row.
    if (!rows.isEmpty())
        folder.exec(rows);
    // Opened only after the inserts, so the store reads the rows just put in.
    const auto store = store::Store::open();

    QCOMPARE(filterListItems(*store, list), items);
    // The cursor is looked up by the table name filterListTable gives, the same one the list was
    // read from.
    store::TableCursor &table = store->table(filterListTable(list));
    // An empty list leaves no last row to check; otherwise, for example, three seasons leave
    // currentRow at 2.
    if (!items.isEmpty())
        QCOMPARE(table.currentRow(), int(items.size()) - 1);
    // Read again, the same: the walk starts from the first row wherever the cursor stood.
    QCOMPARE(filterListItems(*store, list), items);
}

void TestFilterLists::eachListReadsOnlyItsTable()
{
    testsupport::WorkFolder folder;
    // Each table gets a single distinct value, so an item read from the wrong table would show up.
    folder.exec("INSERT INTO TRL100 VALUES ('2023/24'); INSERT INTO TRL080 (CODTAL) VALUES ('T01');"
                "INSERT INTO TRL090 VALUES ('Soja')");
    const auto store = store::Store::open();
    // The fixed mapping: Season to TRL100, Plot to TRL080, Crop to TRL090.
    QCOMPARE(filterListTable(FilterList::Season), QStringLiteral("TRL100"));
    QCOMPARE(filterListTable(FilterList::Plot), QStringLiteral("TRL080"));
    QCOMPARE(filterListTable(FilterList::Crop), QStringLiteral("TRL090"));
    QCOMPARE(filterListItems(*store, FilterList::Season), QStringList{"2023/24"});
    QCOMPARE(filterListItems(*store, FilterList::Plot), QStringList{"T01"});
    QCOMPARE(filterListItems(*store, FilterList::Crop), QStringList{"Soja"});
}

// Needs only a QCoreApplication: no window is created.
QTEST_GUILESS_MAIN(TestFilterLists)
#include "tst_filterlists.moc"
