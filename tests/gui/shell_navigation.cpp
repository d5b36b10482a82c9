// Main menu tiles, back tiles, search round trip, help tile and web link.
#include "app/desktopservices.h"
#include "fixture.h"
#include "pages/recordpage.h"
#include "reports/reportpage.h"
#include "search/searchpage.h"
#include "shell_fakes.h"
#include "app/tiles.h"
#include <QAccessible>
#include "core/messages.h"
#include "core/version.h"
#include "pages/recordgrid.h"
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QProcess>
#include <QTest>
#include <QToolButton>
#include <QFile>
#include <QAbstractButton>
#include <QLabel>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

using namespace shelltest;

// Every slot builds its own WorkFolder, Fakes and Shell, so no page, focus or record state carries
// over from one test to the next.
class ShellNavigation : public QObject
{
    Q_OBJECT

private slots:
    void startsOnMenu();
    void menuCaptions_data();
    void menuCaptions();
    void tiles_data();
    void tiles();
    void tabWalksTheMenuInReadingOrder();
    void keysOpenTiles_data();
    void keysOpenTiles();
    void backTilesByKeyboard_data();
    void backTilesByKeyboard();
    void pageEntryFocusesFirstControl_data();
    void pageEntryFocusesFirstControl();
    void settingsPageByKeyboardAlone();
    void backTileKeepsEditedRow();
    void searchRoundTrip();
    void searchTiles_data();
    void searchTiles();
    void menuLinks_data();
    void menuLinks();
    void desktopTarget_data();
    void desktopTarget();
    void hiddenPlotsPageReadsNoPicture();
    void versionAndHelpNeedNoWindow_data();
    void versionAndHelpNeedNoWindow();
    void f1OpensManual_data();
    void f1OpensManual();
    void escapeLeavesPage_data();
    void escapeLeavesPage();
    void escapeFromSearchReturnsToItsPage();
    void escapeClosesOpenCellFirst();
    void escapeClosesOpenListFirst();
    void escapeSavesTypedRecordAsBackTile();
};

// The menu is the shown page even before start(). The window has a fixed title and size with no
// maximise button, and it holds 13 pages.
void ShellNavigation::startsOnMenu()
{
    testsupport::WorkFolder folder;
    Fakes fakes;
    Shell shell;
    QCOMPARE(visiblePages(shell.window), QStringList{"TabSheet1"});
    shell.start();
    QCOMPARE(visiblePages(shell.window), QStringList{"TabSheet1"});
    QCOMPARE(shell.window.windowTitle(), QStringLiteral("TERRAL - Planejamento de Safra"));
    // 744 by 544 is the window's fixed size.
    QCOMPARE(shell.window.size(), QSize(744, 544));
    QVERIFY(!(shell.window.windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(shell.window.pages().size(), 13);
    const QStringList captions{"T01_Menu Principal", "T02_Propriedade", "T03_Configurações", "T04_Talhoes",
                               "T05_Hist_talhao",    "T06_Lavoura",     "T07_Sementes",      "T08_Fertilizante",
                               "T09_Defensivo",      "T10_Oleo",        "T11_Resultado",     "T12_Consulta",
                               "T13_Relatório"};
    // page() counts from 1, with page(1) being the menu, so page i + 1 must be named TabSheet(i +
    // 1) and carry captions[i].
    for (int i = 0; i < 13; ++i) {
        QCOMPARE(shell.window.page(i + 1)->objectName(), QStringLiteral("TabSheet%1").arg(i + 1));
        QCOMPARE(shell.window.page(i + 1)->windowTitle(), captions[i]);
    }
}

// Each row gives a menu label's text, its position on the menu page, its font size in pixels and
// its text colour.
void ShellNavigation::menuCaptions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<QColor>("color");

    QTest::newRow("product") << "Label13" << "TERRAL - Planejamento de Safra" << QPoint(341, 18) << 27
                             << QColor(Qt::black);
    // The version text is joined with TERRAL_VERSION by literal concatenation when the test is
    // compiled.
    QTest::newRow("version") << "Label76" << "Versão " TERRAL_VERSION << QPoint(12, 475) << 11
                             << QColor(Qt::yellow);
    QTest::newRow("web link") << "Label77" << QString::fromUtf8(terral::MainWindow::webAddress) << QPoint(12, 494)
                              << 13 << QColor(Qt::yellow);
}

void ShellNavigation::menuCaptions()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QPoint, at);
    QFETCH(int, pixels);
    QFETCH(QColor, color);

    testsupport::WorkFolder folder;
    Fakes fakes;
    Shell shell;
    auto *label = shell.window.page(1)->findChild<QLabel *>(name);
    QVERIFY(label);
    QCOMPARE(label->text(), text);
    QCOMPARE(label->pos(), at);
    QCOMPARE(label->font().pixelSize(), pixels);
    // Only the web link is underlined.
    QCOMPARE(label->font().underline(), name == QLatin1String("Label77"));
    QCOMPARE(label->palette().color(QPalette::WindowText), color);
}

// panel is the 65 by 65 tile frame checked for place, hint and accessible name; picture is its
// child, which is the widget clicked.
void ShellNavigation::tiles_data()
{
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("page");

    QTest::newRow("property") << "Painel_Empresa" << "I_Emp" << QPoint(8, 8) << "Cadastro de Propriedade" << "TabSheet2";
    QTest::newRow("settings") << "Panel_Configuracao" << "Image3" << QPoint(8, 76)
                              << "Configurações (Safra, Cultura, Tratamento...)" << "TabSheet3";
    QTest::newRow("plots") << "Panel_Talhao" << "Image1" << QPoint(76, 76) << "Cadastro de Talhões" << "TabSheet4";
    QTest::newRow("history") << "Panel_Historico" << "Image2" << QPoint(144, 76) << "Histórico de Talhões"
                             << "TabSheet5";
    QTest::newRow("plantings") << "Panel_lavoura" << "Image5" << QPoint(145, 142) << "Cadastro de Lavoura"
                               << "TabSheet6";
    QTest::newRow("seeds") << "Panel1" << "Image6" << QPoint(212, 207) << "Planejamento de Sementes" << "TabSheet7";
    QTest::newRow("fertilisers") << "Panel2" << "Image7" << QPoint(280, 207) << "Planejamento de Fertilizantes"
                                 << "TabSheet8";
    QTest::newRow("pesticides") << "Panel3" << "Image8" << QPoint(349, 207) << "Planejamento de Defensivos"
                                << "TabSheet9";
    QTest::newRow("diesel") << "Panel4" << "Image9" << QPoint(418, 207)
                            << "Planejamento de Óleo Diesel e Outras Despesas" << "TabSheet10";
    QTest::newRow("results") << "Panel5" << "Image10" << QPoint(281, 276) << "Resultado da Lavoura" << "TabSheet11";
    QTest::newRow("reports") << "Panel6" << "Image11" << QPoint(349, 339) << "Relatórios Gerais" << "TabSheet13";
}

// A click on the tile's picture shows exactly its page; the page's back tile returns to the menu.
void ShellNavigation::tiles()
{
    QFETCH(QString, panel);
    QFETCH(QString, picture);
    QFETCH(QPoint, at);
    QFETCH(QString, hint);
    QFETCH(QString, page);

    testsupport::WorkFolder folder;
    Fakes fakes;
    Shell shell;
    shell.start();
    QVERIFY(QTest::qWaitForWindowExposed(&shell.window));

    auto *tile = shell.window.page(1)->findChild<QWidget *>(panel);
    QVERIFY(tile);
    QCOMPARE(tile->geometry(), QRect(at, QSize(65, 65)));
    auto *pic = tile->findChild<QWidget *>(picture);
    QVERIFY(pic);
    QCOMPARE(tile->toolTip(), hint);
    // The accessible name matches the tool-tip hint, so assistive technology reads the same words
    // a mouse user sees.
    QCOMPARE(tile->accessibleName(), hint);
    QCOMPARE(pic->cursor().shape(), Qt::PointingHandCursor);

    QTest::mouseClick(pic, Qt::LeftButton);
    QCOMPARE(visiblePages(shell.window), QStringList{page});

    QWidget *target = shell.window.findChild<QWidget *>(page);
    // Record pages emit backRequested themselves. The reports page is not a RecordPage, so its
    // signal is reached through reportPage().
    if (auto *record = qobject_cast<terral::RecordPage *>(target))
        emit record->backRequested();
    else
        emit shell.window.reportPage()->backRequested();
    QCOMPARE(visiblePages(shell.window), QStringList{"TabSheet1"});
    // Moving between pages must not hand anything to the desktop opener.
    QVERIFY(fakes.opener->opened.isEmpty());
}

namespace {

// Fourteen tiles in the order Tab must visit them. Panel_Ajuda, Panel_Fazenda and Panel_Economia
// are in this order too, though they have no row in tiles_data.
const QStringList menuTilesInReadingOrder{
    "Painel_Empresa", "Panel_Ajuda", "Panel_Fazenda", "Panel_Configuracao", "Panel_Talhao", "Panel_Historico", "Panel_lavoura",
    "Panel1",         "Panel2",      "Panel3",             "Panel4",       "Panel5",          "Panel6",
    "Panel_Economia"};

// The window must be active for key clicks to reach QApplication::focusWidget(), which all the
// keyboard tests rely on.
bool startActive(Shell &shell)
{
    shell.start();
    QApplication::setActiveWindow(&shell.window);
    return QTest::qWaitForWindowActive(&shell.window);
}

// Tab as a person presses it: to whatever holds the focus, or to the window when nothing does.
void pressTab(Shell &shell, Qt::Key key = Qt::Key_Tab)
{
    QWidget *focus = QApplication::focusWidget();
    // Backtab is sent with Shift held, the way a keyboard delivers it.
    QTest::keyClick(focus ? focus : &shell.window, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
}

// Presses Tab until `name` has the focus; false when a whole round of the page never reaches it.
bool tabTo(Shell &shell, const QString &name)
{
    // Sixty presses bound the search, so a control outside the Tab chain fails the test instead of
    // looping forever.
    for (int i = 0; i < 60; ++i) {
        if (QApplication::focusWidget() && QApplication::focusWidget()->objectName() == name)
            return true;
        pressTab(shell);
    }
    return false;
}

} // namespace

// Tab goes round the menu's tiles as they are read, left to right and top to bottom; each one
// shows that it has the focus and is named by its hint for assistive technology.
void ShellNavigation::tabWalksTheMenuInReadingOrder()
{
    testsupport::WorkFolder folder;
    Fakes fakes;
    Shell shell;
    QVERIFY(startActive(shell));
    QVERIFY(tabTo(shell, menuTilesInReadingOrder.first()));

    QStringList met;
    // Two full rounds: the 15th press must wrap from Panel_Economia back to Painel_Empresa, and
    // the second half of met proves it.
    for (int i = 0; i < 2 * menuTilesInReadingOrder.size(); ++i) {
        auto *tile = qobject_cast<terral::Tile *>(QApplication::focusWidget());
        QVERIFY2(tile, qPrintable(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : "none"));
        met << tile->objectName();
        // The pixel at (1, 1) of the grabbed tile must carry the focus frame colour (255, 204, 0).
        QCOMPARE(tile->grab().toImage().pixelColor(1, 1), QColor(255, 204, 0));
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(tile);
        QVERIFY(a);
        QCOMPARE(a->text(QAccessible::Name), tile->toolTip());
        QVERIFY(!tile->toolTip().isEmpty());
        pressTab(shell);
    }
    QCOMPARE(met, menuTilesInReadingOrder + menuTilesInReadingOrder);

    // Shift+Tab goes back the same way.
    pressTab(shell, Qt::Key_Backtab);
    // After 28 Tab presses the focus is back on the first tile, so one Shift+Tab must land on the
    // last one.
    QCOMPARE(QApplication::focusWidget()->objectName(), menuTilesInReadingOrder.last());
    QCOMPARE(visiblePages(shell.window), QStringList{"TabSheet1"});
    QVERIFY(fakes.opener->opened.isEmpty());
}

void ShellNavigation::keysOpenTiles_data()
{
    QTest::addColumn<QString>("tile");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("page");
    QTest::newRow("property, Return") << "Painel_Empresa" << int(Qt::Key_Return) << "TabSheet2";
    QTest::newRow("settings, Space") << "Panel_Configuracao" << int(Qt::Key_Space) << "TabSheet3";
    QTest::newRow("plots, Enter") << "Panel_Talhao" << int(Qt::Key_Enter) << "TabSheet4";
    QTest::newRow("history, Return") << "Panel_Historico" << int(Qt::Key_Return) << "TabSheet5";
    QTest::newRow("plantings, Space") << "Panel_lavoura" << int(Qt::Key_Space) << "TabSheet6";
    QTest::newRow("seeds, Return") << "Panel1" << int(Qt::Key_Return) << "TabSheet7";
    QTest::newRow("diesel, Space") << "Panel4" << int(Qt::Key_Space) << "TabSheet10";
    QTest::newRow("results, Return") << "Panel5" << int(Qt::Key_Return) << "TabSheet11";
    QTest::newRow("reports, Return") << "Panel6" << int(Qt::Key_Return) << "TabSheet13";
    QTest::newRow("reports, Space") << "Panel6" << int(Qt::Key_Space) << "TabSheet13";
}

// Tab to a tile and Return, Enter or Space opens its page, once: the key pressed again reaches
// nothing on the menu hidden behind it.
void ShellNavigation::keysOpenTiles()
{
    // The key is kept as an int in the data table and turned back into Qt::Key when it is sent.
    QFETCH(QString, tile);
    QFETCH(int, key);
    QFETCH(QString, page);
    testsupport::WorkFolder folder;
    Fakes fakes;
    Shell shell;
    QVERIFY(startActive(shell));
    QVERIFY(tabTo(shell, tile));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QCOMPARE(visiblePages(shell.window), QStringList{page});
    QWidget *focus = QApplication::focusWidget();
    // After the page change the focus is either nowhere or on a visible widget, never on a tile of
    // the hidden menu.
    QVERIFY(!focus || focus->isVisible());
    // The same key again must not open the tile's page a second time or reach the menu.
    QTest::keyClick(focus ? focus : &shell.window, Qt::Key(key));
    QCOMPARE(visiblePages(shell.window), QStringList{page});
    QVERIFY(fakes.messages->shownErrors().isEmpty());
}

// Each pair is a menu tile and the back tile of its page. The reports page's back tile is the
// panel Panel28 itself.
void ShellNavigation::backTilesByKeyboard_data()
{
    QTest::addColumn<QString>("menuTile");
    QTest::addColumn<QString>("backTile");
    QTest::newRow("property") << "Painel_Empresa" << "Image12";
    QTest::newRow("settings") << "Panel_Configuracao" << "Image13";
    QTest::newRow("plots") << "Panel_Talhao" << "Image14";
    QTest::newRow("seeds") << "Panel1" << "Image21";
    QTest::newRow("results") << "Panel5" << "Image30";
    QTest::newRow("reports") << "Panel6" << "Panel28";
}

// Into a page and back to the menu with the keyboard alone.
void ShellNavigation::backTilesByKeyboard()
{
    QFETCH(QString, menuTile);
    QFETCH(QString, backTile);
    testsupport::WorkFolder folder;
    Fakes fakes;
    Shell shell;
    QVERIFY(startActive(shell));
    QVERIFY(tabTo(shell, menuTile));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Any page other than the menu is enough here; tiles() checks which page a tile opens.
    QVERIFY(visiblePages(shell.window) != QStringList{"TabSheet1"});

    QVERIFY(tabTo(shell, backTile));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(visiblePages(shell.window), QStringList{"TabSheet1"});
    // Back on the menu, the tile that was used can still be reached by Tab.
    QVERIFY(tabTo(shell, menuTile));
    QVERIFY(fakes.messages->shownErrors().isEmpty());
}

// A how that starts with "Image" is a picture to click; otherwise it names the key pressed on the
// Tab-reached tile. An empty searchTile skips the search round trip.
void ShellNavigation::pageEntryFocusesFirstControl_data()
{
    QTest::addColumn<QString>("menuTile");
    QTest::addColumn<QString>("how"); // a key, or the picture clicked
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("searchTile");
    QTest::newRow("property, Return") << "Painel_Empresa" << "Return" << "TabSheet2" << "DBEdit_EMP001_CNPJCPF" << "";
    QTest::newRow("settings, Space") << "Panel_Configuracao" << "Space" << "TabSheet3" << "DBGrid7" << "";
    QTest::newRow("plots, click") << "Panel_Talhao" << "Image1" << "TabSheet4" << "DBEdit1" << "Image17";
    QTest::newRow("history, Return") << "Panel_Historico" << "Return" << "TabSheet5" << "DBGrid5" << "Image16";
    QTest::newRow("plantings, click") << "Panel_lavoura" << "Image5" << "TabSheet6" << "DBLookupComboBox5"
                                      << "Image18";
    QTest::newRow("seeds, Return") << "Panel1" << "Return" << "TabSheet7" << "DBGrid8" << "Image20";
    QTest::newRow("results, Return") << "Panel5" << "Return" << "TabSheet11" << "DBLookupComboBox19" << "Image29";
}

// A record page opened from the menu, by key or by click, starts with the focus on its first
// control in Tab order, and is otherwise entered as before: no record is touched. Back from the
// search page, the page gets the focus again.
void ShellNavigation::pageEntryFocusesFirstControl()
{
    QFETCH(QString, menuTile);
    QFETCH(QString, how);
    QFETCH(QString, page);
    QFETCH(QString, first);
    QFETCH(QString, searchTile);
    testsupport::WorkFolder folder;
    // One plot and one occurrence give the pages records that a careless entry could put into
    // edit.
    folder.exec("INSERT INTO TRL080 (CODTAL, LOCTAL) VALUES ('T1', 'Beira-rio')");
    folder.exec("INSERT INTO TRL084 (OCOTAL) VALUES ('Geada')");
    Fakes fakes;
    Shell shell;
    QVERIFY(startActive(shell));
    if (how.startsWith(QLatin1String("Image"))) {
        QTest::mouseClick(shell.window.page(1)->findChild<QWidget *>(how), Qt::LeftButton);
    } else {
        QVERIFY(tabTo(shell, menuTile));
        QTest::keyClick(QApplication::focusWidget(), how == QLatin1String("Space") ? Qt::Key_Space : Qt::Key_Return);
    }
    QCOMPARE(visiblePages(shell.window), QStringList{page});

    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), first);
    // Entering a page leaves every one of these cursors browsing, with no insert or edit started.
    for (const char *table : {"TRL080", "TRL084", "TRL085", "TRL140", "TRL150", "TRL200", "EMP001"})
        QCOMPARE(shell.store->table(table).state(), store::TableCursor::Browse);

    // From the search page's back tile the page is shown again, its first control focused.
    if (searchTile.isEmpty())
        return;
    // The page's own search tile, found below the page so that a same-named widget elsewhere is
    // never hit.
    QTest::mouseClick(shell.window.findChild<QWidget *>(page)->findChild<QWidget *>(searchTile), Qt::LeftButton);
    QCOMPARE(visiblePages(shell.window), QStringList{"TabSheet12"});
    // Image33 is the search page's back tile, as in searchTiles().
    QTest::mouseClick(shell.window.searchPage()->findChild<QAbstractButton *>("Image33"), Qt::LeftButton);
    QCOMPARE(visiblePages(shell.window), QStringList{page});
    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), first);
    QVERIFY(fakes.messages->shownErrors().isEmpty());
}

// A person opens the settings page by keyboard, types a new name for the first occurrence type,
// Tabs on through the lists (Tab walks a list's rows and leaves it past the last one, Ctrl+Tab
// leaves at once) to the back tile, and Return there goes back to the menu with the name saved.
void ShellNavigation::settingsPageByKeyboardAlone()
{
    // Two occurrence types, two crops and three seasons; no treatment types are inserted, so that
    // list is empty.
    testsupport::WorkFolder folder;
    folder.exec("INSERT INTO TRL084 (OCOTAL) VALUES ('Granizo'), ('Seca')");
    folder.exec("INSERT INTO TRL090 (DESCUL) VALUES ('Soja'), ('Milho')");
    folder.exec("INSERT INTO TRL100 (CODSFR) VALUES ('2023/24'), ('2024/25'), ('2025/26')");
    Fakes fakes;
    Shell shell;
    QVERIFY(startActive(shell));
    QVERIFY(tabTo(shell, "Panel_Configuracao"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(visiblePages(shell.window), QStringList{"TabSheet3"});
    const auto focused = [] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); };
    QCOMPARE(focused(), QStringLiteral("DBGrid7"));

    // Typing opens the cell; Tab writes it and goes on to the next row, which saves the first.
    QTest::keyClicks(QApplication::focusWidget(), "G");
    // The "G" typed into the grid opened a cell editor holding it; selectAll lets "Geada" replace
    // the cell's whole text.
    auto *occurrences = shell.window.findChild<terral::RecordGrid *>("DBGrid7");
    QVERIFY(occurrences->cellEditor());
    occurrences->cellEditor()->selectAll();
    QTest::keyClicks(occurrences->cellEditor(), "Geada");
    // Tab from the cell writes it and moves the grid to row 1 while keeping the focus in the grid.
    QTest::keyClick(occurrences->cellEditor(), Qt::Key_Tab);
    QCOMPARE(focused(), QStringLiteral("DBGrid7"));
    QCOMPARE(shell.store->table("TRL084").currentRow(), 1);

    // Ctrl+Tab leaves the grid at once instead of walking its rows.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(focused(), QStringLiteral("DBGrid1"));
    pressTab(shell); // Milho
    pressTab(shell); // past the last crop
    // The crop grid started on Soja: one Tab reached Milho and the next left the grid.
    QCOMPARE(focused(), QStringLiteral("DBGrid2"));
    pressTab(shell); // no treatment types: straight through
    QCOMPARE(focused(), QStringLiteral("DBGrid3"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    // Ctrl+Tab skips the rest of DBGrid3 and lands on the settings page's back tile.
    QCOMPARE(focused(), QStringLiteral("Image13"));
    // Shift+Tab goes back into the last list, on its current row.
    pressTab(shell, Qt::Key_Backtab);
    QCOMPARE(focused(), QStringLiteral("DBGrid3"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(focused(), QStringLiteral("Image13"));

    // Return on the back tile leaves the page; the checks below read what it left stored.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(visiblePages(shell.window), QStringList{"TabSheet1"});
    // A second store reads what was written; two rows in TRL084 show that the first row was
    // renamed and no row was added.
    auto other = store::Store::open();
    store::TableCursor &stored = other->table("TRL084");
    QCOMPARE(stored.rowCount(), 2);
    QCOMPARE(stored.text(0, stored.columnIndex("OCOTAL")), QStringLiteral("Geada"));
    // Tabbing through the crop grid added no row.
    QCOMPARE(shell.store->table("TRL090").rowCount(), 2);
    QVERIFY(fakes.messages->shownErrors().isEmpty());
}

// The plot place is set straight on the cursor. After leaving through the back signal and entering
// again, the cursor is still in Edit and holds "Sede".
void ShellNavigation::backTileKeepsEditedRow()
{
    testsupport::WorkFolder folder;
    folder.exec("INSERT INTO TRL080 (CODTAL, LOCTAL) VALUES ('T1', 'Beira-rio')");
    Fakes fakes;
    Shell shell;
    shell.start();
    store::TableCursor &plots = shell.store->table("TRL080");

    shell.window.openPlotsPage();
    plots.setText("LOCTAL", "Sede");
    emit qobject_cast<terral::RecordPage *>(shell.window.page(4))->backRequested();
    QCOMPARE(visiblePages(shell.window), QStringList{"TabSheet1"});
    shell.window.openPlotsPage();

    QCOMPARE(visiblePages(shell.window), QStringList{"TabSheet4"});
    QCOMPARE(plots.state(), store::TableCursor::Edit);
    QCOMPARE(plots.text("LOCTAL"), QStringLiteral("Sede"));
}

// The signals are emitted directly: searchRequested opens the search page with the given context,
// and showPage brings back the named page.
void ShellNavigation::searchRoundTrip()
{
    testsupport::WorkFolder folder;
    Fakes fakes;
    Shell shell;
    shell.start();

    shell.window.openPlotsPage();
    emit qobject_cast<terral::RecordPage *>(shell.window.page(4))->searchRequested("TTalhoes");
    QCOMPARE(visiblePages(shell.window), QStringList{"TabSheet12"});
    QCOMPARE(shell.window.searchPage()->context(), QStringLiteral("TTalhoes"));

    emit shell.window.searchPage()->showPage("TabSheet4");
    QCOMPARE(visiblePages(shell.window), QStringList{"TabSheet4"});
}

// context is the name each record page hands to the search page.
void ShellNavigation::searchTiles_data()
{
    QTest::addColumn<QString>("menuTile");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("searchTile");
    QTest::addColumn<QString>("context");

    QTest::newRow("plots") << "Image1" << "TabSheet4" << "Image17" << "TTalhoes";
    QTest::newRow("history") << "Image2" << "TabSheet5" << "Image16" << "THistorico";
    QTest::newRow("plantings") << "Image5" << "TabSheet6" << "Image18" << "TLavoura";
    QTest::newRow("seeds") << "Image6" << "TabSheet7" << "Image20" << "TSemente";
    QTest::newRow("fertilisers") << "Image7" << "TabSheet8" << "Image22" << "TFertilizante";
    QTest::newRow("pesticides") << "Image8" << "TabSheet9" << "Image25" << "TDefensivo";
    QTest::newRow("diesel") << "Image9" << "TabSheet10" << "Image27" << "TOleo";
    QTest::newRow("harvest results") << "Image10" << "TabSheet11" << "Image29" << "TResultado";
}

// A record page's search tile opens the search page on its context; the back tile returns to
// that record page and clears the context.
void ShellNavigation::searchTiles()
{
    QFETCH(QString, menuTile);
    QFETCH(QString, page);
    QFETCH(QString, searchTile);
    QFETCH(QString, context);

    testsupport::WorkFolder folder;
    Fakes fakes;
    Shell shell;
    shell.start();
    QVERIFY(QTest::qWaitForWindowExposed(&shell.window));
    QTest::mouseClick(shell.window.page(1)->findChild<QWidget *>(menuTile), Qt::LeftButton);
    QCOMPARE(visiblePages(shell.window), QStringList{page});

    auto *tile = shell.window.findChild<QWidget *>(page)->findChild<QAbstractButton *>(searchTile);
    QVERIFY(tile);
    QTest::mouseClick(tile, Qt::LeftButton);
    QCOMPARE(visiblePages(shell.window), QStringList{"TabSheet12"});
    QCOMPARE(shell.window.searchPage()->context(), context);

    QTest::mouseClick(shell.window.searchPage()->findChild<QAbstractButton *>("Image33"), Qt::LeftButton);
    QCOMPARE(visiblePages(shell.window), QStringList{page});
    // Leaving by the back tile empties the context, so the next search starts fresh.
    QVERIFY(shell.window.searchPage()->context().isEmpty());
    QVERIFY(fakes.messages->shownErrors().isEmpty());
}

void ShellNavigation::menuLinks_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("target");
    QTest::addColumn<Qt::CursorShape>("cursor");

    // The help tile shows the what's-this cursor and the web link the pointing hand; both hand a
    // bare target string to the opener.
    QTest::newRow("help tile") << "Image4" << "TERRAL - Manual do Sistema.pdf" << Qt::WhatsThisCursor;
    QTest::newRow("web link") << "Label77" << QString::fromUtf8(terral::MainWindow::webAddress)
                              << Qt::PointingHandCursor;
}

// Both hand their target to the desktop and leave the menu as it was (a missing manual: tst_help_manual).
void ShellNavigation::menuLinks()
{
    QFETCH(QString, widget);
    QFETCH(QString, target);
    QFETCH(Qt::CursorShape, cursor);

    testsupport::WorkFolder folder;
    // An empty manual file is enough for the help tile to find it; its content is never read.
    QFile manual(folder.file(QString::fromUtf8(terral::MainWindow::manualFile)));
    QVERIFY(manual.open(QIODevice::WriteOnly));
    manual.close();
    Fakes fakes;
    Shell shell;
    shell.start();
    QVERIFY(QTest::qWaitForWindowExposed(&shell.window));

    auto *w = shell.window.page(1)->findChild<QWidget *>(widget);
    QVERIFY(w);
    QCOMPARE(w->cursor().shape(), cursor);
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, 5));

    // Exactly one target was handed over, the manual by its plain file name and not by a full
    // path.
    QCOMPARE(fakes.opener->opened, QStringList{target});
    QCOMPARE(visiblePages(shell.window), QStringList{"TabSheet1"});
    QVERIFY(fakes.messages->informs.isEmpty());
    QVERIFY(fakes.messages->shownErrors().isEmpty());
}

// inFolder marks a plain file name; web addresses, with or without a scheme, must come back
// unchanged.
void ShellNavigation::desktopTarget_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("inFolder");

    QTest::newRow("manual") << "TERRAL - Manual do Sistema.pdf" << true;
    QTest::newRow("web address") << "https://www.terral.agr.br" << false;
    QTest::newRow("www without scheme") << "www.terral.agr.br" << false;
}

// File names resolve against the folder current when they are opened, not at start.
void ShellNavigation::desktopTarget()
{
    QFETCH(QString, target);
    QFETCH(bool, inFolder);

    // Two work folders, the second made later; after must lie in the second one, and it must
    // differ from before, which was resolved while only the first existed.
    testsupport::WorkFolder first;
    const QString before = terral::desktopTarget(target);
    testsupport::WorkFolder second;
    const QString after = terral::desktopTarget(target);

    if (inFolder) {
        QCOMPARE(after, QDir(second.path()).absoluteFilePath(target));
        QVERIFY(before != after);
    } else {
        // Anything that is not a file name passes through untouched.
        QCOMPARE(after, target);
    }
}

// A damaged picture behind the hidden plots page: walking the plots says nothing, entering the
// page says once which plot and which file.
void ShellNavigation::hiddenPlotsPageReadsNoPicture()
{
    testsupport::WorkFolder folder;
    // The file's content is not a valid picture, so reading it fails.
    const QString damaged = folder.file("estragada.jpg");
    QFile file(damaged);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("\xFF\xD8\xFF\xE0 not a picture");
    file.close();
    // T1 and T3 point at the damaged file and T2 has no picture.
    folder.exec(QStringLiteral("INSERT INTO TRL080 (CODTAL, LIKTAL) VALUES ('T1', '%1'), ('T2', ''), ('T3', '%1')")
                    .arg(damaged));
    Fakes fakes;
    Shell shell;
    shell.start();
    QCOMPARE(fakes.messages->shownErrors().join("|"), QString());
    store::TableCursor &plots = shell.store->table("TRL080");
    // Three walks over every row with the plots page hidden must raise no error, so no picture is
    // read while the page is not shown.
    for (int pass = 0; pass < 3; ++pass)
        for (int r = 0; r < plots.rowCount(); ++r)
            plots.moveTo(r);
    QCOMPARE(fakes.messages->shownErrors(), QStringList());

    shell.window.openPlotsPage();

    // One error, for the current row only: the walk ended with moveTo(2), which is T3, so the
    // message names T3 and the file.
    QCOMPARE(fakes.messages->shownErrors().size(), 1);
    QVERIFY2(fakes.messages->shownErrors().first().contains("\"T3\"") && fakes.messages->shownErrors().first().contains(damaged),
             qPrintable(fakes.messages->shownErrors().first()));
}

void ShellNavigation::versionAndHelpNeedNoWindow_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("starts");
    // The version answer is the whole first line, newline included; the help answer only has to
    // begin with the usage text.
    QTest::newRow("--version") << "--version" << QStringLiteral("TERRAL " TERRAL_VERSION "\n");
    QTest::newRow("--help") << "--help" << "Uso: terral";
}

// Answered in a folder without a database and without any window system.
void ShellNavigation::versionAndHelpNeedNoWindow()
{
    QFETCH(QString, option);
    QFETCH(QString, starts);
    QTemporaryDir empty;
    QProcess program;
    program.setWorkingDirectory(empty.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A platform name that does not exist, so the run fails if the option tries to create any
    // window.
    env.insert("QT_QPA_PLATFORM", "no-such-platform");
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(TERRAL_PROGRAM), {option});
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitCode(), 0);
    const QString out = QString::fromUtf8(program.readAllStandardOutput());
    QVERIFY2(out.startsWith(starts), qPrintable(out));
    // Nothing is created in the working folder, so no database is made just to answer.
    QCOMPARE(QDir(empty.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

namespace {

// A key as a person presses it: to whatever holds the focus, or to the window when nothing does.
void press(Shell &shell, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Same rule as pressTab, for any key and modifiers.
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : &shell.window, key, modifiers);
}

// Opens a page as its menu tile does: "Economia" for the economics page, else a page number.
void openPage(Shell &shell, const QString &page)
{
    if (page == QLatin1String("Economia")) {
        shell.window.openEconomicsPage();
        return;
    }
    using Id = terral::MainWindow::PageId;
    // mid(8) drops "TabSheet" (eight letters) and casts the number to PageId; for example,
    // "TabSheet6" gives 6.
    switch (Id(page.mid(8).toInt())) {
    case Id::Property: shell.window.openPropertyPage(); break;
    case Id::Settings: shell.window.openSettingsPage(); break;
    case Id::Plots: shell.window.openPlotsPage(); break;
    case Id::PlotHistory: shell.window.openPlotHistoryPage(); break;
    case Id::Plantings: shell.window.openPlantingsPage(); break;
    case Id::SeedPlanning: shell.window.openSeedPlanningPage(); break;
    case Id::FertilizerPlanning: shell.window.openFertilizerPlanningPage(); break;
    case Id::PesticidePlanning: shell.window.openPesticidePlanningPage(); break;
    case Id::DieselPlanning: shell.window.openDieselPlanningPage(); break;
    case Id::Results: shell.window.openResultsPage(); break;
    case Id::Reports: shell.window.openReportsPage(); break;
    default: QFAIL(qPrintable(page));
    }
}

// The visible page, the economics page (beside the page set) included.
QString shownPage(const Shell &shell)
{
    // The economics page is not one of the page set, so visiblePages is empty while it shows and
    // its back panel's visibility tells it apart. Several visible pages come back joined by '|',
    // so a comparison with one name fails.
    const QStringList pages = visiblePages(shell.window);
    if (pages.isEmpty() && shell.window.findChild<QWidget *>("Voltar_Economia")->isVisible())
        return QStringLiteral("Economia");
    return pages.join('|');
}

} // namespace

// opens tells the fake opener whether to succeed. "property, no manual" still expects one result
// and skips the file-name check at the end.
void ShellNavigation::f1OpensManual_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("manualThere");
    QTest::addColumn<bool>("opens"); // a program of the computer opens the manual
    QTest::newRow("menu") << "TabSheet1" << true << true;
    QTest::newRow("property") << "TabSheet2" << true << true;
    QTest::newRow("settings, in a list") << "TabSheet3" << true << true;
    QTest::newRow("plantings, on a list") << "TabSheet6" << true << true;
    QTest::newRow("reports") << "TabSheet13" << true << true;
    QTest::newRow("economics") << "Economia" << true << true;
    QTest::newRow("property, no manual") << "TabSheet2" << false << true;
    QTest::newRow("plots, no program for it") << "TabSheet4" << true << false;
}

// F1 from any page does what the help tile does, and the page stays.
void ShellNavigation::f1OpensManual()
{
    QFETCH(QString, page);
    QFETCH(bool, manualThere);
    QFETCH(bool, opens);
    testsupport::WorkFolder folder;
    if (manualThere) {
        QFile manual(folder.file(QString::fromUtf8(terral::MainWindow::manualFile)));
        QVERIFY(manual.open(QIODevice::WriteOnly));
    }
    Fakes fakes;
    // With opens false the fake refuses, and the program must then say why.
    fakes.opener->opens = opens;
    Shell shell;
    QVERIFY(startActive(shell));
    if (page != QLatin1String("TabSheet1"))
        openPage(shell, page);
    QCOMPARE(shownPage(shell), page);

    press(shell, Qt::Key_F1);

    QCOMPARE(shownPage(shell), page);
    const QStringList opened = fakes.opener->opened;
    const QStringList informed = fakes.messages->informs;
    // Opened, or said why not: never a key that does nothing visible.
    QCOMPARE(opened.size() + informed.size(), opens ? 1 : 2);
    // The explanation names the manual by its absolute path in the work folder.
    if (!opens)
        QVERIFY2(informed.first().contains(QFileInfo(folder.file(QString::fromUtf8(terral::MainWindow::manualFile))).absoluteFilePath()),
                 qPrintable(informed.first()));
    // The same as the help tile, clicked afterwards.
    fakes.opener->opened.clear();
    fakes.messages->informs.clear();
    // Back to the menu, so the help tile is visible and can be clicked.
    shell.window.showMainMenu();
    QTest::mouseClick(shell.window.page(1)->findChild<QWidget *>("Image4"), Qt::LeftButton, {}, QPoint(5, 5));
    // The tile's results must match what F1 produced, both what was opened and what was said.
    QCOMPARE(opened, fakes.opener->opened);
    QCOMPARE(informed, fakes.messages->informs);
    if (manualThere)
        QCOMPARE(opened, QStringList{QString::fromUtf8(terral::MainWindow::manualFile)});
    QVERIFY(fakes.messages->shownErrors().isEmpty());
}

// The focusNowhere rows clear the focus after the page opens, so Esc reaches the window itself.
void ShellNavigation::escapeLeavesPage_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("focusNowhere");
    // The record pages start with the focus on their first control: an edit, a list or a grid.
    QTest::newRow("menu") << "TabSheet1" << false;
    QTest::newRow("property") << "TabSheet2" << false;
    QTest::newRow("settings, on a grid") << "TabSheet3" << false;
    QTest::newRow("plots") << "TabSheet4" << false;
    QTest::newRow("history") << "TabSheet5" << false;
    QTest::newRow("plantings, on a list") << "TabSheet6" << false;
    QTest::newRow("seeds") << "TabSheet7" << false;
    QTest::newRow("fertilisers") << "TabSheet8" << false;
    QTest::newRow("pesticides") << "TabSheet9" << false;
    QTest::newRow("diesel") << "TabSheet10" << false;
    QTest::newRow("results") << "TabSheet11" << false;
    QTest::newRow("reports") << "TabSheet13" << false;
    QTest::newRow("economics") << "Economia" << false;
    QTest::newRow("plots, nothing focused") << "TabSheet4" << true;
    QTest::newRow("reports, nothing focused") << "TabSheet13" << true;
}

// Esc on a page goes back to the menu as its back tile does; on the menu it does nothing.
void ShellNavigation::escapeLeavesPage()
{
    QFETCH(QString, page);
    QFETCH(bool, focusNowhere);
    testsupport::WorkFolder folder;
    folder.exec("INSERT INTO TRL080 (CODTAL, LOCTAL) VALUES ('T1', 'Beira-rio')");
    folder.exec("INSERT INTO TRL084 (OCOTAL) VALUES ('Geada')");
    Fakes fakes;
    Shell shell;
    QVERIFY(startActive(shell));
    if (page != QLatin1String("TabSheet1"))
        openPage(shell, page);
    QCOMPARE(shownPage(shell), page);
    // Without a focused widget, press() sends the key to the window.
    if (focusNowhere && QApplication::focusWidget())
        QApplication::focusWidget()->clearFocus();

    press(shell, Qt::Key_Escape);
    QCOMPARE(shownPage(shell), QStringLiteral("TabSheet1"));
    // A second Esc on the menu changes nothing.
    press(shell, Qt::Key_Escape);
    QCOMPARE(shownPage(shell), QStringLiteral("TabSheet1"));
    for (const char *table : {"TRL080", "TRL084"})
        QCOMPARE(shell.store->table(table).state(), store::TableCursor::Browse);
    QVERIFY(fakes.opener->opened.isEmpty());
    QVERIFY(fakes.messages->shownErrors().isEmpty());
    QVERIFY(fakes.messages->asked.isEmpty());
}

// Esc on the search page returns to the page that opened it, as its back tile.
void ShellNavigation::escapeFromSearchReturnsToItsPage()
{
    // The search page is opened from the plantings page through its tile Image18.
    testsupport::WorkFolder folder;
    Fakes fakes;
    Shell shell;
    QVERIFY(startActive(shell));
    shell.window.openPlantingsPage();
    QTest::mouseClick(shell.window.page(6)->findChild<QAbstractButton *>("Image18"), Qt::LeftButton);
    QCOMPARE(shownPage(shell), QStringLiteral("TabSheet12"));

    press(shell, Qt::Key_Escape);
    QCOMPARE(shownPage(shell), QStringLiteral("TabSheet6"));
    // Esc clears the search context just as the back tile does.
    QVERIFY(shell.window.searchPage()->context().isEmpty());
    // The next Esc treats the plantings page like any other page and goes to the menu.
    press(shell, Qt::Key_Escape);
    QCOMPARE(shownPage(shell), QStringLiteral("TabSheet1"));
    QVERIFY(fakes.messages->shownErrors().isEmpty());
}

// Esc in a cell being typed takes back the typing and keeps the page; the record is untouched.
void ShellNavigation::escapeClosesOpenCellFirst()
{
    // "G" opens the cell with that letter and "eada" completes the text, but nothing is written.
    testsupport::WorkFolder folder;
    folder.exec("INSERT INTO TRL084 (OCOTAL) VALUES ('Granizo')");
    Fakes fakes;
    Shell shell;
    QVERIFY(startActive(shell));
    shell.window.openSettingsPage();
    auto *grid = shell.window.findChild<terral::RecordGrid *>("DBGrid7");
    QCOMPARE(QApplication::focusWidget(), grid);
    QTest::keyClick(grid, Qt::Key_G);
    QVERIFY(grid->cellEditor());
    QTest::keyClicks(grid->cellEditor(), "eada");

    // The first Esc only closes the cell editor.
    press(shell, Qt::Key_Escape);
    QVERIFY(!grid->cellEditor());
    QCOMPARE(shownPage(shell), QStringLiteral("TabSheet3"));
    // Once more drops what is pending in the record, if anything; then Esc is the page's.
    if (grid->cursor().state() != store::TableCursor::Browse) {
        // The second Esc cancels the pending record and still keeps the page.
        press(shell, Qt::Key_Escape);
        QCOMPARE(shownPage(shell), QStringLiteral("TabSheet3"));
        QCOMPARE(grid->cursor().state(), store::TableCursor::Browse);
    }
    press(shell, Qt::Key_Escape);
    QCOMPARE(shownPage(shell), QStringLiteral("TabSheet1"));
    // A fresh store still reads "Granizo", so the typing never reached the file.
    auto other = store::Store::open();
    store::TableCursor &stored = other->table("TRL084");
    QCOMPARE(stored.text(0, stored.columnIndex("OCOTAL")), QStringLiteral("Granizo"));
    QVERIFY(fakes.messages->shownErrors().isEmpty());
}

// Esc in an open list closes the list and keeps the page.
void ShellNavigation::escapeClosesOpenListFirst()
{
    testsupport::WorkFolder folder;
    // Two seasons, so the list on the plantings page has items to drop down.
    folder.exec("INSERT INTO TRL100 (CODSFR) VALUES ('2023/24'), ('2024/25')");
    Fakes fakes;
    Shell shell;
    QVERIFY(startActive(shell));
    shell.window.openPlantingsPage();
    auto *list = qobject_cast<QComboBox *>(QApplication::focusWidget());
    QVERIFY(list);
    // Alt+Down opens the focused list's popup.
    QTest::keyClick(list, Qt::Key_Down, Qt::AltModifier);
    QVERIFY(list->view()->isVisible());

    // Esc goes to the open popup if there is one, otherwise to the list's view, so it is the list
    // that gets it and not the page.
    QTest::keyClick(QApplication::activePopupWidget() ? QApplication::activePopupWidget() : list->view(),
                    Qt::Key_Escape);
    // Polled, since the popup may hide only after events run.
    QTRY_VERIFY(!list->view()->isVisible());
    QCOMPARE(shownPage(shell), QStringLiteral("TabSheet6"));

    // With the list closed, Esc is the page's again and leaves it.
    press(shell, Qt::Key_Escape);
    QCOMPARE(shownPage(shell), QStringLiteral("TabSheet1"));
}

// Leaving by Esc saves what was typed on the page, as the back tile does.
void ShellNavigation::escapeSavesTypedRecordAsBackTile()
{
    // The place is typed through the edit and committed by Tab; Esc then has to store it, leaving
    // the cursor browsing.
    testsupport::WorkFolder folder;
    folder.exec("INSERT INTO TRL080 (CODTAL, LOCTAL) VALUES ('T1', 'Beira-rio')");
    Fakes fakes;
    Shell shell;
    QVERIFY(startActive(shell));
    shell.window.openPlotsPage();
    auto *place = shell.window.page(4)->findChild<QLineEdit *>("DBEdit2");
    QVERIFY(place);
    QTest::mouseClick(place, Qt::LeftButton);
    place->selectAll();
    QTest::keyClicks(place, "Sede");
    QTest::keyClick(place, Qt::Key_Tab);
    // The focus has left the edit, so its text has been handed to the record before Esc.
    QVERIFY(QApplication::focusWidget() != place);

    press(shell, Qt::Key_Escape);
    QCOMPARE(shownPage(shell), QStringLiteral("TabSheet1"));
    QCOMPARE(shell.store->table("TRL080").state(), store::TableCursor::Browse);
    auto other = store::Store::open();
    store::TableCursor &stored = other->table("TRL080");
    // A separate store reads "Sede", so the value was written to the file and not just kept in the
    // shell's cursor.
    QCOMPARE(stored.text(0, stored.columnIndex("LOCTAL")), QStringLiteral("Sede"));
    QVERIFY(fakes.messages->shownErrors().isEmpty());
}

QTEST_MAIN(ShellNavigation)
#include "shell_navigation.moc"
