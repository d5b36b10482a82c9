/*
 * Checks, through the seasons grid DBGrid3, the question asked before a season is deleted and
 * which seasons remain. Each row seeds two seasons in TRL100 and rows naming "2023/24" in four
 * other tables, builds every record page and leaves only the one holding the grid visible. It then
 * clicks the chosen grid row and presses Ctrl+Delete, while the confirm answer set on the fakes
 * decides whether the delete goes through.
 */
#include "pages/describedpage.h"
#include "pages/recordgrid.h"
#include "pages/recordpage.h"
#include "pages_fakes.h"
#include <QApplication>
#include <QTest>

using namespace terral;
using pagestest::Fixture;

// Deleting a season from the seasons list (Configurações Gerais) while plantings, inputs or
// harvests still name it asks first and says how many rows stay; an unused season gets the usual
// question.
class TestSeasonDelete : public QObject
{
    Q_OBJECT
private slots:
    void asksWithWhatStays_data();
    void asksWithWhatStays();
};

void TestSeasonDelete::asksWithWhatStays_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QStringList>("left");
    // Rows naming exactly "2023/24" number 2 in TRL140, 1 in TRL150, 2 in TRL170 and 1 in TRL200;
    // the question says 2, 3 and 1, which sum to the 6 it names, and the "2023/24b" planting is
    // not counted.
    const QString used = QStringLiteral(
        "Confirm: A safra \"2023/24\" ainda tem 2 lavoura(s), 3 insumo(s) e 1 colheita(s). Se ela for apagada da lista "
        "de safras, essas 6 linha(s) continuam gravadas. Apagar a safra mesmo assim?");
    QTest::newRow("used, kept") << 0 << false << used << QStringList{"2023/24", "2024/25"};
    QTest::newRow("used, deleted") << 0 << true << used << QStringList{"2024/25"};
    // "2024/25" is named by no other row, so it gets the generic question.
    QTest::newRow("unused") << 1 << true << QStringLiteral("Confirm: Delete record?") << QStringList{"2023/24"};
}

void TestSeasonDelete::asksWithWhatStays()
{
    QFETCH(int, row);
    QFETCH(bool, answer);
    QFETCH(QString, question);
    QFETCH(QStringList, left);
    Fixture f;
    f.folder.exec("INSERT INTO TRL100 VALUES ('2023/24'), ('2024/25');"
                  "INSERT INTO TRL140 (CODSFR, CODTAL, DESCUL) VALUES ('2023/24','T1','Soja'), ('2023/24','T2','Milho'),"
                  " ('2023/24b','T1','Soja');"
                  "INSERT INTO TRL150 (CODSFR, CODTAL, DESCUL) VALUES ('2023/24','T1','Soja');"
                  "INSERT INTO TRL170 (CODSFR, CODTAL, DESCUL) VALUES ('2023/24','T1','Soja'), ('2023/24','T2','Milho');"
                  "INSERT INTO TRL200 (CODSFR, CODTAL, DESCUL) VALUES ('2023/24','T1','Soja');");
    f.messages->confirmAnswer = answer;
    QWidget holder;
    const QList<RecordPage *> pages = createRecordPages(f.open(), &holder);
    DescribedPage *settings = nullptr;
    for (RecordPage *p : pages) {
        // Only the settings page stays visible, so the grid's clicks and keys are not hidden
        // behind another page.
        p->setVisible(false);
        if (p->findChild<RecordGrid *>(QStringLiteral("DBGrid3")))
            settings = qobject_cast<DescribedPage *>(p);
    }
    QVERIFY(settings);
    settings->setVisible(true);
    holder.show();
    QApplication::setActiveWindow(&holder);
    QVERIFY(QTest::qWaitForWindowActive(&holder));
    auto *grid = settings->findChild<RecordGrid *>(QStringLiteral("DBGrid3"));
    // Clicking the centre of the row's first cell selects it, which the next line checks before
    // deleting.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, 0)).center());
    QCOMPARE(grid->cursor().currentRow(), row);
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(f.messages->confirms, QStringList{question});
    QStringList seasons;
    for (int r = 0; r < grid->cursor().rowCount(); ++r)
        seasons << grid->cursor().text(r, 0);
    QCOMPARE(seasons, left);
    // No stored row at index left.size() shows the delete reached the stored table, not just the
    // grid.
    QCOMPARE(f.stored(QStringLiteral("TRL100"), int(left.size()), QStringLiteral("CODSFR")), QStringLiteral("<no row>"));
}

QTEST_MAIN(TestSeasonDelete)
#include "pages_seasondelete.moc"
