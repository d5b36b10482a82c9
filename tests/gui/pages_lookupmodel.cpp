// Lookup lists over a large list table: one shared model of the column, rows read as shown.
#include "pages/boundcontrols.h"
#include "pages/recordmodel.h"
#include "pages_fakes.h"
#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

using pagestest::Fixture;
using store::TableCursor;
using terral::ListColumnModel;
using terral::LookupList;

namespace {
constexpr int plotCount = 5000;
QString plotName(int i) { return QStringLiteral("P%1").arg(i, 5, 10, QLatin1Char('0')); }
} // namespace

class TestLookupModel : public QObject
{
    Q_OBJECT
private slots:
    void listsOfOneColumnShareOneModelReadOnDemand();
    void keyboardChoiceFarDownWritesAndMovesTheList();
    void pendingChangeInTheListTableShowsInEveryList();
};

static void seed(Fixture &f)
{
    f.folder.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                 "INSERT INTO TRL080 (CODTAL) SELECT printf('P%05d', i) FROM n;"
                                 "INSERT INTO TRL140 (CODSFR, CODTAL) VALUES ('S', 'P04321'), ('S', 'P00002')")
                      .arg(plotCount - 1));
}

void TestLookupModel::listsOfOneColumnShareOneModelReadOnDemand()
{
    Fixture f;
    seed(f);
    store::Store &db = f.open();
    TableCursor &plantings = db.table(QStringLiteral("TRL140"));
    TableCursor &plots = db.table(QStringLiteral("TRL080"));
    QWidget w;
    auto *layout = new QVBoxLayout(&w);
    std::vector<LookupList *> lists;
    for (int i = 0; i < 7; ++i)
        lists.push_back(new LookupList(plantings, QStringLiteral("CODTAL"), plots, &w));
    for (LookupList *l : lists)
        layout->addWidget(l);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    auto *model = qobject_cast<ListColumnModel *>(lists.front()->model());
    QVERIFY(model);
    for (LookupList *l : lists) {
        QCOMPARE(l->model(), model);
        QCOMPARE(l->count(), plotCount);
        QCOMPARE(l->currentText(), plotName(4321));
    }
    // Seven lists of five thousand items, and the list table keeps no more than its bound.
    QVERIFY(plots.keptRowCount() <= TableCursor::keptRows);
    QVERIFY(plots.keptRowCount() < plotCount);
    QCOMPARE(plots.currentRow(), 4321);
    // A list made later for another column gets a model of its own.
    LookupList other(plantings, QStringLiteral("CODSFR"), db.table(QStringLiteral("TRL100")));
    QVERIFY(other.model() != model);
}

void TestLookupModel::keyboardChoiceFarDownWritesAndMovesTheList()
{
    Fixture f;
    seed(f);
    store::Store &db = f.open();
    TableCursor &plantings = db.table(QStringLiteral("TRL140"));
    TableCursor &plots = db.table(QStringLiteral("TRL080"));
    QWidget w;
    auto *layout = new QVBoxLayout(&w);
    auto *list = new LookupList(plantings, QStringLiteral("CODTAL"), plots, &w);
    layout->addWidget(list);
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    list->setFocus();

    QTest::keyClick(list, Qt::Key_Down);

    QCOMPARE(plantings.state(), TableCursor::Edit);
    QCOMPARE(plantings.text(QStringLiteral("CODTAL")), plotName(4322));
    QCOMPARE(list->currentText(), plotName(4322));
    plantings.post();
    QCOMPARE(f.stored(QStringLiteral("TRL140"), 0, QStringLiteral("CODTAL")), plotName(4322));
    // The next planting's value is found far up; showing it moves the list table there.
    plantings.next();
    QCOMPARE(list->currentText(), plotName(2));
    QCOMPARE(plots.currentRow(), 2);
}

void TestLookupModel::pendingChangeInTheListTableShowsInEveryList()
{
    Fixture f;
    seed(f);
    store::Store &db = f.open();
    TableCursor &plantings = db.table(QStringLiteral("TRL140"));
    TableCursor &plots = db.table(QStringLiteral("TRL080"));
    LookupList a(plantings, QStringLiteral("CODTAL"), plots);
    LookupList b(plantings, QStringLiteral("CODTAL"), plots);
    QCOMPARE(a.currentText(), plotName(4321));
    // The plot the planting names is renamed, not yet posted: the item changes in both lists and
    // the planting's value is no longer among the items.
    plots.moveTo(4321);
    plots.setText(0, QStringLiteral("RENOMEADO"));
    QCOMPARE(a.itemText(4321), QStringLiteral("RENOMEADO"));
    QCOMPARE(b.itemText(4321), QStringLiteral("RENOMEADO"));
    QCOMPARE(a.currentIndex(), -1);
    QCOMPARE(b.currentText(), QString());
    // Dropped, the value is found again.
    plots.cancel();
    QCOMPARE(a.currentIndex(), 4321);
    QCOMPARE(b.currentText(), plotName(4321));
    // A new plot at the top shifts every item; the shown one follows.
    plots.moveTo(0);
    plots.insert();
    plots.setText(0, QStringLiteral("NOVO"));
    plots.post();
    QCOMPARE(a.count(), plotCount + 1);
    QCOMPARE(a.itemText(0), QStringLiteral("NOVO"));
    QCOMPARE(a.currentIndex(), 4322);
    QCOMPARE(b.currentText(), plotName(4321));
}

QTEST_MAIN(TestLookupModel)
#include "pages_lookupmodel.moc"
