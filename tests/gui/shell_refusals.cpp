// Leaving a record page saves what was typed there; a record the database refuses gives one box
// where the user is, is never posted again behind the user's back, and is settled by the user
// before its page is left.
#include "fixture.h"
#include "pages/recordgrid.h"
#include "shell_fakes.h"
#include "app/tiles.h"
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

using namespace shelltest;
using store::TableCursor;

namespace {

QStringList stored(const QString &table, const QString &column)
{
    auto other = store::Store::open();
    TableCursor &t = other->table(table);
    QStringList values;
    for (int r = 0; r < t.rowCount(); ++r)
        values << t.text(r, t.columnIndex(column));
    return values;
}

// The main window of a farm with two crops and two plantings of the second one, shown, active
// and logged in.
struct Farm {
    testsupport::WorkFolder folder;
    testsupport::LocaleGuard locale{testsupport::ptBR()};
    Fakes fakes;
    std::unique_ptr<Shell> shell;

    Farm()
    {
        folder.exec("INSERT INTO TRL090 (DESCUL) VALUES ('Soja'), ('Milho')");
        folder.exec("INSERT INTO TRL140 (CODSFR, CODTAL, DESCUL) VALUES ('2023/24', 'T1', 'Milho'), "
                    "('2023/24', 'T2', 'Milho'), ('2023/24', 'T3', 'Milho')");
        shell = std::make_unique<Shell>();
        shell->start();
        QApplication::setActiveWindow(&shell->window);
    }
    bool active() { return QTest::qWaitForWindowActive(&shell->window); }
    TableCursor &crops() { return shell->store->table("TRL090"); }
    QWidget *page(const char *name) { return shell->window.findChild<QWidget *>(name); }
    void clickMenuTile(const char *picture)
    {
        QTest::mouseClick(shell->window.page(1)->findChild<QWidget *>(picture), Qt::LeftButton);
    }
    void clickButton(const char *page, const char *button)
    {
        auto *b = this->page(page)->findChild<QAbstractButton *>(button);
        QVERIFY2(b, button);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Types a new crop below the last one in the settings page's crop list, and leaves it there.
    terral::RecordGrid *typeNewCrop(const QString &crop)
    {
        clickMenuTile("Image3");
        auto *grid = page("TabSheet3")->findChild<terral::RecordGrid *>("DBGrid1");
        grid->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(grid, Qt::Key_Down);
        QTest::keyClick(grid, crop.at(0).toLatin1());
        if (QLineEdit *cell = grid->cellEditor())
            QTest::keyClicks(cell, crop.mid(1));
        return grid;
    }
    QStringList errors() const { return fakes.messages->shownErrors(); }
};

} // namespace

class ShellRefusals : public QObject
{
    Q_OBJECT

private slots:
    void refusedCropReportedOnceInItsGrid_data();
    void refusedCropReportedOnceInItsGrid();
    void leavingWithRefusedCrop_data();
    void leavingWithRefusedCrop();
    void typedRepeatedCropStaysOnItsPage_data();
    void typedRepeatedCropStaysOnItsPage();
    void leavingSavesTypedEntry();
    void escapeLeavesAsBackTile_data();
    void escapeLeavesAsBackTile();
    void searchTileSavesTypedPlanting();
};

void ShellRefusals::refusedCropReportedOnceInItsGrid_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Up") << int(Qt::Key_Up);
    QTest::newRow("Down") << int(Qt::Key_Down);
    QTest::newRow("Return") << int(Qt::Key_Return);
}

// The refusal names the list and the value, in Portuguese, once; the typed crop stays to be fixed.
void ShellRefusals::refusedCropReportedOnceInItsGrid()
{
    QFETCH(int, key);
    Farm farm;
    QVERIFY(farm.active());
    terral::RecordGrid *grid = farm.typeNewCrop("Soja");
    QVERIFY(grid->cellEditor());

    QTest::keyClick(grid->cellEditor(), Qt::Key(key));
    if (key == Qt::Key_Return) // Return only closes the cell; the move that follows posts
        QTest::keyClick(grid, Qt::Key_Up);

    QCOMPARE(farm.errors().size(), 1);
    QVERIFY2(farm.errors().first().contains("\"Soja\"") && farm.errors().first().contains("culturas"),
             qPrintable(farm.errors().first()));
    QVERIFY2(!farm.errors().first().contains("UNIQUE"), qPrintable(farm.errors().first()));
    QCOMPARE(farm.crops().state(), TableCursor::Insert);
    QCOMPARE(farm.crops().text(0), QStringLiteral("Soja"));
    QCOMPARE(farm.crops().currentRow(), 2);
    QCOMPARE(stored("TRL090", "DESCUL"), (QStringList{"Soja", "Milho"}));
}

void ShellRefusals::leavingWithRefusedCrop_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("pageAfter");
    QTest::addColumn<int>("errorsAfter");
    QTest::addColumn<int>("rowsAfter");
    QTest::addColumn<QString>("typed"); // the crop typed after the refusal; empty: none

    QTest::newRow("Sim, still repeated: one more box, stays")
        << int(terral::Messages::Yes) << "TabSheet3" << 2 << 3 << QString();
    QTest::newRow("Sim after a correction: saved, back to the menu")
        << int(terral::Messages::Yes) << "TabSheet1" << 1 << 3 << "Trigo";
    QTest::newRow("Não: dropped, back to the menu") << int(terral::Messages::No) << "TabSheet1" << 1 << 2 << QString();
    QTest::newRow("Cancelar: stays with the typed crop")
        << int(terral::Messages::Cancel) << "TabSheet3" << 1 << 3 << QString();
}

// The back tile of the page where the refusal was shown asks what to do with the record.
void ShellRefusals::leavingWithRefusedCrop()
{
    QFETCH(int, answer);
    QFETCH(QString, pageAfter);
    QFETCH(int, errorsAfter);
    QFETCH(int, rowsAfter);
    QFETCH(QString, typed);
    Farm farm;
    QVERIFY(farm.active());
    terral::RecordGrid *grid = farm.typeNewCrop("Soja");
    QTest::keyClick(grid->cellEditor(), Qt::Key_Up);
    QCOMPARE(farm.errors().size(), 1);
    if (!typed.isEmpty()) {
        QTest::keyClick(grid, Qt::Key_F2);
        QVERIFY(grid->cellEditor());
        grid->cellEditor()->selectAll();
        QTest::keyClicks(grid->cellEditor(), typed);
    }
    farm.fakes.messages->answer = terral::Messages::Answer(answer);

    farm.clickButton("TabSheet3", "Image13");

    QCOMPARE(farm.fakes.messages->asked.size(), 1);
    QVERIFY2(farm.fakes.messages->asked.first().contains("Configurações Gerais"),
             qPrintable(farm.fakes.messages->asked.first()));
    QCOMPARE(visiblePages(farm.shell->window), QStringList{pageAfter});
    QCOMPARE(farm.errors().size(), errorsAfter);
    QCOMPARE(farm.crops().rowCount(), rowsAfter);
    QStringList expected{"Soja", "Milho"};
    if (!typed.isEmpty())
        expected << typed;
    QCOMPARE(stored("TRL090", "DESCUL"), expected);
    if (pageAfter == QLatin1String("TabSheet3")) {
        QCOMPARE(farm.crops().state(), TableCursor::Insert);
        QCOMPARE(farm.crops().text(0), QStringLiteral("Soja"));
    } else {
        QCOMPARE(farm.crops().state(), TableCursor::Browse);
    }
}

void ShellRefusals::typedRepeatedCropStaysOnItsPage_data()
{
    QTest::addColumn<QString>("leaveBy"); // how the user tries to leave the plantings page later

    QTest::newRow("back tile") << "Image19";
    QTest::newRow("search tile") << "Image18";
}

// A repeated crop typed and left open in its cell: leaving the settings page saves it there, where
// the refusal can be read; the user stays with it. Once dropped, the pages that walk the crops
// (the plantings page's crop list, the report page's crop filter, the search) find only stored
// crops and show no box.
void ShellRefusals::typedRepeatedCropStaysOnItsPage()
{
    QFETCH(QString, leaveBy);
    Farm farm;
    QVERIFY(farm.active());
    farm.typeNewCrop("Soja");

    farm.clickButton("TabSheet3", "Image13");

    QCOMPARE(visiblePages(farm.shell->window), QStringList{"TabSheet3"});
    QVERIFY(farm.fakes.messages->asked.isEmpty());
    QCOMPARE(farm.errors().size(), 1);
    QVERIFY2(farm.errors().first().contains("\"Soja\""), qPrintable(farm.errors().first()));
    QCOMPARE(farm.crops().state(), TableCursor::Insert);
    QCOMPARE(farm.crops().text(0), QStringLiteral("Soja"));

    farm.fakes.messages->answer = terral::Messages::No;
    farm.clickButton("TabSheet3", "Image13");
    QCOMPARE(visiblePages(farm.shell->window), QStringList{"TabSheet1"});
    QCOMPARE(farm.fakes.messages->asked.size(), 1);

    farm.clickMenuTile("Image5");
    for (const char *button : {"nbNext", "nbNext", "nbPrior", "nbLast", "nbFirst"})
        farm.clickButton("TabSheet6", button);
    farm.clickButton("TabSheet6", qPrintable(leaveBy));
    farm.clickMenuTile("Image11");

    QCOMPARE(farm.errors().size(), 1);
    QCOMPARE(farm.fakes.messages->asked.size(), 1);
    auto *cropFilter = farm.page("TabSheet13")->findChild<QComboBox *>("Combo_Cultura_rel");
    QVERIFY(cropFilter);
    QStringList offered;
    for (int i = 0; i < cropFilter->count(); ++i)
        offered << cropFilter->itemText(i);
    QCOMPARE(offered, (QStringList{"Soja", "Milho"}));
    QCOMPARE(stored("TRL090", "DESCUL"), (QStringList{"Soja", "Milho"}));
}

// A new crop typed and left open in its cell is saved when the page is left, not later by
// whatever walks the crops on another page.
void ShellRefusals::leavingSavesTypedEntry()
{
    Farm farm;
    QVERIFY(farm.active());
    farm.typeNewCrop("Trigo");

    farm.clickButton("TabSheet3", "Image13");

    QCOMPARE(visiblePages(farm.shell->window), QStringList{"TabSheet1"});
    QVERIFY(farm.fakes.messages->asked.isEmpty());
    QCOMPARE(farm.errors(), QStringList());
    QCOMPARE(farm.crops().state(), TableCursor::Browse);
    QCOMPARE(stored("TRL090", "DESCUL"), (QStringList{"Soja", "Milho", "Trigo"}));
    // Keys typed on the menu reach no control of the hidden page.
    const QWidget *focus = QApplication::focusWidget();
    QVERIFY(!focus || focus->isVisible());
}

// The search tile saves the planting typed here before the search page can walk the plantings.
void ShellRefusals::searchTileSavesTypedPlanting()
{
    Farm farm;
    QVERIFY(farm.active());
    farm.clickMenuTile("Image5");
    QWidget *estimate = farm.page("TabSheet6")->findChild<QWidget *>("DBEdit16");
    QVERIFY(estimate);
    QTest::mouseClick(estimate, Qt::LeftButton);
    QTest::keyClicks(estimate, "120");

    farm.clickButton("TabSheet6", "Image18");

    QCOMPARE(visiblePages(farm.shell->window), QStringList{"TabSheet12"});
    QCOMPARE(farm.shell->store->table("TRL140").state(), TableCursor::Browse);
    QCOMPARE(stored("TRL140", "ESTSAC"), (QStringList{"120", "", ""}));
    QCOMPARE(farm.errors(), QStringList());
}

void ShellRefusals::escapeLeavesAsBackTile_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("pageAfter");
    QTest::addColumn<int>("rowsAfter");
    QTest::newRow("Não: dropped, back to the menu") << int(terral::Messages::No) << "TabSheet1" << 2;
    QTest::newRow("Cancelar: stays with the typed crop") << int(terral::Messages::Cancel) << "TabSheet3" << 3;
}

// Esc from another list of the page, with a refused crop pending, asks as the back tile does.
void ShellRefusals::escapeLeavesAsBackTile()
{
    QFETCH(int, answer);
    QFETCH(QString, pageAfter);
    QFETCH(int, rowsAfter);
    Farm farm;
    QVERIFY(farm.active());
    terral::RecordGrid *grid = farm.typeNewCrop("Soja");
    QTest::keyClick(grid->cellEditor(), Qt::Key_Up);
    QCOMPARE(farm.errors().size(), 1);
    farm.fakes.messages->answer = terral::Messages::Answer(answer);
    auto *occurrences = farm.page("TabSheet3")->findChild<terral::RecordGrid *>("DBGrid7");
    occurrences->setFocus(Qt::MouseFocusReason);
    QCOMPARE(QApplication::focusWidget(), occurrences);

    QTest::keyClick(occurrences, Qt::Key_Escape);

    QCOMPARE(farm.fakes.messages->asked.size(), 1);
    QVERIFY2(farm.fakes.messages->asked.first().contains("Configurações Gerais"),
             qPrintable(farm.fakes.messages->asked.first()));
    QCOMPARE(visiblePages(farm.shell->window), QStringList{pageAfter});
    QCOMPARE(farm.crops().rowCount(), rowsAfter);
    QCOMPARE(stored("TRL090", "DESCUL"), (QStringList{"Soja", "Milho"}));
}

QTEST_MAIN(ShellRefusals)
#include "shell_refusals.moc"
