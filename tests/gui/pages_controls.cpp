// Bound controls: typing, writing, post and cancel, the lists, the date pair.
#include "pages/boundcontrols.h"
#include "pages/datepair.h"
#include "pages_fakes.h"
#include "pages/recordgrid.h"
#include "pages/recordmodel.h"
#include "pages/recordnavigator.h"
#include "store/value.h"
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>
#include <functional>

using namespace terral;
using pagestest::Fixture;
using store::TableCursor;

// Registering these types lets them serve as test data columns read back with QFETCH.
Q_DECLARE_METATYPE(TableCursor::State)
Q_DECLARE_METATYPE(RecordNavigator::Button)
using ListChange = std::function<void(TableCursor &)>;
// ListChange carries a different edit of the plots table in each data row, run against the cursor
// before the lookup is checked.
Q_DECLARE_METATYPE(ListChange)

namespace {
// A window holding the controls, shown and active so that focus moves as it does for a user.
struct Window {
    Window() : layout(new QVBoxLayout(&widget)) {}
    // Returns the same pointer, typed as given, so a test can keep using the control's own methods
    // after placing it.
    template <typename W> W *add(W *w)
    {
        layout->addWidget(w);
        return w;
    }
    // Key clicks and setFocus only take effect in the active window, so the window is shown, made
    // active and waited for. Callers wrap the result in QVERIFY because activation can fail or
    // time out.
    bool show()
    {
        widget.show();
        QApplication::setActiveWindow(&widget);
        return QTest::qWaitForWindowActive(&widget);
    }
    QWidget widget;
    QVBoxLayout *layout;
};

// Adds two plots. Several tests treat row 0 (T1, "Baixada", 12.5) as the record under edit and use
// row 1 only as a place to move to.
void seedPlots(Fixture &f)
{
    f.folder.exec(QStringLiteral("INSERT INTO TRL080 (CODTAL, LOCTAL, ARETAL) VALUES "
                                 "('T1', 'Baixada', 12.5), ('T2', 'Coxilha', 30)"));
}
} // namespace

// Each private slot is a Qt Test function. A slot whose name ends in _data fills a table of rows,
// and the slot of the same name runs once for each row.
class TestBoundControls : public QObject
{
    Q_OBJECT

private slots:
    void typingEntersEdit_data();
    void typingEntersEdit();
    void postAndCancel_data();
    void postAndCancel();
    void leavingWritesTypedText_data();
    void leavingWritesTypedText();
    void refusedTextIsShownAndKept_data();
    void refusedTextIsShownAndKept();
    void refusedTextOnLeavingKeepsFocus();
    void maxLengthIsColumnWidth_data();
    void maxLengthIsColumnWidth();
    void memoStoresLineBreaksAsCrLf();
    void fixedListTyping_data();
    void fixedListTyping();
    void fixedListChoosingWrites();
    void lookupShowsAndMovesOtherTable_data();
    void lookupShowsAndMovesOtherTable();
    void lookupChoosingWrites();
    void lookupItemsFollowOtherTable();
    void lookupSavesOtherTablesPendingRecord();
    void lookupFindsFirstEqualItemAfterListChanges_data();
    void lookupFindsFirstEqualItemAfterListChanges();
    void datePickWritesColumn_data();
    void datePickWritesColumn();
    void columnChangeSetsPickerWithoutLoop();
    void newRecordShowsTodayAndCancelRestores();
    void badDateTextGivesOneErrorBox();
    void typedDateIsStored_data();
    void typedDateIsStored();
    void calendarChoiceOfShownDateIsStored_data();
    void calendarChoiceOfShownDateIsStored();
    void wheelOverUnfocusedControlChangesNothing_data();
    void wheelOverUnfocusedControlChangesNothing();
    void longMemoWordWraps();
    void memoWrapMode_data();
    void memoWrapMode();
    void memoWrapFollowsTyping();
    void gridCellShowsTheBeginningOfALongValue();
    void typedDateCountsBeforePostAndMove_data();
    void typedDateCountsBeforePostAndMove();
};

void TestBoundControls::typingEntersEdit_data()
{
    // With withRows false, TRL080 is empty, so the first key typed must start a new record, giving
    // Insert and one row.
    QTest::addColumn<bool>("withRows");
    QTest::addColumn<TableCursor::State>("state");
    QTest::addColumn<int>("rows");
    QTest::newRow("existing record") << true << TableCursor::Edit << 2;
    QTest::newRow("empty table starts a record") << false << TableCursor::Insert << 1;
}

void TestBoundControls::typingEntersEdit()
{
    QFETCH(bool, withRows);
    Fixture f;
    if (withRows)
        seedPlots(f);
    TableCursor &plots = f.open().table(QStringLiteral("TRL080"));
    const QString before = plots.text(QStringLiteral("LOCTAL"));
    Window w;
    auto *edit = w.add(new BoundEdit(plots, QStringLiteral("LOCTAL")));
    auto *memo = w.add(new BoundMemo(plots, QStringLiteral("LOCTAL")));
    QVERIFY(w.show());
    edit->setFocus();
    // end(false) places the cursor after the existing text without selecting it, so "Serra" is
    // appended: "Baixada" becomes "BaixadaSerra", or just "Serra" on an empty table.
    edit->end(false);

    QTest::keyClicks(edit, QStringLiteral("Serra"));

    QFETCH(TableCursor::State, state);

    QCOMPARE(plots.state(), state);
    QFETCH(int, rows);
    QCOMPARE(plots.rowCount(), rows);
    QCOMPARE(edit->text(), before + QStringLiteral("Serra"));
    // Typed text is written when the edit is left or the record posted, not before.
    QCOMPARE(plots.text(QStringLiteral("LOCTAL")), withRows ? before : QString());
    // The memo is bound to the same column and reads from the cursor, so it still shows the value
    // from before the typing.
    QCOMPARE(memo->toPlainText(), withRows ? before : QString());
    QVERIFY(f.messages->errors.isEmpty());
}

void TestBoundControls::postAndCancel_data()
{
    QTest::addColumn<RecordNavigator::Button>("button");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("stored");
    QTest::newRow("post saves the typed text") << RecordNavigator::Post << "BaixadaSul" << "BaixadaSul";
    QTest::newRow("cancel restores the saved text") << RecordNavigator::Cancel << "Baixada" << "Baixada";
}

void TestBoundControls::postAndCancel()
{
    QFETCH(RecordNavigator::Button, button);
    QFETCH(QString, shown);
    QFETCH(QString, stored);
    Fixture f;
    seedPlots(f);
    TableCursor &plots = f.open().table(QStringLiteral("TRL080"));
    Window w;
    auto *edit = w.add(new BoundEdit(plots, QStringLiteral("LOCTAL")));
    auto *nav = w.add(new RecordNavigator(plots, RecordNavigator::allButtons()));
    QVERIFY(w.show());
    edit->setFocus();
    edit->end(false);
    QTest::keyClicks(edit, QStringLiteral("Sul"));

    // The click goes through the navigator as a pressed button would. Either button must leave
    // Browse: Post writes "BaixadaSul" to the store, and Cancel puts "Baixada" back into the edit.
    nav->click(button);

    QCOMPARE(plots.state(), TableCursor::Browse);
    QCOMPARE(edit->text(), shown);
    QCOMPARE(f.stored(QStringLiteral("TRL080"), 0, QStringLiteral("LOCTAL")), stored);
    QVERIFY(f.messages->errors.isEmpty());
}

void TestBoundControls::leavingWritesTypedText_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    // "7,250" typed into the number column ARETAL must arrive as "7,25", so the text is read as a
    // number and written back, not copied.
    QTest::newRow("edit") << "edit" << "ARETAL" << "7,250" << "7,25";
    QTest::newRow("memo") << "memo" << "LOCTAL" << "Serra" << "Serra";
    QTest::newRow("fixed-item list") << "list" << "LOCTAL" << "Serra" << "Serra";
}

void TestBoundControls::leavingWritesTypedText()
{
    QFETCH(QString, kind);
    QFETCH(QString, column);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    Fixture f;
    seedPlots(f);
    TableCursor &plots = f.open().table(QStringLiteral("TRL080"));
    const QString before = plots.text(column);
    Window w;
    // All three kinds are built behind one QWidget pointer so the same keys and focus change run
    // on each. The fixed list gets one item, "Baixada", which the typed text does not match.
    QWidget *control = kind == QLatin1String("edit")   ? static_cast<QWidget *>(new BoundEdit(plots, column))
                     : kind == QLatin1String("memo") ? static_cast<QWidget *>(new BoundMemo(plots, column))
                                                     : new FixedItemList(plots, column, {QStringLiteral("Baixada")});
    w.add(control);
    auto *other = w.add(new QLineEdit);
    QVERIFY(w.show());
    control->setFocus();
    // Ctrl+A then Backspace clears the text. The check after typing proves nothing reaches the
    // cursor while the focus stays in the control.
    QTest::keyClick(control, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(control, Qt::Key_Backspace);
    QTest::keyClicks(control, typed);
    QCOMPARE(plots.text(column), before);

    // Moving the focus to the plain line edit is what writes the text: the cursor gets the new
    // value and enters Edit, but the stored row keeps the old value until a post.
    other->setFocus();

    QCOMPARE(plots.text(column), written);
    QCOMPARE(plots.state(), TableCursor::Edit);
    QCOMPARE(f.stored(QStringLiteral("TRL080"), 0, column), before);
}

void TestBoundControls::refusedTextIsShownAndKept_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    // Each row pairs a column of a different type with text it cannot take. The message must match
    // the fixture's error list word for word.
    QTest::newRow("number") << "ARETAL" << "doze" << "'doze' is not a valid floating point value for field 'ARETAL'";
    QTest::newRow("date") << "DATINI" << "31/02/2024" << "'31/02/2024' is not a valid date and time";
    QTest::newRow("count") << "NRSAPL" << "2,5" << "'2,5' is not a valid integer value for field 'NRSAPL'";
}

void TestBoundControls::refusedTextIsShownAndKept()
{
    QFETCH(QString, column);
    QFETCH(QString, typed);
    Fixture f;
    // One row goes into each of the three tables, so whichever column is picked has a record in
    // row 0.
    f.folder.exec(QStringLiteral("INSERT INTO TRL080 (CODTAL, ARETAL) VALUES ('T1', 1)"));
    f.folder.exec(QStringLiteral("INSERT INTO TRL150 (CODSFR, DATINI) VALUES ('S1', '2024-01-10')"));
    f.folder.exec(QStringLiteral("INSERT INTO TRL160 (CODSFR, NRSAPL) VALUES ('S1', 2)"));
    store::Store &db = f.open();
    const QString table = column == QLatin1String("ARETAL") ? QStringLiteral("TRL080")
                        : column == QLatin1String("DATINI") ? QStringLiteral("TRL150")
                                                            : QStringLiteral("TRL160");
    TableCursor &t = db.table(table);
    const QString before = t.text(column);
    Window w;
    auto *edit = w.add(new BoundEdit(t, column));
    auto *nav = w.add(new RecordNavigator(t, RecordNavigator::allButtons()));
    QVERIFY(w.show());
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, typed);

    // Post must fail on the text: exactly one error, and the cursor stays in Edit. The edit keeps
    // the refused text for correction, and neither the cursor nor the store changes.
    nav->click(RecordNavigator::Post);

    QFETCH(QString, message);
    QCOMPARE(f.messages->errors, QStringList{message});
    QCOMPARE(t.state(), TableCursor::Edit);
    QCOMPARE(edit->text(), typed);
    QCOMPARE(t.text(column), before);
    QCOMPARE(f.stored(table, 0, column), before);
}

void TestBoundControls::refusedTextOnLeavingKeepsFocus()
{
    Fixture f;
    seedPlots(f);
    TableCursor &plots = f.open().table(QStringLiteral("TRL080"));
    Window w;
    auto *edit = w.add(new BoundEdit(plots, QStringLiteral("ARETAL")));
    // The grid shows only CODTAL. It serves as a place to click that would move the cursor to row
    // 1.
    auto *grid = w.add(new RecordGrid(plots, {{QStringLiteral("CODTAL"), QStringLiteral("Talhão")}}));
    QVERIFY(w.show());
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("doze"));

    // A click on another row: the text is refused once, the field keeps the focus and the record stays.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(1, 0)).center());

    QCOMPARE(f.messages->errors,
             QStringList{QStringLiteral("'doze' is not a valid floating point value for field 'ARETAL'")});
    QVERIFY(edit->hasFocus());
    QCOMPARE(edit->text(), QStringLiteral("doze"));
    QCOMPARE(plots.currentRow(), 0);
    QCOMPARE(plots.state(), TableCursor::Edit);
}

void TestBoundControls::maxLengthIsColumnWidth_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("maxLength");
    // The expected limits are the text columns' widths. A number column gets no limit, which is
    // QLineEdit's own default maxLength.
    QTest::newRow("plot code") << "TRL080" << "CODTAL" << 20;
    QTest::newRow("location") << "TRL080" << "LOCTAL" << 100;
    QTest::newRow("state") << "EMP001" << "SIGUFS" << 2;
    QTest::newRow("number: no limit") << "TRL080" << "ARETAL" << QLineEdit().maxLength();
}

void TestBoundControls::maxLengthIsColumnWidth()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    Fixture f;
    // No window is needed, since the limit is already in place right after the edit is built.
    BoundEdit edit(f.open().table(table), column);
    QFETCH(int, maxLength);
    QCOMPARE(edit.maxLength(), maxLength);
}

void TestBoundControls::memoStoresLineBreaksAsCrLf()
{
    Fixture f;
    // char(13, 10) puts a CR LF pair between the two stored lines, and the memo must show that
    // pair as a single "\n".
    f.folder.exec(QStringLiteral("INSERT INTO TRL085 (CODTAL, DESHIS) VALUES ('T1', 'linha 1' || char(13, 10) || 'linha 2')"));
    TableCursor &history = f.open().table(QStringLiteral("TRL085"));
    Window w;
    auto *memo = w.add(new BoundMemo(history, QStringLiteral("DESHIS")));
    QVERIFY(w.show());
    QCOMPARE(memo->toPlainText(), QStringLiteral("linha 1\nlinha 2"));
    memo->setFocus();
    memo->moveCursor(QTextCursor::End);
    // Return adds a third line. The post then writes every line break as CR LF, giving "linha
    // 1\r\nlinha 2\r\nlinha 3".
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, QStringLiteral("linha 3"));
    QCOMPARE(history.state(), TableCursor::Edit);

    history.post();

    QCOMPARE(f.stored(QStringLiteral("TRL085"), 0, QStringLiteral("DESHIS")),
             QStringLiteral("linha 1\r\nlinha 2\r\nlinha 3"));
}

void TestBoundControls::fixedListTyping_data()
{
    // With capitals true, the test uses SIGUFS and passes the flag to the list, so typed letters
    // become capitals ("sp" gives "SP", "xz" gives "XZ"). With false, it uses SITPLA, where case
    // is kept.
    QTest::addColumn<bool>("capitals");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("returnKey");
    QTest::newRow("state in lower case") << true << "sp" << "SP" << false;
    QTest::newRow("state not in the list") << true << "xz" << "XZ" << false;
    QTest::newRow("situation typed outside the list") << false << "Em transito" << "Em transito" << false;
    QTest::newRow("situation in other case stays as typed") << false << "planejado" << "planejado" << false;
    // The list's own match on Return ignores letter case; the text must still be stored as typed.
    QTest::newRow("Return: other case still as typed") << false << "planejado" << "planejado" << true;
}

void TestBoundControls::fixedListTyping()
{
    QFETCH(bool, capitals);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    Fixture f;
    store::Store &db = f.open();
    const QString table = capitals ? QStringLiteral("EMP001") : QStringLiteral("TRL150");
    const QString column = capitals ? QStringLiteral("SIGUFS") : QStringLiteral("SITPLA");
    TableCursor &t = db.table(table);
    Window w;
    // Both tables start empty, so typing starts a record in Insert. The list holds "Planejado" and
    // "SP" for either column.
    auto *list = w.add(new FixedItemList(t, column, {QStringLiteral("Planejado"), QStringLiteral("SP")}, capitals));
    QVERIFY(w.show());
    list->setFocus();

    QTest::keyClicks(list, typed);
    QFETCH(bool, returnKey);
    if (returnKey)
        QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(list->currentText(), stored);
    QCOMPARE(t.state(), TableCursor::Insert);
    t.post();

    QCOMPARE(f.stored(table, 0, column), stored);
}

void TestBoundControls::fixedListChoosingWrites()
{
    Fixture f;
    f.folder.exec(QStringLiteral("INSERT INTO TRL150 (CODSFR, SITPLA) VALUES ('S1', 'Planejado')"));
    TableCursor &seeds = f.open().table(QStringLiteral("TRL150"));
    Window w;
    auto *list = w.add(new FixedItemList(seeds, QStringLiteral("SITPLA"),
                                         {QStringLiteral("Planejado"), QStringLiteral("Solicitado")}));
    QVERIFY(w.show());
    QCOMPARE(list->currentText(), QStringLiteral("Planejado"));
    list->setFocus();

    // Down moves to the next item, "Solicitado". Unlike typing, choosing an item writes the cursor
    // at once and puts the record in Edit.
    QTest::keyClick(list, Qt::Key_Down);

    QCOMPARE(seeds.state(), TableCursor::Edit);
    QCOMPARE(seeds.text(QStringLiteral("SITPLA")), QStringLiteral("Solicitado"));
}

void TestBoundControls::lookupShowsAndMovesOtherTable_data()
{
    QTest::addColumn<int>("planting");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("seasonRow");
    // Plantings are 2023/24, 1999/00 and 2022/23; seasons are 2022/23, 2023/24 and 2024/25.
    // Planting 0 puts seasons on row 1. Planting 1 finds no season, so the list is empty and
    // seasons stays on row 1. Planting 2 moves seasons to row 0.
    QTest::newRow("listed value") << 0 << "2023/24" << 1;
    QTest::newRow("value no longer listed: empty, other table stays") << 1 << "" << 1;
    QTest::newRow("first season") << 2 << "2022/23" << 0;
}

void TestBoundControls::lookupShowsAndMovesOtherTable()
{
    QFETCH(int, planting);
    Fixture f;
    f.folder.exec(QStringLiteral("INSERT INTO TRL100 (CODSFR) VALUES ('2022/23'), ('2023/24'), ('2024/25')"));
    f.folder.exec(QStringLiteral("INSERT INTO TRL140 (CODSFR, CODTAL) VALUES ('2023/24', 'T1'), ('1999/00', 'T2'), "
                                 "('2022/23', 'T3')"));
    store::Store &db = f.open();
    TableCursor &plantings = db.table(QStringLiteral("TRL140"));
    TableCursor &seasons = db.table(QStringLiteral("TRL100"));
    // Building the list already looks up the first planting's season, which is why seasons is on
    // row 1 before any move.
    LookupList list(plantings, QStringLiteral("CODSFR"), seasons);
    QCOMPARE(seasons.currentRow(), 1);

    // Each next() shows another planting, and the list follows it without further calls.
    for (int r = 0; r < planting; ++r)
        plantings.next();

    QStringList items;
    for (int i = 0; i < list.count(); ++i)
        items << list.itemText(i);
    QCOMPARE(items, (QStringList{QStringLiteral("2022/23"), QStringLiteral("2023/24"), QStringLiteral("2024/25")}));
    QFETCH(QString, shown);
    QCOMPARE(list.currentText(), shown);
    QFETCH(int, seasonRow);
    QCOMPARE(seasons.currentRow(), seasonRow);
    QCOMPARE(plantings.state(), TableCursor::Browse);
    // The planting keeps its own value even when the list finds no item for it.
    QVERIFY(!plantings.text(QStringLiteral("CODSFR")).isEmpty());
}

void TestBoundControls::lookupChoosingWrites()
{
    Fixture f;
    f.folder.exec(QStringLiteral("INSERT INTO TRL100 (CODSFR) VALUES ('2022/23'), ('2023/24')"));
    f.folder.exec(QStringLiteral("INSERT INTO TRL140 (CODSFR) VALUES ('2022/23')"));
    store::Store &db = f.open();
    TableCursor &plantings = db.table(QStringLiteral("TRL140"));
    TableCursor &seasons = db.table(QStringLiteral("TRL100"));
    Window w;
    auto *list = w.add(new LookupList(plantings, QStringLiteral("CODSFR"), seasons));
    QVERIFY(w.show());
    list->setFocus();

    // Down from "2022/23" chooses "2023/24". The planting enters Edit with that code, and seasons
    // moves to the chosen row, 1.
    QTest::keyClick(list, Qt::Key_Down);

    QCOMPARE(plantings.state(), TableCursor::Edit);
    QCOMPARE(plantings.text(QStringLiteral("CODSFR")), QStringLiteral("2023/24"));
    QCOMPARE(list->currentText(), QStringLiteral("2023/24"));
    QCOMPARE(seasons.currentRow(), 1);
}

void TestBoundControls::lookupItemsFollowOtherTable()
{
    Fixture f;
    f.folder.exec(QStringLiteral("INSERT INTO TRL090 (DESCUL) VALUES ('Milho'), ('Soja')"));
    f.folder.exec(QStringLiteral("INSERT INTO TRL140 (DESCUL) VALUES ('Soja')"));
    store::Store &db = f.open();
    TableCursor &crops = db.table(QStringLiteral("TRL090"));
    // The items are TRL090's rows in row order. The current item is the one equal to the
    // planting's DESCUL, "Soja".
    LookupList list(db.table(QStringLiteral("TRL140")), QStringLiteral("DESCUL"), crops);
    const auto items = [&] {
        QStringList l;
        for (int i = 0; i < list.count(); ++i)
            l << list.itemText(i);
        return l;
    };

    // Posting a new crop adds an item, and the planting's "Soja" stays current.
    crops.append();
    crops.setText(0, QStringLiteral("Trigo"));
    crops.post();
    QCOMPARE(items(), (QStringList{QStringLiteral("Milho"), QStringLiteral("Soja"), QStringLiteral("Trigo")}));
    QCOMPARE(list.currentText(), QStringLiteral("Soja"));

    // After Soja is renamed, the planting's "Soja" has no equal item, so the list shows empty
    // text.
    crops.moveTo(1);
    crops.setText(0, QStringLiteral("Soja precoce"));
    crops.post();
    QCOMPARE(items(), (QStringList{QStringLiteral("Milho"), QStringLiteral("Soja precoce"), QStringLiteral("Trigo")}));
    QCOMPARE(list.currentText(), QString());

    crops.moveTo(0);
    // Removing a crop removes its item. The planting's column still holds "Soja" and is not
    // rewritten.
    crops.remove();
    QCOMPARE(items(), (QStringList{QStringLiteral("Soja precoce"), QStringLiteral("Trigo")}));
    QCOMPARE(db.table(QStringLiteral("TRL140")).text(QStringLiteral("DESCUL")), QStringLiteral("Soja"));
}

void TestBoundControls::lookupSavesOtherTablesPendingRecord()
{
    Fixture f;
    f.folder.exec(QStringLiteral("INSERT INTO TRL100 (CODSFR) VALUES ('2023/24')"));
    f.folder.exec(QStringLiteral("INSERT INTO TRL140 (CODSFR) VALUES ('2023/24'), ('2023/24')"));
    store::Store &db = f.open();
    TableCursor &plantings = db.table(QStringLiteral("TRL140"));
    TableCursor &seasons = db.table(QStringLiteral("TRL100"));
    LookupList list(plantings, QStringLiteral("CODSFR"), seasons);
    // seasons is left in Insert with "2024/25" not yet posted.
    seasons.append();
    seasons.setText(0, QStringLiteral("2024/25"));

    // Showing the next planting makes the list move seasons, so the pending record is posted
    // first. seasons returns to Browse, "2024/25" is stored as its second row, and the cursor ends
    // on row 0.
    plantings.next();

    QCOMPARE(seasons.state(), TableCursor::Browse);
    QCOMPARE(f.stored(QStringLiteral("TRL100"), 1, QStringLiteral("CODSFR")), QStringLiteral("2024/25"));
    QCOMPARE(seasons.currentRow(), 0);
}

void TestBoundControls::lookupFindsFirstEqualItemAfterListChanges_data()
{
    QTest::addColumn<ListChange>("change");
    QTest::addColumn<int>("item");    // the item shown right after the change
    QTest::addColumn<int>("plotRow"); // the plot current after the next planting is shown
    // rename and insertAt build a ListChange for a given row and code. Each ends with post(), so
    // the change is in the plots table before the list is checked.
    const auto rename = [](int row, const char *code) {
        return [row, code](TableCursor &plots) {
            plots.moveTo(row);
            plots.setText(QStringLiteral("CODTAL"), QLatin1String(code));
            plots.post();
        };
    };
    const auto insertAt = [](int row, const char *code) {
        return [row, code](TableCursor &plots) {
            plots.moveTo(row);
            plots.insert();
            plots.setText(QStringLiteral("CODTAL"), QLatin1String(code));
            plots.post();
        };
    };
    // The plots are T2, T1, t1, T1.
    QTest::newRow("unchanged") << ListChange([](TableCursor &) {}) << 1 << 1;
    // Inserting T0 at row 0 pushes the first T1 from row 1 to row 2.
    QTest::newRow("row inserted above") << ListChange(insertAt(0, "T0")) << 2 << 2;
    // An equal code inserted at row 0 becomes the first T1, so item 0 is chosen.
    QTest::newRow("equal code inserted above") << ListChange(insertAt(0, "T1")) << 0 << 0;
    // A T1 inserted at row 2 comes after the first one, which stays at row 1.
    QTest::newRow("equal code inserted below") << ListChange(insertAt(2, "T1")) << 1 << 1;
    QTest::newRow("row appended") << ListChange([](TableCursor &plots) {
        plots.append();
        plots.setText(QStringLiteral("CODTAL"), QStringLiteral("T9"));
        plots.post();
    }) << 1 << 1;
    QTest::newRow("row above deleted") << ListChange([](TableCursor &plots) {
        // Deleting T2 leaves T1, t1, T1, so the first T1 is at row 0.
        plots.moveTo(0);
        plots.remove();
    }) << 0 << 0;
    QTest::newRow("first of equal codes deleted: the next one") << ListChange([](TableCursor &plots) {
        // Deleting row 1 leaves T2, t1, T1. "t1" is not equal, so the match is row 2.
        plots.moveTo(1);
        plots.remove();
    }) << 2 << 2;
    // The rename gives T2, T5, t1, T1, so the only T1 is row 3.
    QTest::newRow("first of equal codes renamed: the next one") << ListChange(rename(1, "T5")) << 3 << 3;
    QTest::newRow("row above renamed to the code") << ListChange(rename(0, "T1")) << 0 << 0;
    QTest::newRow("second of equal codes renamed") << ListChange(rename(3, "T7")) << 1 << 1;
    QTest::newRow("code only in another letter case: no move") << ListChange([](TableCursor &plots) {
        // Removing both T1 rows leaves T2 and t1. No item is current (-1), and plots stays on row
        // 0, where the change left it.
        plots.moveTo(3);
        plots.remove();
        plots.moveTo(1);
        plots.remove();
        plots.moveTo(0);
    }) << -1 << 0;
    // The move drops the untouched new record before it looks the code up.
    QTest::newRow("untouched new row above") << ListChange([](TableCursor &plots) {
        plots.moveTo(0);
        // Right after insert(), the empty record is row 0 and the first T1 is row 2. After the
        // move, only the four original rows remain, so plots ends on row 1.
        plots.insert();
    }) << 2 << 1;
}

void TestBoundControls::lookupFindsFirstEqualItemAfterListChanges()
{
    Fixture f;
    // Both plantings are on T1, so showing the second one repeats the same lookup on the changed
    // table.
    f.folder.exec(QStringLiteral("INSERT INTO TRL080 (CODTAL) VALUES ('T2'), ('T1'), ('t1'), ('T1')"));
    f.folder.exec(QStringLiteral("INSERT INTO TRL140 (CODTAL) VALUES ('T1'), ('T1')"));
    store::Store &db = f.open();
    TableCursor &plantings = db.table(QStringLiteral("TRL140"));
    TableCursor &plots = db.table(QStringLiteral("TRL080"));
    LookupList list(plantings, QStringLiteral("CODTAL"), plots);
    // The lookup picks the first exact T1, row 1, not the last T1 and not "t1".
    QCOMPARE(plots.currentRow(), 1);

    QFETCH(ListChange, change);
    change(plots);
    QFETCH(int, item);
    QCOMPARE(list.currentIndex(), item);

    // The index shown must equal the plots row the lookup moved to, and the plots cursor must be
    // left in Browse.
    plantings.next();
    QCOMPARE(list.currentIndex(), item < 0 ? -1 : plots.currentRow());
    QCOMPARE(list.currentText(), item < 0 ? QString() : QStringLiteral("T1"));
    QFETCH(int, plotRow);
    QCOMPARE(plots.currentRow(), plotRow);
    QCOMPARE(plots.state(), TableCursor::Browse);
    // After every change, the items must match column 0 of every plots row, in order.
    QStringList shown, codes;
    for (int i = 0; i < list.count(); ++i)
        shown << list.itemText(i);
    for (int r = 0; r < plots.rowCount(); ++r)
        codes << plots.text(r, 0);
    QCOMPARE(shown, codes);
}

namespace {
// A plantings date pair built as the page builds it.
struct Pair {
    // hidden and picker are made without a parent, so the destructor deletes them. They are
    // declared before pair, so both exist when the DatePair links them.
    explicit Pair(TableCursor &t)
        : hidden(new BoundEdit(t, QStringLiteral("DATINI"))), picker(new DatePicker), pair(picker, hidden)
    {
    }
    ~Pair()
    {
        delete picker;
        delete hidden;
    }
    BoundEdit *hidden;
    DatePicker *picker;
    DatePair pair;
};

void seedPlantings(Fixture &f)
{
    // A and B share a date, so moving from A to B changes no text. C has another date and D has
    // none. '2024-03-01' shows as "01/03/2024".
    f.folder.exec(QStringLiteral("INSERT INTO TRL140 (CODSFR, DATINI) VALUES ('A', '2024-03-01'), ('B', '2024-03-01'), "
                                 "('C', '2024-09-20'), ('D', NULL)"));
}
} // namespace

void TestBoundControls::datePickWritesColumn_data()
{
    QTest::addColumn<bool>("withRows");
    QTest::addColumn<TableCursor::State>("state");
    QTest::newRow("stored record goes into Edit") << true << TableCursor::Edit;
    QTest::newRow("empty table starts a record") << false << TableCursor::Insert;
}

void TestBoundControls::datePickWritesColumn()
{
    QFETCH(bool, withRows);
    Fixture f;
    if (withRows)
        seedPlantings(f);
    TableCursor &plantings = f.open().table(QStringLiteral("TRL140"));
    Pair p(plantings);

    // setDate stands for a calendar pick. The column gets "31/01/2025", and the record enters
    // Edit, or Insert on an empty table.
    p.picker->setDate(QDate(2025, 1, 31)); // as the calendar sets it

    QFETCH(TableCursor::State, state);

    QCOMPARE(plantings.state(), state);
    QCOMPARE(plantings.text(QStringLiteral("DATINI")), QStringLiteral("31/01/2025"));
    QCOMPARE(p.hidden->text(), QStringLiteral("31/01/2025"));
    QCOMPARE(p.picker->date(), QDate(2025, 1, 31));
    // The stored row keeps its date until a post.
    if (withRows)
        QCOMPARE(f.stored(QStringLiteral("TRL140"), 0, QStringLiteral("DATINI")), QStringLiteral("01/03/2024"));
    QVERIFY(f.messages->errors.isEmpty());
}

void TestBoundControls::columnChangeSetsPickerWithoutLoop()
{
    Fixture f;
    seedPlantings(f);
    TableCursor &plantings = f.open().table(QStringLiteral("TRL140"));
    Pair p(plantings);
    QCOMPARE(p.picker->date(), QDate(2024, 3, 1));
    int picks = 0;
    // Counting picked shows that setting the picker from the column does not report a pick back,
    // which would write the column again.
    connect(p.picker, &DatePicker::picked, this, [&] { ++picks; });

    plantings.next(); // the same date text: nothing changes
    QCOMPARE(p.picker->date(), QDate(2024, 3, 1));
    plantings.next();
    QCOMPARE(p.picker->date(), QDate(2024, 9, 20));
    plantings.next();
    // Row D has no date, so the picker shows the fixture clock's date.
    QCOMPARE(p.picker->date(), f.clock->date);

    QCOMPARE(picks, 0);
    QCOMPARE(plantings.state(), TableCursor::Browse);
    // After three moves, the cursor is still unmodified and in Browse.
    QVERIFY(!plantings.isModified());
}

void TestBoundControls::newRecordShowsTodayAndCancelRestores()
{
    Fixture f;
    seedPlantings(f);
    TableCursor &plantings = f.open().table(QStringLiteral("TRL140"));
    Pair p(plantings);

    // A new record shows the clock's date in the picker. The column stays empty and the record
    // unmodified until a date is chosen.
    plantings.insert();
    QCOMPARE(p.picker->date(), f.clock->date);
    QCOMPARE(plantings.text(QStringLiteral("DATINI")), QString());
    QVERIFY(!plantings.isModified());
    plantings.cancel();
    QCOMPARE(p.picker->date(), QDate(2024, 3, 1));

    // A pick on a stored record enters Edit. Cancel restores both the column text and the picker
    // date.
    p.picker->setDate(QDate(2024, 12, 24));
    QCOMPARE(plantings.state(), TableCursor::Edit);
    plantings.cancel();
    QCOMPARE(plantings.text(QStringLiteral("DATINI")), QStringLiteral("01/03/2024"));
    QCOMPARE(p.picker->date(), QDate(2024, 3, 1));
}

void TestBoundControls::badDateTextGivesOneErrorBox()
{
    Fixture f;
    seedPlantings(f);
    TableCursor &plantings = f.open().table(QStringLiteral("TRL140"));
    Pair p(plantings);

    // A time of day typed into the date's grid cell: the column takes it, the picker cannot.
    plantings.setText(QStringLiteral("DATINI"), QStringLiteral("05/06/2024 10:30"));

    // The column takes the value with seconds added. Only the picker refuses it, giving one error
    // and keeping 01/03/2024.
    QCOMPARE(f.messages->errors, QStringList{QStringLiteral("'05/06/2024 10:30:00' is not a valid date")});
    QCOMPARE(p.picker->date(), QDate(2024, 3, 1));
    QCOMPARE(plantings.state(), TableCursor::Edit);
    QCOMPARE(plantings.text(QStringLiteral("DATINI")), QStringLiteral("05/06/2024 10:30:00"));

    // After the post, moving to B, whose date is valid, adds no error. Returning to row 0 shows
    // the stored bad value again and adds a second error, so the error comes once each time that
    // value is shown.
    plantings.post();
    plantings.next();
    QCOMPARE(f.messages->errors.size(), 1);
    QCOMPARE(p.picker->date(), QDate(2024, 3, 1));
    plantings.moveTo(0);
    QCOMPARE(f.messages->errors.size(), 2);
}

void TestBoundControls::typedDateCountsBeforePostAndMove_data()
{
    QTest::addColumn<QString>("then");
    QTest::newRow("post") << "post";
    QTest::newRow("move to the next record") << "next";
}

void TestBoundControls::typedDateCountsBeforePostAndMove()
{
    QFETCH(QString, then);
    Fixture f;
    seedPlantings(f);
    TableCursor &plantings = f.open().table(QStringLiteral("TRL140"));
    Window w;
    // hidden has no parent and is invisible, so it plays no part in the layout; it is deleted at
    // the end.
    auto *hidden = new BoundEdit(plantings, QStringLiteral("DATINI"));
    hidden->setVisible(false);
    auto *picker = w.add(new DatePicker);
    DatePair pair(picker, hidden);
    auto *nav = w.add(new RecordNavigator(plantings, RecordNavigator::allButtons()));
    QVERIFY(w.show());
    picker->setFocus();
    // With the day section selected, "20" replaces only the day, so 01/03/2024 becomes 20/03/2024.
    picker->setSelectedSection(QDateTimeEdit::DaySection);

    // Typing into the picker, as into a field, starts the edit; the navigator takes no focus.
    QTest::keyClicks(picker, QStringLiteral("20"));
    QCOMPARE(plantings.state(), TableCursor::Edit);
    // The navigator takes no focus, so the picker never loses it. The typed day must still be
    // written before Post or Next acts on the record.
    nav->click(then == QLatin1String("post") ? RecordNavigator::Post : RecordNavigator::Next);

    QCOMPARE(f.stored(QStringLiteral("TRL140"), 0, QStringLiteral("DATINI")), QStringLiteral("20/03/2024"));
    QVERIFY(f.messages->errors.isEmpty());
    delete hidden;
}

namespace {
// A picker with its hidden edit and a navigator in a shown window, on the plantings' DATINI.
struct PickerWindow {
    // Fields are built in declaration order: w exists before hidden takes w.widget as parent, and
    // picker exists before pair. other is added in the body, so it comes after the navigator in
    // the layout.
    explicit PickerWindow(TableCursor &plantings)
        : hidden(new BoundEdit(plantings, QStringLiteral("DATINI"), &w.widget)),
          picker(w.add(new DatePicker)), pair(picker, hidden),
          nav(w.add(new RecordNavigator(plantings, RecordNavigator::allButtons())))
    {
        hidden->setVisible(false);
        other = w.add(new QLineEdit);
    }
    // The picker's inner line edit, where mouse clicks place the cursor in a section.
    QLineEdit *text() const { return picker->findChild<QLineEdit *>(); }
    // Where the day sits in the picker's text.
    QPoint dayPoint() const { return QPoint(text()->fontMetrics().horizontalAdvance(QLatin1Char('1')) + 3, text()->height() / 2); }

    Window w;
    BoundEdit *hidden;
    DatePicker *picker;
    DatePair pair;
    RecordNavigator *nav;
    QLineEdit *other;
};

// What a person does to the picker before typing.
void selectBeforeTyping(PickerWindow &p, const QString &how)
{
    if (how == QLatin1String("focus only")) {
        p.picker->setFocus(Qt::OtherFocusReason);
    } else if (how == QLatin1String("Ctrl+A")) {
        p.picker->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(p.picker, Qt::Key_A, Qt::ControlModifier);
    } else if (how == QLatin1String("double click on the day")) {
        // The click goes to the inner line edit, which also gives the picker the focus, as a real
        // click would.
        QTest::mouseDClick(p.text(), Qt::LeftButton, {}, p.dayPoint());
    } else if (how == QLatin1String("click in the day")) {
        QTest::mouseClick(p.text(), Qt::LeftButton, {}, p.dayPoint());
    } else if (how == QLatin1String("click in the year")) {
        // A point 30 pixels from the right end of the text lands in the year, the last section of
        // the dd/MM/yyyy text.
        QTest::mouseClick(p.text(), Qt::LeftButton, {}, QPoint(p.text()->width() - 30, p.text()->height() / 2));
    }
}

// A wheel step as the window system delivers it: the application gives focus and propagates.
void wheelOver(QWidget *target, int steps)
{
    // The wheel is aimed at the target's middle. 120 is one standard wheel notch in the angle
    // delta, so steps counts notches and its sign gives the direction.
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, 120 * steps), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // Without this flag, the event would be delivered as one sent by code, with no focus change or
    // propagation.
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(target, &wheel);
}
} // namespace

void TestBoundControls::typedDateIsStored_data()
{
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("ending"); // the key or move that ends the typing
    QTest::addColumn<QString>("stored"); // empty: refused, the picker keeps 01/03/2024
    const QStringList selections{"focus only", "Ctrl+A", "double click on the day", "click in the day",
                                 "click in the year"};
    // Every selection mode must accept a whole typed date and store it on Post.
    for (const QString &how : selections)
        QTest::newRow(qPrintable(how + ", whole date")) << how << "15/11/2022" << "post" << "15/11/2022";
    QTest::newRow("whole date, Return") << "click in the day" << "15/11/2022" << "Return" << "15/11/2022";
    QTest::newRow("whole date, Tab") << "Ctrl+A" << "15/11/2022" << "Tab" << "15/11/2022";
    QTest::newRow("whole date, next record") << "Ctrl+A" << "15/11/2022" << "next" << "15/11/2022";
    // Digits alone are read as day, month and year. Single digits with separators are padded, so
    // "5/1/2023" becomes "05/01/2023".
    QTest::newRow("digits only") << "Ctrl+A" << "15112022" << "post" << "15/11/2022";
    QTest::newRow("single digits with separators") << "Ctrl+A" << "5/1/2023" << "post" << "05/01/2023";
    // Clicking in the day and typing "20" keeps March 2024 from the record, giving 20/03/2024.
    QTest::newRow("day only keeps month and year") << "click in the day" << "20" << "post" << "20/03/2024";
    // "<" is Backspace, so "16<5" leaves "15".
    QTest::newRow("mistyped and corrected") << "Ctrl+A" << "16<5/11/2022" << "post" << "15/11/2022";
    // Refused rows: an impossible day, a year before 1900, a two-digit year and a fifth year
    // digit.
    QTest::newRow("not a calendar date") << "Ctrl+A" << "31/02/2023" << "post" << "";
    QTest::newRow("before 1900") << "Ctrl+A" << "14/09/1752" << "post" << "";
    QTest::newRow("two-digit year") << "Ctrl+A" << "15/11/22" << "Return" << "";
    QTest::newRow("too many digits") << "Ctrl+A" << "15/11/20221" << "Tab" << "";
    // Tab in the day or month section moves to the next section in Qt's date editor: it must
    // still end the typing, not hand the half-read text to the editor.
    QTest::newRow("click in the day, Tab") << "click in the day" << "15/11/2022" << "Tab" << "15/11/2022";
    QTest::newRow("double click on the day, Tab") << "double click on the day" << "15/11/2022" << "Tab"
                                                  << "15/11/2022";
    QTest::newRow("not a calendar date, Tab from the day") << "click in the day" << "31/02/2022" << "Tab" << "";
    QTest::newRow("not a calendar date, Shift+Tab") << "double click on the day" << "31/02/2022" << "Backtab"
                                                    << "";
}

void TestBoundControls::typedDateIsStored()
{
    QFETCH(QString, selection);
    QFETCH(QString, typed);
    QFETCH(QString, ending);
    QFETCH(QString, stored);
    Fixture f;
    seedPlantings(f);
    TableCursor &plantings = f.open().table(QStringLiteral("TRL140"));
    PickerWindow p(plantings);
    QVERIFY(p.w.show());
    selectBeforeTyping(p, selection);
    QVERIFY(p.picker->hasFocus());

    // "<" stands for Backspace.
    for (const QChar c : typed) {
        // Typing one character at a time lets Backspace fall between digits as a person would
        // press it.
        if (c == QLatin1Char('<'))
            QTest::keyClick(p.picker, Qt::Key_Backspace);
        else
            QTest::keyClicks(p.picker, QString(c));
    }
    if (stored.isEmpty()) // shown as typed, not corrected into another date
        QCOMPARE(p.picker->findChild<QLineEdit *>()->text(), typed);
    // Return, Tab and Backtab end the typing without posting. Any other ending presses Post or
    // Next on the navigator.
    if (ending == QLatin1String("Return"))
        QTest::keyClick(p.picker, Qt::Key_Return);
    else if (ending == QLatin1String("Tab"))
        QTest::keyClick(p.picker, Qt::Key_Tab);
    else if (ending == QLatin1String("Backtab"))
        QTest::keyClick(p.picker, Qt::Key_Backtab, Qt::ShiftModifier);
    else
        p.nav->click(ending == QLatin1String("post") ? RecordNavigator::Post : RecordNavigator::Next);
    if (stored.isEmpty()) {
        // Refused as typed, and nothing else took its place: not in the picker, not in the record.
        QCOMPARE(f.messages->errors, QStringList{QStringLiteral("'%1' is not a valid date").arg(typed)});
        QCOMPARE(p.picker->date(), QDate(2024, 3, 1));
        QCOMPARE(plantings.text(QStringLiteral("DATINI")), QStringLiteral("01/03/2024"));
    }
    // A refused date leaves the record to be cancelled. An accepted date ended by a key is still
    // in Edit and needs a post to reach the store.
    if (plantings.state() != TableCursor::Browse && stored.isEmpty())
        plantings.cancel();
    else if (plantings.state() != TableCursor::Browse)
        p.nav->click(RecordNavigator::Post);

    // When refused, there is still exactly one error and the store is unchanged. Showing row 0
    // again keeps 01/03/2024 in the picker.
    if (stored.isEmpty()) {
        QCOMPARE(f.messages->errors.size(), 1);
        QVERIFY2(f.messages->errors.first().endsWith(QStringLiteral("' is not a valid date")),
                 qPrintable(f.messages->errors.first()));
        QCOMPARE(f.stored(QStringLiteral("TRL140"), 0, QStringLiteral("DATINI")), QStringLiteral("01/03/2024"));
        plantings.moveTo(0);
        QCOMPARE(p.picker->date(), QDate(2024, 3, 1));
    } else {
        // When accepted, there is no error and the store holds the typed date. Showing row 0 again
        // puts that date in the picker, parsed from the stored text.
        QCOMPARE(f.messages->errors, QStringList());
        QCOMPARE(f.stored(QStringLiteral("TRL140"), 0, QStringLiteral("DATINI")), stored);
        plantings.moveTo(0);
        QCOMPARE(p.picker->date(), *store::valuetext::parseDate(stored));
    }
}

void TestBoundControls::calendarChoiceOfShownDateIsStored_data()
{
    QTest::addColumn<bool>("byClick");
    QTest::newRow("a click on today") << true;
    QTest::newRow("Return on today") << false;
}

void TestBoundControls::calendarChoiceOfShownDateIsStored()
{
    QFETCH(bool, byClick);
    Fixture f;
    seedPlantings(f);
    TableCursor &plantings = f.open().table(QStringLiteral("TRL140"));
    PickerWindow p(plantings);
    QVERIFY(p.w.show());
    // Insert adds a fifth record, row 4. Its picker shows the clock's date while its DATINI is
    // empty, so choosing that same date must still be written.
    p.nav->click(RecordNavigator::Insert);
    QCOMPARE(p.picker->date(), f.clock->date);

    // The drop-down arrow at the picker's right end opens the calendar.
    QTest::mouseClick(p.picker, Qt::LeftButton, {}, QPoint(p.picker->width() - 6, p.picker->height() / 2));
    QCalendarWidget *calendar = p.picker->calendarWidget();
    // The calendar opens through the event loop, so QTRY_VERIFY waits for it.
    QTRY_VERIFY(calendar->isVisible());
    // The day grid is QCalendarWidget's internal view, found by its object name.
    auto *days = calendar->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
    QVERIFY(days);
    if (byClick) {
        // Today's cell: the first "4" after the month's "1".
        QModelIndex today;
        // The grid's first row can hold the last days of the previous month, so matching the day
        // number only starts after day 1 of the shown month.
        bool monthStarted = false;
        for (int r = 0; r < days->model()->rowCount() && !today.isValid(); ++r)
            for (int c = 0; c < days->model()->columnCount() && !today.isValid(); ++c) {
                const QModelIndex cell = days->model()->index(r, c);
                const QString day = cell.data().toString();
                monthStarted = monthStarted || day == QLatin1String("1");
                if (monthStarted && day == QString::number(f.clock->date.day()))
                    today = cell;
            }
        QVERIFY(today.isValid());
        QTest::mouseClick(days->viewport(), Qt::LeftButton, {}, days->visualRect(today).center());
    } else {
        // Return on the day grid chooses the date already selected in it, the one the picker
        // shows.
        QTest::keyClick(days, Qt::Key_Return);
    }
    p.nav->click(RecordNavigator::Post);

    QCOMPARE(f.messages->errors, QStringList());
    // Row 4 holds the clock's date, 04/07/2031, and no error is reported.
    QCOMPARE(f.stored(QStringLiteral("TRL140"), 4, QStringLiteral("DATINI")), QStringLiteral("04/07/2031"));
}

void TestBoundControls::wheelOverUnfocusedControlChangesNothing_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("focused");
    // Each control runs once with the focus and once without it.
    for (const char *control : {"fixed list", "lookup list", "date picker"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1 without the focus").arg(QLatin1String(control)))) << control << false;
        QTest::newRow(qPrintable(QStringLiteral("%1 with the focus").arg(QLatin1String(control)))) << control << true;
    }
}

void TestBoundControls::wheelOverUnfocusedControlChangesNothing()
{
    QFETCH(QString, control);
    QFETCH(bool, focused);
    Fixture f;
    seedPlots(f);
    // A season list and one planting give each control a value to change: CODTAL T1, CODSFR
    // 2023/2024 and DATINI 2024-03-01.
    f.folder.exec(QStringLiteral("INSERT INTO TRL100 (CODSFR) VALUES ('2022/2023'), ('2023/2024'), ('2024/2025')"));
    f.folder.exec(QStringLiteral("INSERT INTO TRL140 (CODSFR, CODTAL, DATINI) VALUES ('2023/2024', 'T1', '2024-03-01')"));
    store::Store &db = f.open();
    TableCursor &plantings = db.table(QStringLiteral("TRL140"));
    Window w;
    QWidget *target = nullptr;
    QString column;
    if (control == QLatin1String("fixed list")) {
        column = QStringLiteral("CODTAL");
        target = w.add(new FixedItemList(plantings, column, {QStringLiteral("T0"), QStringLiteral("T1")}));
    } else if (control == QLatin1String("lookup list")) {
        column = QStringLiteral("CODSFR");
        target = w.add(new LookupList(plantings, column, db.table(QStringLiteral("TRL100"))));
    } else {
        column = QStringLiteral("DATINI");
        auto *hidden = new BoundEdit(plantings, column, &w.widget);
        hidden->setVisible(false);
        auto *picker = w.add(new DatePicker);
        // The DatePair is made on the heap so it outlives this branch.
        new DatePair(picker, hidden, picker);
        target = picker;
    }
    auto *other = w.add(new QLineEdit);
    QVERIFY(w.show());
    (focused ? target : static_cast<QWidget *>(other))->setFocus(Qt::OtherFocusReason);
    const QString before = plantings.text(column);

    wheelOver(target, 1);

    // With the focus, one notch changes the value and puts the record in Edit. Without it, nothing
    // changes, and the focus stays on the other edit.
    if (focused) {
        QVERIFY2(plantings.text(column) != before, qPrintable(plantings.text(column)));
        QCOMPARE(plantings.state(), TableCursor::Edit);
    } else {
        QCOMPARE(plantings.text(column), before);
        QCOMPARE(plantings.state(), TableCursor::Browse);
        QVERIFY(other->hasFocus());
    }
    QCOMPARE(f.messages->errors, QStringList());
}

void TestBoundControls::longMemoWordWraps()
{
    Fixture f;
    // A single word of 20000 letters with no space to break at.
    f.folder.exec(QStringLiteral("INSERT INTO TRL085 (CODTAL, DESHIS) VALUES ('T1', '%1')")
                      .arg(QString(20000, QLatin1Char('x'))));
    TableCursor &history = f.open().table(QStringLiteral("TRL085"));
    Window w;
    auto *memo = w.add(new BoundMemo(history, QStringLiteral("DESHIS")));
    // A fixed size makes the line count depend only on the text.
    memo->setFixedSize(300, 110);
    QVERIFY(w.show());

    // One word far wider than the memo is broken into lines, so nothing lies beyond its width.
    const QTextBlock block = memo->document()->firstBlock();
    // More than 100 lines in the first block shows that the word was broken into lines.
    QVERIFY2(block.layout()->lineCount() > 100, qPrintable(QString::number(block.layout()->lineCount())));
    QCOMPARE(memo->horizontalScrollBar()->maximum(), 0);
}

// Registers the wrap mode so it can serve as a data column.
Q_DECLARE_METATYPE(QTextOption::WrapMode)

// Text breaks between words; only a word too long for that to be cheap breaks anywhere. The text
// is shown whole and stays in the file as it was.
void TestBoundControls::memoWrapMode_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QTextOption::WrapMode>("mode");
    // 2000 repeats of "palavra " make a long text built only of short words.
    const QString words = QStringLiteral("palavra ").repeated(2000);
    const auto word = [](int n) { return QString(n, QLatin1Char('x')); };
    QTest::newRow("words") << words << QTextOption::WrapAtWordBoundaryOrAnywhere;
    // A word of exactly longestWordWrapped letters still breaks between words. One letter more
    // switches to breaking anywhere, as does any long word after many short ones.
    QTest::newRow("the longest word broken between words")
        << word(BoundMemo::longestWordWrapped) + QStringLiteral(" fim") << QTextOption::WrapAtWordBoundaryOrAnywhere;
    // Three lines of 900 letters each, ended by CR LF.
    QTest::newRow("long lines of short words") << (word(900) + QStringLiteral("\r\n")).repeated(3)
                                               << QTextOption::WrapAtWordBoundaryOrAnywhere;
    QTest::newRow("a word one longer") << word(BoundMemo::longestWordWrapped + 1) << QTextOption::WrapAnywhere;
    QTest::newRow("a long word after words") << words + word(5000) << QTextOption::WrapAnywhere;
    QTest::newRow("a 1 MB word") << word(1000000) << QTextOption::WrapAnywhere;
}

void TestBoundControls::memoWrapMode()
{
    QFETCH(QString, stored);
    QFETCH(QTextOption::WrapMode, mode);
    Fixture f;
    // Row 0 is short, so the memo starts there; the long text is reached with next().
    f.folder.exec(QStringLiteral("INSERT INTO TRL085 (CODTAL, DESHIS) VALUES ('T1', 'curto'), ('T2', '%1')").arg(stored));
    TableCursor &history = f.open().table(QStringLiteral("TRL085"));
    Window w;
    auto *memo = w.add(new BoundMemo(history, QStringLiteral("DESHIS")));
    memo->setFixedSize(300, 110);
    QVERIFY(w.show());
    // The long text is laid out in the mode it needs, never first in the other.
    QList<QTextOption::WrapMode> modesAtLayout;
    connect(memo->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, memo,
            [&] {
                // Only layouts of a text longer than longestWordWrapped are recorded, so the short
                // first record never counts.
                if (memo->document()->characterCount() > BoundMemo::longestWordWrapped)
                    modesAtLayout << memo->wordWrapMode();
            });
    history.next();

    QCOMPARE(memo->wordWrapMode(), mode);
    QVERIFY(!modesAtLayout.isEmpty());
    // The recorded modes must not include the other mode, which shows the long text was never
    // first laid out in the wrong one.
    QVERIFY(!modesAtLayout.contains(mode == QTextOption::WrapAnywhere ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                                                       : QTextOption::WrapAnywhere));
    // shownText() is compared with the stored text, CR LF included, so nothing was cut off or
    // changed.
    QCOMPARE(memo->shownText(), stored);
    QCOMPARE(memo->horizontalScrollBar()->maximum(), 0);
    const QTextBlock block = memo->document()->firstBlock();
    QVERIFY(block.layout()->lineCount() > 1);
    // With short words, every line after the first must start right after a space.
    if (mode == QTextOption::WrapAtWordBoundaryOrAnywhere && stored.startsWith(QLatin1String("palavra"))) {
        for (int i = 1; i < block.layout()->lineCount(); ++i)
            QCOMPARE(block.text().at(block.layout()->lineAt(i).textStart() - 1), QLatin1Char(' '));
    }
    QCOMPARE(history.state(), TableCursor::Browse);

    // Back on a short text, lines break between words again; nothing was written.
    modesAtLayout.clear();
    // Back on the short record, word breaking returns, and the long record is still stored as it
    // was.
    history.prior();
    QCOMPARE(memo->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    QCOMPARE(memo->toPlainText(), QStringLiteral("curto"));
    QCOMPARE(f.stored(QStringLiteral("TRL085"), 1, QStringLiteral("DESHIS")), stored);
}

// A long word pasted makes the memo break anywhere before it is laid out, and so it stays while
// the record is edited (an undo may bring the word back); the next record shown decides again.
void TestBoundControls::memoWrapFollowsTyping()
{
    Fixture f;
    f.folder.exec(QStringLiteral("INSERT INTO TRL085 (CODTAL, DESHIS) VALUES ('T1', 'uma linha'), ('T2', 'outra')"));
    TableCursor &history = f.open().table(QStringLiteral("TRL085"));
    Window w;
    auto *memo = w.add(new BoundMemo(history, QStringLiteral("DESHIS")));
    memo->setFixedSize(300, 110);
    QVERIFY(w.show());
    QCOMPARE(memo->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);

    memo->setFocus();
    memo->moveCursor(QTextCursor::End);
    // 200000 letters, far above longestWordWrapped.
    const QString pasted(200000, QLatin1Char('z'));
    QApplication::clipboard()->setText(pasted);
    QList<QTextOption::WrapMode> modesAtLayout;
    connect(memo->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, memo,
            [&] {
                if (memo->document()->characterCount() > BoundMemo::longestWordWrapped)
                    modesAtLayout << memo->wordWrapMode();
            });
    QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(memo->wordWrapMode(), QTextOption::WrapAnywhere);
    QVERIFY(!modesAtLayout.isEmpty());
    QVERIFY(!modesAtLayout.contains(QTextOption::WrapAtWordBoundaryOrAnywhere));
    QCOMPARE(history.state(), TableCursor::Edit);
    history.post();
    QCOMPARE(f.stored(QStringLiteral("TRL085"), 0, QStringLiteral("DESHIS")), QStringLiteral("uma linha") + pasted);

    // Replacing the text with "curto" keeps WrapAnywhere during the edit. This way the undo that
    // brings the long word back never lays it out with word breaking.
    memo->selectAll();
    QTest::keyClicks(memo, QStringLiteral("curto"));
    QCOMPARE(memo->wordWrapMode(), QTextOption::WrapAnywhere);
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(memo->toPlainText().endsWith(pasted));
    QVERIFY(!modesAtLayout.contains(QTextOption::WrapAtWordBoundaryOrAnywhere));
    history.cancel();

    // A word typed key by key past the limit: the memo breaks anywhere from then on.
    history.next();
    QCOMPARE(memo->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    memo->setFocus();
    memo->moveCursor(QTextCursor::End);
    // "outra" plus longestWordWrapped - 5 k's forms one word of exactly longestWordWrapped
    // letters, so word breaking stays. One more k makes the word one letter longer and switches
    // the mode.
    QTest::keyClicks(memo, QString(BoundMemo::longestWordWrapped - 5, QLatin1Char('k')));
    QCOMPARE(memo->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    QTest::keyClick(memo, Qt::Key_K);
    QCOMPARE(memo->wordWrapMode(), QTextOption::WrapAnywhere);
    history.post();
    QCOMPARE(f.stored(QStringLiteral("TRL085"), 1, QStringLiteral("DESHIS")),
             QStringLiteral("outra") + QString(BoundMemo::longestWordWrapped - 4, QLatin1Char('k')));
}

// A cell paints the beginning of a long value; its editor and the file keep all of it.
void TestBoundControls::gridCellShowsTheBeginningOfALongValue()
{
    Fixture f;
    const QString longValue = QStringLiteral("Baixada ") + QString(5000, QLatin1Char('b'));
    f.folder.exec(QStringLiteral("INSERT INTO TRL080 (CODTAL, LOCTAL) VALUES ('T1', '%1'), ('T2', 'Coxilha')").arg(longValue));
    TableCursor &plots = f.open().table(QStringLiteral("TRL080"));
    Window w;
    auto *grid = w.add(new RecordGrid(plots, {{QStringLiteral("CODTAL"), QStringLiteral("Talhão")},
                                              {QStringLiteral("LOCTAL"), QStringLiteral("Localização")}}));
    QVERIFY(w.show());
    const QModelIndex cell = grid->model()->index(0, 1);
    // The display text is the first RecordModel::shownLength characters followed by the ellipsis
    // character U+2026.
    QCOMPARE(cell.data(Qt::DisplayRole).toString(),
             longValue.left(RecordModel::shownLength) + QChar(0x2026));
    // The edit role holds the whole value, so an editor opened on the cell gets all of it.
    QCOMPARE(cell.data(Qt::EditRole).toString(), longValue);
    QCOMPARE(grid->model()->index(1, 1).data(Qt::DisplayRole).toString(), QStringLiteral("Coxilha"));
    // Painting must write nothing: the store keeps the whole value, and the cursor stays in
    // Browse.
    grid->repaint();
    QCOMPARE(f.stored(QStringLiteral("TRL080"), 0, QStringLiteral("LOCTAL")), longValue);
    QCOMPARE(plots.state(), TableCursor::Browse);
}

// QTEST_MAIN builds the QApplication the widgets need and runs every test slot. The moc include
// supplies the meta-object for the class declared in this .cpp.
QTEST_MAIN(TestBoundControls)
#include "pages_controls.moc"
