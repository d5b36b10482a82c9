// The record grid and its model, and the record navigator.
#include "core/messages.h"
#include "pages/boundcontrols.h"
#include "pages_fakes.h"
#include "pages/recordgrid.h"
#include "pages/recordnavigator.h"
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPaintEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace terral;
using pagestest::Fixture;
using store::TableCursor;

// Lets a TableCursor::State be held in a QVariant, which Qt's test and meta-type machinery needs
// before it can carry a value of that enum type.
Q_DECLARE_METATYPE(TableCursor::State)

namespace {
// The one grid column shared by the crop tests: field DESCUL under the header "Cultura", which
// modelFollowsCursorRowByRow reads back through headerData.
const QList<GridColumn> cropColumns{{QStringLiteral("DESCUL"), QStringLiteral("Cultura")}};

// Inserts rows straight into the database file through the work folder, so it must run before
// Fixture::open; the store only sees rows that are already there. A count of 0 inserts nothing and
// leaves TRL090 empty.
void seedCrops(Fixture &f, int count)
{
    // Row i gets the text "Cultura i", so a count of 3 gives "Cultura 0", "Cultura 1" and "Cultura
    // 2", the exact texts later checks compare against.
    for (int i = 0; i < count; ++i)
        f.folder.exec(QStringLiteral("INSERT INTO TRL090 (DESCUL) VALUES ('Cultura %1')").arg(i));
}

// A grid with a field beside it, shown and active so that focus moves as it does for a user.
struct GridWindow {
    // The layout is parented to the widget and takes the grid and field, so the widget owns and
    // deletes both; the columns default to cropColumns.
    explicit GridWindow(TableCursor &t, const QList<GridColumn> &columns = cropColumns)
        : layout(new QVBoxLayout(&widget)), grid(new RecordGrid(t, columns)), field(new QLineEdit)
    {
        // The grid comes first and the field below it; tests move focus or click on the field to
        // make the grid lose focus.
        layout->addWidget(grid);
        layout->addWidget(field);
    }
    // Returns true only when the window became active and the grid really holds the focus, because
    // key clicks and focus-out handling behave as for a user only in that state.
    bool show()
    {
        widget.show();
        // Activating the window before the wait is what lets qWaitForWindowActive succeed on test
        // platforms that do not activate new windows themselves.
        QApplication::setActiveWindow(&widget);
        if (!QTest::qWaitForWindowActive(&widget))
            return false;
        // Focus goes to the grid so that keyClick calls on it reach the grid's own key handling.
        grid->setFocus();
        return grid->hasFocus();
    }
    // Reads the display text of one column for every model row, top to bottom, so a test can
    // compare the whole visible list at once.
    QStringList column(int section = 0) const
    {
        QStringList values;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            values << grid->model()->index(r, section).data().toString();
        return values;
    }
    QWidget widget;
    QVBoxLayout *layout;
    RecordGrid *grid;
    QLineEdit *field;
};

// Turns the cursor state into the names the data tables use; a state outside the three cases
// yields an empty string, which matches no expected name.
QString stateName(const TableCursor &t)
{
    switch (t.state()) {
    case TableCursor::Browse: return QStringLiteral("Browse");
    case TableCursor::Edit: return QStringLiteral("Edit");
    case TableCursor::Insert: return QStringLiteral("Insert");
    }
    return QString();
}
} // namespace

// Each private slot is one test; a slot ending in _data supplies the rows for the slot of the same
// name, run once per row.
class TestRecordGrid : public QObject
{
    Q_OBJECT

private slots:
    void modelFollowsCursorRowByRow();
    void cellEditWritesValueText_data();
    void cellEditWritesValueText();
    void keys_data();
    void keys();
    void escapeDropsCellTypingThenRecord();
    void refusedPostKeepsNewRecord();
    void refusedCellGivesOneBoxAndStays_data();
    void refusedCellGivesOneBoxAndStays();
    void viewAndCursorFollowEachOther();
    void markerRepaintsOnlyItsRows();
    void leavingDropsUntouchedNewRecord_data();
    void leavingDropsUntouchedNewRecord();
    void tabKeysWalkCellsAndLeave_data();
    void tabKeysWalkCellsAndLeave();
    void tabIntoGridStartsOnTheRecord();
    void currentCellFramedWhileFocused();
    void navigatorEnabledStates_data();
    void navigatorEnabledStates();
    void navigatorDelete_data();
    void navigatorDelete();
    void deleteOfARecordReplacedElsewhereIsRefused_data();
    void deleteOfARecordReplacedElsewhereIsRefused();
    void navigatorEditOnEmptyTableStartsRecord();
    void propertyNavigatorHasFourButtons();
};

// Checks that cursor edits reach the model as fine-grained row signals and that only refresh
// causes a full reset.
void TestRecordGrid::modelFollowsCursorRowByRow()
{
    Fixture f;
    seedCrops(f, 3);
    TableCursor &crops = f.open().table(QStringLiteral("TRL090"));
    RecordModel model(crops, cropColumns);
    // The tester checks the model's consistency on every signal it emits and fails the test
    // through QtTest on any breach.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);

    // The move, the two edits and the post together give three dataChanged signals, the first
    // naming row 1, where the edited record sits.
    crops.moveTo(1);
    crops.setText(0, QStringLiteral("Soja"));
    crops.setText(0, QStringLiteral("Soja 2"));
    crops.post();
    QCOMPARE(changes.size(), 3);
    QCOMPARE(changes.first().at(0).toModelIndex().row(), 1);
    // Trace: rows start C0, C1, C2; after the edit they are C0, Soja 2, C2. Insert at row 1 adds
    // Trigo before Soja 2 (one rowsInserted), append then cancel adds and removes a row, and
    // removing row 0 leaves Trigo, Soja 2, C2: two inserts, two removals, three rows.
    crops.insert();
    crops.setText(0, QStringLiteral("Trigo"));
    crops.post();
    crops.append();
    crops.cancel();
    crops.moveTo(0);
    crops.remove();

    // None of the edits, inserts or removals may reset the model; the checks below confirm the
    // rows ended in the traced order.
    QCOMPARE(resets.size(), 0);
    QCOMPARE(inserts.size(), 2);
    QCOMPARE(removals.size(), 2);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("Trigo"));
    QCOMPARE(model.index(1, 0).data().toString(), QStringLiteral("Soja 2"));
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Cultura"));

    // Refresh re-reads the table and is the one step expected to emit modelReset, leaving the same
    // three rows.
    crops.refresh();
    QCOMPARE(resets.size(), 1);
    QCOMPARE(model.rowCount(), 3);
}

// Each row types into the second grid column and gives the text expected back in both cell and
// cursor, plus the error text, empty when none is expected.
void TestRecordGrid::cellEditWritesValueText_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("error");
    // The fixture's pt_BR locale uses a comma for decimals, so "1200,50" is accepted and comes
    // back as "1200,5" with the trailing zero gone.
    QTest::newRow("number") << "ESTSAC" << "1200,50" << "1200,5" << "";
    // A short date is accepted and shown with two-digit day and month.
    QTest::newRow("date") << "DATINI" << "2/3/2024" << "02/03/2024" << "";
    // A non-number is refused with one error, and the cell keeps the seeded value 10.
    QTest::newRow("refused number") << "ESTSAC" << "muito" << "10"
                                    << "'muito' is not a valid floating point value for field 'ESTSAC'";
}

void TestRecordGrid::cellEditWritesValueText()
{
    QFETCH(QString, column);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, error);
    Fixture f;
    // One planting row with ESTSAC 10; that 10 is the value the refused-number row expects to
    // survive.
    f.folder.exec(QStringLiteral("INSERT INTO TRL140 (CODSFR, ESTSAC) VALUES ('S', 10)"));
    TableCursor &plantings = f.open().table(QStringLiteral("TRL140"));
    // CODSFR takes column 0, so the column under test is always column 1 of the grid.
    GridWindow w(plantings, {{QStringLiteral("CODSFR"), QStringLiteral("Safra")}, {column, QStringLiteral("X")}});
    QVERIFY(w.show());
    w.grid->setCurrentIndex(w.grid->model()->index(0, 1));

    // F2 opens the cell editor on the current cell, which cellEditor then returns.
    QTest::keyClick(w.grid, Qt::Key_F2);
    QLineEdit *editor = w.grid->cellEditor();
    QVERIFY(editor);
    // Selecting all first makes the typed text replace the cell's text rather than add to it.
    editor->selectAll();
    QTest::keyClicks(editor, typed);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the view commits a cell on Return through its event queue

    QCOMPARE(w.grid->model()->index(0, 1).data().toString(), shown);
    QCOMPARE(plantings.text(column), shown);
    // An empty expected error stands for no error box at all; otherwise exactly that one text must
    // have been shown.
    QCOMPARE(f.messages->errors, error.isEmpty() ? QStringList() : QStringList{error});
    // In every row, the refused one included, the cell edit leaves the record in Edit without
    // posting it.
    QCOMPARE(plantings.state(), TableCursor::Edit);
}

// Each row starts on startRow of three crops, clicks the keys in order with the given answer to
// any delete question, and states the row count, current row, state and how many questions were
// asked.
void TestRecordGrid::keys_data()
{
    QTest::addColumn<int>("startRow");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("questions");
    // Three crops; every row ends with the grid's highlighted row on the current record.
    QTest::newRow("down moves") << 0 << "Down" << true << 3 << 1 << "Browse" << 0;
    QTest::newRow("up moves") << 2 << "Up" << true << 3 << 1 << "Browse" << 0;
    // Down on the last of three rows appends a fourth, new row and makes it current in Insert.
    QTest::newRow("down on the last row appends") << 2 << "Down" << true << 4 << 3 << "Insert" << 0;
    // A second Down on that untouched new row adds nothing; there are still four rows.
    QTest::newRow("no second new row below an untouched one") << 2 << "Down, Down" << true << 4 << 3 << "Insert" << 0;
    // Up from the untouched appended row drops it: back to three rows, with the old last row 2
    // current.
    QTest::newRow("up from an untouched new last row drops it") << 2 << "Down, Up" << true << 3 << 2 << "Browse" << 0;
    // Ins puts the new row at the current position, so row 1 is the new one and four rows exist.
    QTest::newRow("insert at the current row") << 1 << "Ins" << true << 4 << 1 << "Insert" << 0;
    QTest::newRow("down from an untouched inserted row drops it") << 1 << "Ins, Down" << true << 3 << 1 << "Browse" << 0;
    // With three rows a page down from row 0 stops at row 2 rather than appending.
    QTest::newRow("page down stops at the last row") << 0 << "PgDown" << true << 3 << 2 << "Browse" << 0;
    // A confirmed Ctrl+Del removes row 1 of three, leaving two rows with row 1 current, and asks
    // exactly once.
    QTest::newRow("ctrl+delete confirmed") << 1 << "Ctrl+Del" << true << 2 << 1 << "Browse" << 1;
    // Deleting the last of three leaves two rows, so the current row becomes 1, the new last row.
    QTest::newRow("ctrl+delete on the last row") << 2 << "Ctrl+Del" << true << 2 << 1 << "Browse" << 1;
    // The question is still asked once when refused, and all three rows stay.
    QTest::newRow("ctrl+delete cancelled") << 1 << "Ctrl+Del" << false << 3 << 1 << "Browse" << 1;
    QTest::newRow("escape drops a new record") << 1 << "Ins, Esc" << true << 3 << 1 << "Browse" << 0;
}

void TestRecordGrid::keys()
{
    QFETCH(int, startRow);
    QFETCH(QString, keys);
    QFETCH(bool, confirm);
    QFETCH(int, rows);
    QFETCH(int, current);
    QFETCH(QString, state);
    QFETCH(int, questions);
    Fixture f;
    seedCrops(f, 3);
    TableCursor &crops = f.open().table(QStringLiteral("TRL090"));
    GridWindow w(crops);
    // Watches the grid's model for consistency through every key of the row.
    QAbstractItemModelTester tester(w.grid->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(w.show());
    // The cursor is moved after the window is shown, so the grid has to follow the move itself.
    crops.moveTo(startRow);
    // Overrides the fixture's default yes for this row's answer to the delete question.
    f.messages->confirmAnswer = confirm;

    // The key text is parsed as a key sequence, so "Ins, Down" gives two key combinations, each
    // clicked with its own modifiers.
    const QKeySequence sequence(keys);
    for (int i = 0; i < sequence.count(); ++i)
        QTest::keyClick(w.grid, sequence[i].key(), sequence[i].keyboardModifiers());

    QCOMPARE(crops.rowCount(), rows);
    QCOMPARE(crops.currentRow(), current);
    QCOMPARE(stateName(crops), state);
    QCOMPARE(w.grid->currentIndex().row(), current);
    // One identical confirm text per question asked, none when questions is 0.
    QCOMPARE(f.messages->confirms, QStringList(questions, QStringLiteral("Confirm: Delete record?")));
    // A second connection sees row 2 only while three rows are stored; only a confirmed delete
    // leaves two. This also shows new, untouched rows were never written.
    QCOMPARE(f.stored(QStringLiteral("TRL090"), 2, QStringLiteral("DESCUL")),
             rows == 2 && confirm ? QStringLiteral("<no row>") : QStringLiteral("Cultura 2"));
    QVERIFY(f.messages->errors.isEmpty());
}

// Escape works in two steps: the first drops the cell's typing and closes the editor, the second
// cancels the edited record.
void TestRecordGrid::escapeDropsCellTypingThenRecord()
{
    Fixture f;
    seedCrops(f, 2);
    TableCursor &crops = f.open().table(QStringLiteral("TRL090"));
    GridWindow w(crops);
    QVERIFY(w.show());
    w.grid->setCurrentIndex(w.grid->model()->index(0, 0));

    QTest::keyClick(w.grid, Qt::Key_F2);
    QVERIFY(w.grid->cellEditor());
    // Typing into the editor already puts the record in Edit, as the next check expects.
    QTest::keyClicks(w.grid->cellEditor(), QStringLiteral(" nova"));
    QCOMPARE(crops.state(), TableCursor::Edit);

    QTest::keyClick(w.grid->cellEditor(), Qt::Key_Escape);
    QVERIFY(!w.grid->cellEditor());
    // After the first Escape the cursor still holds the original text, yet stays in Edit until the
    // second Escape.
    QCOMPARE(crops.text(0), QStringLiteral("Cultura 0"));
    QCOMPARE(crops.state(), TableCursor::Edit);

    QTest::keyClick(w.grid, Qt::Key_Escape);
    QCOMPARE(crops.state(), TableCursor::Browse);
    // After the cancel the grid shows both seeded texts, unchanged.
    QCOMPARE(w.column(), (QStringList{QStringLiteral("Cultura 0"), QStringLiteral("Cultura 1")}));
}

// A new record whose save is refused stays as it was: still in Insert, still current, with the
// typed text kept and nothing stored.
void TestRecordGrid::refusedPostKeepsNewRecord()
{
    Fixture f;
    seedCrops(f, 2);
    TableCursor &crops = f.open().table(QStringLiteral("TRL090"));
    GridWindow w(crops);
    QVERIFY(w.show());
    // From the last of two rows, Down appends a new row 2, and typing "C" on the grid opens the
    // editor with that letter.
    crops.last();
    QTest::keyClick(w.grid, Qt::Key_Down);
    QTest::keyClick(w.grid, 'C');
    QTest::keyClicks(w.grid->cellEditor(), QStringLiteral("ultura 0"));

    QTest::keyClick(w.grid, Qt::Key_Up); // saving first: the list refuses a second "Cultura 0"

    // Exactly one error is shown for the refused save.
    QCOMPARE(f.messages->errors.size(), 1);
    QCOMPARE(crops.state(), TableCursor::Insert);
    QCOMPARE(crops.currentRow(), 2);
    QCOMPARE(crops.text(0), QStringLiteral("Cultura 0"));
    QCOMPARE(w.grid->currentIndex().row(), 2);
    // The refused row never reached the database: a second connection finds no row 2.
    QCOMPARE(f.stored(QStringLiteral("TRL090"), 2, QStringLiteral("DESCUL")), QStringLiteral("<no row>"));
}

// Every way of leaving the cell is tried with both a refused number and a refused date.
void TestRecordGrid::refusedCellGivesOneBoxAndStays_data()
{
    QTest::addColumn<QString>("leaving");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("box"); // the start of the one error box
    // Six leaving ways times two values gives twelve rows, each named after its value and way.
    for (const char *how : {"Down", "Up", "Return", "Tab", "click on another row", "click on the field"}) {
        QTest::newRow(qPrintable(QStringLiteral("number, %1").arg(QLatin1String(how))))
            << how << "doze" << "'doze' is not a valid";
        QTest::newRow(qPrintable(QStringLiteral("date before 1900, %1").arg(QLatin1String(how))))
            << how << "14/09/1752" << "'14/09/1752' is not a valid date";
    }
}

void TestRecordGrid::refusedCellGivesOneBoxAndStays()
{
    QFETCH(QString, leaving);
    QFETCH(QString, typed);
    QFETCH(QString, box);
    Fixture f;
    f.folder.exec(QStringLiteral("INSERT INTO TRL140 (CODSFR, DATINI, ESTSAC) VALUES ('A', '2024-03-01', 10), "
                                 "('B', '2024-03-02', 20), ('C', '2024-03-03', 30)"));
    TableCursor &plantings = f.open().table(QStringLiteral("TRL140"));
    // The typed text decides the column: "doze" goes into ESTSAC, the date text into DATINI.
    const QString column = typed == QLatin1String("doze") ? QStringLiteral("ESTSAC") : QStringLiteral("DATINI");
    GridWindow w(plantings, {{QStringLiteral("CODSFR"), QStringLiteral("Safra")}, {column, QStringLiteral("Valor")}});
    QVERIFY(w.show());
    // Cursor and grid both start on row 1, so any move away would show in either.
    plantings.moveTo(1);
    const QModelIndex cell = w.grid->model()->index(1, 1);
    w.grid->setCurrentIndex(cell);
    QTest::keyClick(w.grid, Qt::Key_F2);
    QVERIFY(w.grid->cellEditor());
    w.grid->cellEditor()->selectAll();
    QTest::keyClicks(w.grid->cellEditor(), typed);

    // A click goes to a cell of row 2 or onto the field; the other ways are keys sent to the open
    // editor.
    if (leaving == QLatin1String("click on another row"))
        QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, {}, w.grid->visualRect(w.grid->model()->index(2, 0)).center());
    else if (leaving == QLatin1String("click on the field"))
        QTest::mouseClick(w.field, Qt::LeftButton);
    else
        QTest::keyClick(w.grid->cellEditor(), leaving == QLatin1String("Down") ? Qt::Key_Down
                                              : leaving == QLatin1String("Up")   ? Qt::Key_Up
                                              : leaving == QLatin1String("Tab")  ? Qt::Key_Tab
                                                                                 : Qt::Key_Return);

    // Whatever the way out, the refusal gives exactly one error box, starting with the row's
    // expected text.
    QCOMPARE(f.messages->errors.size(), 1);
    QVERIFY2(f.messages->errors.first().startsWith(box), qPrintable(f.messages->errors.first()));
    // The record and the grid both stay on row 1 instead of following the attempted move.
    QCOMPARE(plantings.currentRow(), 1);
    QCOMPARE(w.grid->currentIndex().row(), 1);
    QVERIFY(w.grid->cellEditor());
    // The editor stays open, keeps the refused text and keeps the focus, so the user can correct
    // it at once.
    QCOMPARE(w.grid->cellEditor()->text(), typed);
    QVERIFY(w.grid->cellEditor()->hasFocus());
    // The database and the cursor agree on row 1's value, so the refused text was neither stored
    // nor kept in the cursor.
    QCOMPARE(f.stored(QStringLiteral("TRL140"), 1, column), plantings.text(1, plantings.columnIndex(column)));
}

void TestRecordGrid::viewAndCursorFollowEachOther()
{
    Fixture f;
    seedCrops(f, 5);
    TableCursor &crops = f.open().table(QStringLiteral("TRL090"));
    GridWindow w(crops);
    // A bound edit on the same cursor shows the current record's DESCUL, proving a grid click
    // moves the shared cursor.
    BoundEdit edit(crops, QStringLiteral("DESCUL"));
    QVERIFY(w.show());

    crops.moveTo(3);
    QCOMPARE(w.grid->currentIndex().row(), 3);
    // The vertical header of the current row carries the marker text that shows where the cursor
    // is.
    QCOMPARE(w.grid->model()->headerData(3, Qt::Vertical).toString(), QStringLiteral("\u25B6"));

    const QRect cell = w.grid->visualRect(w.grid->model()->index(1, 0));
    // Clicking row 1's cell moves the cursor to row 1, and the bound edit follows.
    QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(crops.currentRow(), 1);
    QCOMPARE(edit.text(), QStringLiteral("Cultura 1"));

    // A move saves the changed record first.
    crops.setText(0, QStringLiteral("Milho"));
    // While the record is in Edit, its header shows "I" in place of the current-row marker.
    QCOMPARE(w.grid->model()->headerData(1, Qt::Vertical).toString(), QStringLiteral("I"));
    QTest::keyClick(w.grid, Qt::Key_Down);
    QCOMPARE(crops.currentRow(), 2);
    // The Down key saved "Milho" into row 1 before moving to row 2, as a second connection shows.
    QCOMPARE(f.stored(QStringLiteral("TRL090"), 1, QStringLiteral("DESCUL")), QStringLiteral("Milho"));
}

namespace {
// Collects what a widget repaints.
class PaintedRegion : public QObject
{
public:
    // Parented to the watched widget, so it is deleted with it; it installs itself as that
    // widget's event filter.
    explicit PaintedRegion(QWidget *w) : QObject(w) { w->installEventFilter(this); }
    // The union of every region painted since the test last cleared it.
    QRegion region;

protected:
    // Returns false so the paint event still reaches the widget; the filter only records the
    // region.
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            region += static_cast<QPaintEvent *>(e)->region();
        return false;
    }
};
} // namespace

// Marker changes must repaint only the rows involved and must not go through headerDataChanged.
void TestRecordGrid::markerRepaintsOnlyItsRows()
{
    Fixture f;
    seedCrops(f, 12);
    TableCursor &crops = f.open().table(QStringLiteral("TRL090"));
    GridWindow w(crops);
    // Ten rows of height make rows 3 and 6 both visible, so a repaint of row 6 would show up in
    // the collected region.
    w.grid->setMinimumHeight(w.grid->verticalHeader()->defaultSectionSize() * 10);
    QVERIFY(w.show());
    QHeaderView *header = w.grid->verticalHeader();
    // markerMoved carries the old and the new row of the marker.
    QSignalSpy moves(w.grid->recordModel(), &RecordModel::markerMoved);
    QSignalSpy headerChanges(w.grid->model(), &QAbstractItemModel::headerDataChanged);
    auto *painted = new PaintedRegion(header->viewport());
    // The rectangle of one row's header section in the header viewport's coordinates.
    const auto rowRect = [&](int row) {
        return QRect(0, header->sectionViewportPosition(row), header->viewport()->width(), header->sectionSize(row));
    };

    // Entering Edit selects nothing new: only the marker's own repaint shows it.
    crops.moveTo(3);
    // Lets the repaints from the move finish before the collected region is cleared.
    QTest::qWait(50);
    painted->region = QRegion();
    crops.setText(0, QStringLiteral("Milho"));
    // Entering Edit keeps the marker on row 3 and reports 3 to 3, changing only its text to "I".
    QCOMPARE(moves.last(), (QVariantList{3, 3}));
    QCOMPARE(header->model()->headerData(3, Qt::Vertical).toString(), QStringLiteral("I"));
    // The repaint arrives through the event loop, so the check waits until row 3's rectangle has
    // been painted.
    QTRY_VERIFY(painted->region.contains(rowRect(3)));
    // Row 6 was not repainted by the marker change.
    QVERIFY(!painted->region.intersects(rowRect(6)));

    crops.post();
    QTest::keyClick(w.grid, Qt::Key_Down);
    // After the post, Down moves the marker from row 3 to row 4; row 3's header text becomes
    // empty.
    QCOMPARE(moves.last(), (QVariantList{3, 4}));
    QCOMPARE(header->model()->headerData(4, Qt::Vertical).toString(), QStringLiteral("\u25B6"));
    QCOMPARE(header->model()->headerData(3, Qt::Vertical).toString(), QString());
    // None of the marker changes went through headerDataChanged.
    QCOMPARE(headerChanges.size(), 0);
    // The marker text does not widen the header.
    QCOMPARE(header->width(), 16);
}

void TestRecordGrid::leavingDropsUntouchedNewRecord_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("state");
    // A new row from the Insert key with nothing typed is dropped when the grid loses focus,
    // leaving two rows in Browse.
    QTest::newRow("Insert key, nothing typed: dropped") << "key" << "" << 2 << "Browse";
    QTest::newRow("down past the last row, nothing typed: dropped") << "down" << "" << 2 << "Browse";
    // Once a value is typed, the new row is kept, in Insert, making three rows.
    QTest::newRow("Insert key, a value typed: kept") << "key" << "Trigo" << 3 << "Insert";
    // A record started on the navigator is being filled in the fields; leaving the grid keeps it.
    QTest::newRow("navigator insert: kept") << "navigator" << "" << 3 << "Insert";
}

void TestRecordGrid::leavingDropsUntouchedNewRecord()
{
    QFETCH(QString, start);
    QFETCH(QString, typed);
    QFETCH(int, rows);
    QFETCH(QString, state);
    Fixture f;
    seedCrops(f, 2);
    TableCursor &crops = f.open().table(QStringLiteral("TRL090"));
    GridWindow w(crops);
    QVERIFY(w.show());
    crops.moveTo(1);

    // The new record starts from the Insert key, from Down on the last row, or from the cursor
    // directly as a navigator would.
    if (start == QLatin1String("key"))
        QTest::keyClick(w.grid, Qt::Key_Insert);
    else if (start == QLatin1String("down"))
        QTest::keyClick(w.grid, Qt::Key_Down);
    else
        crops.insert();
    QCOMPARE(crops.state(), TableCursor::Insert);
    if (!typed.isEmpty()) {
        QTest::keyClick(w.grid, typed.at(0).toLatin1()); // any key opens the cell editor
        QVERIFY(w.grid->cellEditor());
        QTest::keyClicks(w.grid->cellEditor(), typed.mid(1));
    }

    // Moving the focus to the field is what makes the grid lose the focus.
    w.field->setFocus();

    QCOMPARE(crops.rowCount(), rows);
    QCOMPARE(stateName(crops), state);
    // The model shows the same count as the cursor, so a dropped row also leaves the grid.
    QCOMPARE(w.grid->model()->rowCount(), rows);
    if (!typed.isEmpty())
        QCOMPARE(crops.text(0), typed);
}

namespace {
// A field, a grid on three plantings with two columns, a field: where Tab goes is plain to see.
struct TabWindow {
    // Each widget is named so focusName can say where the focus went; the grid uses the shared two
    // columns.
    explicit TabWindow(TableCursor &t)
        : layout(new QVBoxLayout(&widget)), before(new QLineEdit), grid(new RecordGrid(t, columns)), after(new QLineEdit)
    {
        before->setObjectName(QStringLiteral("before"));
        grid->setObjectName(QStringLiteral("grid"));
        after->setObjectName(QStringLiteral("after"));
        layout->addWidget(before);
        layout->addWidget(grid);
        layout->addWidget(after);
    }
    // Unlike GridWindow, showing does not focus the grid; each test puts the focus where it needs
    // it.
    bool show()
    {
        widget.show();
        QApplication::setActiveWindow(&widget);
        return QTest::qWaitForWindowActive(&widget);
    }
    // CODSFR then ESTSAC; tests use the list to map a grid column to its field name.
    static inline const QList<GridColumn> columns{{QStringLiteral("CODSFR"), QStringLiteral("Safra")},
                                                  {QStringLiteral("ESTSAC"), QStringLiteral("Sacas")}};
    QWidget widget;
    QVBoxLayout *layout;
    QLineEdit *before;
    RecordGrid *grid;
    QLineEdit *after;
};

// Returns "none" with no focus, "cell" for an unnamed focused widget, the cell editor here, and
// otherwise the widget's name.
QString focusName()
{
    QWidget *focus = QApplication::focusWidget();
    return !focus ? QStringLiteral("none") : focus->objectName().isEmpty() ? QStringLiteral("cell") : focus->objectName();
}

// Three plantings, A, B and C with 10, 20 and 30 sacas, giving a grid of three rows by two
// columns.
void seedPlantings(Fixture &f)
{
    f.folder.exec(QStringLiteral("INSERT INTO TRL140 (CODSFR, ESTSAC) VALUES ('A', 10), ('B', 20), ('C', 30)"));
}
} // namespace

void TestRecordGrid::tabKeysWalkCellsAndLeave_data()
{
    QTest::addColumn<QPoint>("from"); // column, row
    QTest::addColumn<QString>("typed"); // into the cell before the key, when not empty
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QPoint>("to"); // the grid's current cell afterwards

    // Held as int so they fit the int data columns; the test casts them back to key and modifiers.
    const int none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier;
    const int tab = Qt::Key_Tab, backtab = Qt::Key_Backtab;
    QTest::newRow("Tab: next cell of the row") << QPoint(0, 0) << "" << tab << none << "grid" << QPoint(1, 0);
    QTest::newRow("Tab at the row's end: next row") << QPoint(1, 0) << "" << tab << none << "grid" << QPoint(0, 1);
    // Tab on the last cell, column 1 of row 2, leaves to "after" and the current cell stays where
    // it was.
    QTest::newRow("Tab at the last cell: out") << QPoint(1, 2) << "" << tab << none << "after" << QPoint(1, 2);
    QTest::newRow("Shift+Tab at the row's start: previous row")
        << QPoint(0, 1) << "" << backtab << shift << "grid" << QPoint(1, 0);
    QTest::newRow("Shift+Tab at the first cell: out") << QPoint(0, 0) << "" << backtab << shift << "before"
                                                      << QPoint(0, 0);
    // Ctrl+Tab leaves forwards from any cell without walking the rest of the cells.
    QTest::newRow("Ctrl+Tab: out from any cell") << QPoint(0, 1) << "" << tab << ctrl << "after" << QPoint(0, 1);
    QTest::newRow("Ctrl+Shift+Tab: out backwards") << QPoint(1, 1) << "" << backtab << (ctrl | shift) << "before"
                                                   << QPoint(1, 1);
    // With both Ctrl and Shift held, even a plain Tab key leaves backwards.
    QTest::newRow("Ctrl+Shift+Tab as Tab with both") << QPoint(1, 1) << "" << tab << (ctrl | shift) << "before"
                                                     << QPoint(1, 1);
    // Typed text is written to the cell first, then Tab moves on within the same row.
    QTest::newRow("typed, Tab: written, next cell") << QPoint(0, 1) << "Z" << tab << none << "grid" << QPoint(1, 1);
    QTest::newRow("typed, Tab at the last cell: written, out")
        << QPoint(1, 2) << "33" << tab << none << "after" << QPoint(1, 2);
    QTest::newRow("typed, Ctrl+Tab: written, out") << QPoint(0, 1) << "Z" << tab << ctrl << "after" << QPoint(0, 1);
    QTest::newRow("typed, Ctrl+Shift+Tab: written, out")
        << QPoint(1, 1) << "44" << backtab << (ctrl | shift) << "before" << QPoint(1, 1);
}

// Tab walks the cells row after row and leaves past the last one; Ctrl+Tab leaves from any cell.
// A cell being typed in is written first, and the record stays where the walk left it.
void TestRecordGrid::tabKeysWalkCellsAndLeave()
{
    QFETCH(QPoint, from);
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, focus);
    QFETCH(QPoint, to);
    Fixture f;
    seedPlantings(f);
    TableCursor &plantings = f.open().table(QStringLiteral("TRL140"));
    TabWindow w(plantings);
    QVERIFY(w.show());
    // The cursor and the grid's current cell are both set to the start cell, so either can be
    // checked afterwards.
    plantings.moveTo(from.y());
    w.grid->setCurrentIndex(w.grid->model()->index(from.y(), from.x()));
    w.grid->setFocus();
    QVERIFY(w.grid->hasFocus());
    if (!typed.isEmpty()) {
        QTest::keyClick(w.grid, typed.at(0).toLatin1()); // any key opens the cell editor
        QVERIFY(w.grid->cellEditor());
        QTest::keyClicks(w.grid->cellEditor(), typed.mid(1));
    }

    // The key goes to whatever holds focus: the cell editor once something was typed, otherwise
    // the grid.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    QCOMPARE(focusName(), focus);
    // In every row the cell editor is closed afterwards, whether the focus stayed or left.
    QVERIFY(!w.grid->cellEditor());
    QCOMPARE(w.grid->currentIndex().column(), to.x());
    QCOMPARE(w.grid->currentIndex().row(), to.y());
    QCOMPARE(plantings.currentRow(), to.y());
    QVERIFY(f.messages->shownErrors().isEmpty());
    // The cursor's column index for the field under the start cell.
    const int column = plantings.columnIndex(TabWindow::columns[from.x()].column);
    // Nothing typed leaves Browse; typing on the same row leaves the value in the cursor, in Edit,
    // unsaved; a walk onto another row must have saved it to the database.
    if (typed.isEmpty()) {
        QCOMPARE(plantings.state(), TableCursor::Browse);
    } else if (to.y() == from.y()) {
        QCOMPARE(plantings.state(), TableCursor::Edit);
        QCOMPARE(plantings.text(column), typed);
    } else {
        QCOMPARE(f.stored(QStringLiteral("TRL140"), from.y(), TabWindow::columns[from.x()].column), typed);
    }
}

// Tab into the grid starts at the current record's first cell and Shift+Tab at its last; a grid
// without rows, or with only a new one left untouched, lets the focus through and drops that row.
void TestRecordGrid::tabIntoGridStartsOnTheRecord()
{
    Fixture f;
    seedPlantings(f);
    TableCursor &plantings = f.open().table(QStringLiteral("TRL140"));
    TabWindow w(plantings);
    QVERIFY(w.show());
    plantings.moveTo(1);
    // The grid's current cell is column 1, yet a Tab in must start on column 0 of the current
    // record.
    w.grid->setCurrentIndex(w.grid->model()->index(1, 1));

    w.before->setFocus();
    QTest::keyClick(w.before, Qt::Key_Tab);
    QCOMPARE(focusName(), QStringLiteral("grid"));
    QCOMPARE(w.grid->currentIndex(), w.grid->model()->index(1, 0));
    // Ctrl+Tab leaves to "after", so the Shift+Tab below re-enters from the far side.
    QTest::keyClick(w.grid, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(focusName(), QStringLiteral("after"));
    QTest::keyClick(w.after, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(focusName(), QStringLiteral("grid"));
    // Coming back with Shift+Tab lands on the record's last cell, column 1 of row 1.
    QCOMPARE(w.grid->currentIndex(), w.grid->model()->index(1, 1));
    QCOMPARE(plantings.currentRow(), 1);
    QCOMPARE(plantings.state(), TableCursor::Browse);

    // Down past the last row starts a new one; Tab out of its last cell drops it untouched.
    plantings.moveTo(2);
    QTest::keyClick(w.grid, Qt::Key_Down);
    QCOMPARE(plantings.state(), TableCursor::Insert);
    QCOMPARE(w.grid->model()->rowCount(), 4);
    QTest::keyClick(w.grid, Qt::Key_Tab);
    QCOMPARE(focusName(), QStringLiteral("after"));
    QCOMPARE(plantings.state(), TableCursor::Browse);
    QCOMPARE(plantings.rowCount(), 3);

    // Every row gone: Tab and Shift+Tab pass through.
    f.messages->confirmAnswer = true;
    // Three confirmed Ctrl+Delete clicks remove all three rows.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(w.grid, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(plantings.rowCount(), 0);
    w.before->setFocus();
    // With no rows the grid still takes the focus from a Tab, and the next Tab passes on to
    // "after".
    QTest::keyClick(w.before, Qt::Key_Tab);
    QCOMPARE(focusName(), QStringLiteral("grid"));
    QTest::keyClick(w.grid, Qt::Key_Tab);
    QCOMPARE(focusName(), QStringLiteral("after"));
    // Shift+Tab from "after" goes into the empty grid, and a second one passes on to "before".
    QTest::keyClick(w.after, Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClick(w.grid, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(focusName(), QStringLiteral("before"));
    QVERIFY(f.messages->shownErrors().isEmpty());
}

// The whole record is highlighted; the cell that Tab reaches is framed while the grid has the focus.
void TestRecordGrid::currentCellFramedWhileFocused()
{
    Fixture f;
    seedPlantings(f);
    TableCursor &plantings = f.open().table(QStringLiteral("TRL140"));
    TabWindow w(plantings);
    QVERIFY(w.show());
    // The frame colour expected on the current cell's edges, RGB 255, 204, 0.
    const QColor frame(255, 204, 0);
    // Grabs the viewport of row 0 and reports a cell framed only if both the pixel just inside its
    // left edge and the one just above its bottom show the frame colour.
    const auto framed = [&w, frame](int column) {
        const QRect cell = w.grid->visualRect(w.grid->model()->index(0, column));
        const QImage shot = w.grid->viewport()->grab().toImage();
        return shot.pixelColor(cell.left() + 1, cell.center().y()) == frame
            && shot.pixelColor(cell.center().x(), cell.bottom() - 1) == frame;
    };

    w.before->setFocus();
    // With the focus outside the grid, no cell is framed.
    QVERIFY(!framed(0) && !framed(1));
    QTest::keyClick(w.before, Qt::Key_Tab);
    // Tab in frames the record's first cell only; the next Tab moves the frame to column 1.
    QVERIFY(framed(0));
    QVERIFY(!framed(1));
    QTest::keyClick(w.grid, Qt::Key_Tab);
    QVERIFY(!framed(0));
    QVERIFY(framed(1));
    QTest::keyClick(w.grid, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(focusName(), QStringLiteral("after"));
    // Once Ctrl+Tab takes the focus out, the frame disappears.
    QVERIFY(!framed(0) && !framed(1));
}

void TestRecordGrid::navigatorEnabledStates_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("setup");
    // first prior next last insert delete edit post cancel refresh
    QTest::addColumn<QString>("enabled");
    // On an empty table only insert, edit and refresh are enabled.
    QTest::newRow("empty table") << 0 << "" << "0000101001";
    QTest::newRow("first of three") << 3 << "first" << "0011111001";
    QTest::newRow("middle of three") << 3 << "middle" << "1111111001";
    QTest::newRow("last of three") << 3 << "last" << "1100111001";
    QTest::newRow("only row") << 1 << "first" << "0000111001";
    // Editing row 0: first and prior stay off, edit itself turns off, post and cancel turn on.
    QTest::newRow("editing") << 3 << "edit" << "0011110111";
    // With a new record appended at the end, next and last are off, prior and first on, and post
    // and cancel enabled.
    QTest::newRow("new record at the end") << 3 << "append" << "1100110111";
}

void TestRecordGrid::navigatorEnabledStates()
{
    QFETCH(int, rows);
    QFETCH(QString, setup);
    QFETCH(QString, enabled);
    Fixture f;
    seedCrops(f, rows);
    TableCursor &crops = f.open().table(QStringLiteral("TRL090"));
    RecordNavigator nav(crops, RecordNavigator::allButtons());
    // "first" and "" keep the cursor where opening left it; the others move, edit or append.
    if (setup == QLatin1String("middle"))
        crops.moveTo(1);
    else if (setup == QLatin1String("last"))
        crops.last();
    else if (setup == QLatin1String("edit"))
        crops.setText(0, QStringLiteral("Aveia"));
    else if (setup == QLatin1String("append"))
        crops.append();

    QString actual;
    // The string is built in allButtons order, which must match the column order in the data
    // table.
    for (RecordNavigator::Button b : RecordNavigator::allButtons())
        actual += nav.button(b)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    QCOMPARE(actual, enabled);
}

void TestRecordGrid::navigatorDelete_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("startRow");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<int>("rowsAfter");
    QTest::addColumn<int>("current");
    QTest::newRow("cancel changes nothing") << 3 << 1 << false << 3 << 1;
    QTest::newRow("ok on the last row: the new last row is current") << 3 << 2 << true << 2 << 1;
    // Deleting the only row leaves an empty table with no current row, reported as -1.
    QTest::newRow("ok on the only row: empty table") << 1 << 0 << true << 0 << -1;
}

void TestRecordGrid::navigatorDelete()
{
    QFETCH(int, rows);
    QFETCH(int, startRow);
    QFETCH(bool, confirm);
    QFETCH(int, rowsAfter);
    QFETCH(int, current);
    Fixture f;
    seedCrops(f, rows);
    TableCursor &crops = f.open().table(QStringLiteral("TRL090"));
    RecordNavigator nav(crops, RecordNavigator::allButtons());
    crops.moveTo(startRow);
    f.messages->confirmAnswer = confirm;

    // The button click asks the fake for confirmation, answered with the row's confirm value.
    nav.button(RecordNavigator::Delete)->click();

    // Exactly one question is asked, whether answered yes or no.
    QCOMPARE(f.messages->confirms, QStringList{QStringLiteral("Confirm: Delete record?")});
    QCOMPARE(crops.rowCount(), rowsAfter);
    QCOMPARE(crops.currentRow(), current);
    // No row exists at index rowsAfter: three rows kept means no row 3, two rows left means no row
    // 2.
    QCOMPARE(f.stored(QStringLiteral("TRL090"), rowsAfter, QStringLiteral("DESCUL")), QStringLiteral("<no row>"));
    // Delete stays enabled only while rows remain.
    QCOMPARE(nav.button(RecordNavigator::Delete)->isEnabled(), rowsAfter > 0);
}

// Another program deletes the shown last crop and adds one, which SQLite gives the same rowid: the
// person's delete, by the navigator or by Ctrl+Delete in the grid, must not remove the new crop.
void TestRecordGrid::deleteOfARecordReplacedElsewhereIsRefused_data()
{
    QTest::addColumn<bool>("byKeyboard");
    QTest::newRow("navigator") << false;
    QTest::newRow("Ctrl+Delete in the grid") << true;
}

void TestRecordGrid::deleteOfARecordReplacedElsewhereIsRefused()
{
    QFETCH(bool, byKeyboard);
    Fixture f;
    seedCrops(f, 3);
    TableCursor &crops = f.open().table(QStringLiteral("TRL090"));
    GridWindow w(crops);
    RecordNavigator nav(crops, RecordNavigator::allButtons());
    // The navigator goes into the shown window so a mouse click reaches its button.
    w.layout->addWidget(&nav);
    QVERIFY(w.show());
    // Ctrl+End moves to the last record, row 2, holding "Cultura 2".
    QTest::keyClick(w.grid, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(crops.currentRow(), 2);
    QCOMPARE(w.column().value(2), QStringLiteral("Cultura 2"));

    // Run outside the open store, so the grid still shows "Cultura 2" while the file now holds
    // "Sorgo".
    f.folder.exec(QStringLiteral("DELETE FROM TRL090 WHERE DESCUL = 'Cultura 2';"
                                 "INSERT INTO TRL090 (DESCUL) VALUES ('Sorgo')"));
    if (byKeyboard)
        QTest::keyClick(w.grid, Qt::Key_Delete, Qt::ControlModifier);
    else
        QTest::mouseClick(nav.button(RecordNavigator::Delete), Qt::LeftButton);

    QCOMPARE(f.messages->confirms, QStringList{QStringLiteral("Confirm: Delete record?")});
    // The delete is refused with the record-changed-elsewhere text, after the usual single
    // question.
    QCOMPARE(f.messages->errors, QStringList{terral::messages::recordChangedElsewhere()});
    // "Sorgo" is still stored at row 2 and the cursor still counts three rows.
    QCOMPARE(f.stored(QStringLiteral("TRL090"), 2, QStringLiteral("DESCUL")), QStringLiteral("Sorgo"));
    QCOMPARE(crops.rowCount(), 3);
}

void TestRecordGrid::navigatorEditOnEmptyTableStartsRecord()
{
    Fixture f;
    // EMP001 is opened without seeding, so it has no rows.
    TableCursor &property = f.open().table(QStringLiteral("EMP001"));
    RecordNavigator nav(property, RecordNavigator::editButtons());

    // Edit on a table without rows starts a new record in Insert.
    nav.button(RecordNavigator::Edit)->click();
    QCOMPARE(property.state(), TableCursor::Insert);
    property.setText(QStringLiteral("NOMEMP"), QStringLiteral("Fazenda Boa Vista"));
    nav.button(RecordNavigator::Post)->click();

    QCOMPARE(property.state(), TableCursor::Browse);
    // Post saves it, as a second connection reads back.
    QCOMPARE(f.stored(QStringLiteral("EMP001"), 0, QStringLiteral("NOMEMP")), QStringLiteral("Fazenda Boa Vista"));
}

void TestRecordGrid::propertyNavigatorHasFourButtons()
{
    Fixture f;
    // editButtons gives the navigator its edit set, the four buttons checked below.
    RecordNavigator nav(f.open().table(QStringLiteral("EMP001")), RecordNavigator::editButtons());
    QStringList shown;
    // Lists the tool buttons found among the navigator's children, in the order they are returned.
    for (QToolButton *b : nav.findChildren<QToolButton *>()) {
        shown << b->objectName();
        // Each button shows no text and carries a tooltip.
        QVERIFY(b->text().isEmpty());
        QVERIFY(!b->toolTip().isEmpty());
    }
    QCOMPARE(shown, (QStringList{QStringLiteral("nbEdit"), QStringLiteral("nbPost"), QStringLiteral("nbCancel"),
                                 QStringLiteral("nbRefresh")}));
    // button() returns null for a button left out of the set.
    QVERIFY(!nav.button(RecordNavigator::First));
    QVERIFY(!nav.button(RecordNavigator::Delete));
}

// Creates the application the widget tests need and runs each test slot in turn.
QTEST_MAIN(TestRecordGrid)
#include "pages_grid.moc"
