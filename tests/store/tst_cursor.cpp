/*
 * Qt Test cases for the store's TableCursor over a small table of seasons, checking what the
 * cursor shows against what the database file holds. Before every test function and data row, init
 * builds a fresh work folder with three seasons in TRL100, opens a Store on it and keeps a
 * non-owning pointer to that table's cursor; cleanup drops them in reverse order. The helper
 * stored reads the file through the store's own connection, while shown reads the cursor's
 * snapshot, and many tests turn on where the two differ. The tests cover posting on moves, insert,
 * cancel and delete placement, refused edits that leave the record as it was, and pending-editor
 * registrations. Other tests open a second SQLite connection that locks, changes or damages the
 * file behind the cursor.
 */
#include "core/messages.h"
#include "fixture.h"
#include "store/store.h"
#include "core/error.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <sqlite3.h>

using namespace store;
using terral::Error;
using testsupport::WorkFolder;

// Rows of a table as the database file holds them.
static QStringList stored(Store &s, const QString &table, int col = 0)
{
    // Rows come in rowid order, so a record posted through the cursor is listed last even when the
    // cursor shows it mid-table; each value is formatted as text from column col, which defaults
    // to the first.
    Statement st(s.database(), QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table));
    QStringList out;
    while (st.step())
        out << valuetext::format(Kind::Text, st.value(col));
    return out;
}

// Walks the cursor's rows from 0 to rowCount, so it reflects the snapshot and any new row not yet
// written, not the file.
static QStringList shown(TableCursor &t, int col = 0)
{
    QStringList out;
    for (int r = 0; r < t.rowCount(); ++r)
        out << t.text(r, col);
    return out;
}

// Text a control would write only when left; `write` says what it does when asked.
struct WriteWhenAsked : PendingEditor {
    // Must be set before the cursor can ask: calling an empty std::function throws
    // std::bad_function_call.
    std::function<void()> write;
    void writePending() override { write(); }
};

class TstCursor : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // Created first and dropped last, so the store and every message are built under the
        // locale from testsupport::ptBR().
        m_locale = std::make_unique<testsupport::LocaleGuard>(testsupport::ptBR());
        m_work = std::make_unique<WorkFolder>();
        // Written through the work folder before Store::open, so the first snapshot already holds
        // the three rows with row 0 current.
        m_work->exec(QStringLiteral("INSERT INTO TRL100 VALUES ('2022/2023');"
                                    "INSERT INTO TRL100 VALUES ('2023/2024');"
                                    "INSERT INTO TRL100 VALUES ('2024/2025');"));
        m_store = Store::open();
        // The cursor is owned by the store. Tests that reset m_store clear this pointer first.
        m_seasons = &m_store->table(QStringLiteral("TRL100"));
    }
    // Reverse of init: the store closes before its folder goes, and the locale is restored last.
    void cleanup()
    {
        m_store.reset();
        m_work.reset();
        m_locale.reset();
    }

    void opensInStoredOrder();
    void changedRecordIsPostedOnMove_data();
    void changedRecordIsPostedOnMove();
    void untouchedInsertIsDropped();
    void insertPlacesNewRecordAtCurrent();
    void cancelRestores();
    void deleteRows_data();
    void deleteRows();
    void deleteOnInsertRemovesNothing();
    void refusedPostKeepsState();
    void refusedTextKeepsValue();
    void locate_data();
    void locate();
    void walkEndsWithEof();
    void editOnEmptyTableInserts();
    void registeredEditorWritesBeforeMove();
    void endedRegistrationWritesNothing_data();
    void endedRegistrationWritesNothing();
    void editorRemovedByAnEarlierWriteIsNotAsked();
    void refreshRereads();
    void requiredColumnRefusesEmptyPost();
    void undeclaredWidthIsUnlimited();
    void failedRefreshKeepsCursor_data();
    void failedRefreshKeepsCursor();
    void duplicateNamesListAndValue_data();
    void duplicateNamesListAndValue();
    void busyPostGivesUpSoonAndKeepsRecord();
    void recordChangedElsewhereIsSaid();
    void tooLongTextNamesItsColumn();

private:
    std::unique_ptr<testsupport::LocaleGuard> m_locale;
    std::unique_ptr<WorkFolder> m_work;
    std::unique_ptr<Store> m_store;
    TableCursor *m_seasons = nullptr;
};

void TstCursor::opensInStoredOrder()
{
    QCOMPARE(shown(*m_seasons), (QStringList{"2022/2023", "2023/2024", "2024/2025"}));
    QCOMPARE(m_seasons->currentRow(), 0);
    QCOMPARE(m_seasons->state(), TableCursor::Browse);
}

void TstCursor::changedRecordIsPostedOnMove_data()
{
    QTest::addColumn<int>("move"); // 0 next, 1 first, 2 locate elsewhere, 3 refresh
    QTest::newRow("next") << 0;
    QTest::newRow("first, already current") << 1;
    QTest::newRow("locate") << 2;
    QTest::newRow("refresh") << 3;
}

// The first season is changed, which puts the cursor in Edit. Each kind of move must post it
// before acting. The "first" row shows that even a move to the row already current posts.
void TstCursor::changedRecordIsPostedOnMove()
{
    QFETCH(int, move);
    m_seasons->setText(0, QStringLiteral("2021/2022"));
    QCOMPARE(m_seasons->state(), TableCursor::Edit);
    switch (move) {
    case 0: m_seasons->next(); break;
    case 1: m_seasons->first(); break;
    case 2: m_seasons->locate(QStringLiteral("CODSFR"), QStringLiteral("2024")); break;
    case 3: m_seasons->refresh(); break;
    }
    QCOMPARE(m_seasons->state(), TableCursor::Browse);
    QCOMPARE(stored(*m_store, QStringLiteral("TRL100")), (QStringList{"2021/2022", "2023/2024", "2024/2025"}));
}

void TstCursor::untouchedInsertIsDropped()
{
    // Inserting at row 1 opens an empty record there and pushes the old rows 1 and 2 down to 2 and
    // 3, so rowCount goes from 3 to 4.
    m_seasons->moveTo(1);
    m_seasons->insert();
    QCOMPARE(m_seasons->rowCount(), 4);
    QCOMPARE(m_seasons->currentRow(), 1);
    // Moving to the row shown below the new record lands on that same record.
    m_seasons->moveTo(3);
    // The untouched record is dropped, so the rows close up: the old row 3, "2024/2025", is row 2
    // again, and the count is back to 3.
    QCOMPARE(m_seasons->rowCount(), 3);
    QCOMPARE(m_seasons->text(0), QStringLiteral("2024/2025"));
    // The dropped record never reached the file.
    QCOMPARE(stored(*m_store, QStringLiteral("TRL100")).size(), 3);
}

void TstCursor::insertPlacesNewRecordAtCurrent()
{
    m_seasons->moveTo(1);
    m_seasons->insert();
    // A typed value is what makes post write the record, unlike the untouched insert above.
    m_seasons->setText(0, QStringLiteral("X"));
    m_seasons->post();
    QCOMPARE(shown(*m_seasons), (QStringList{"2022/2023", "X", "2023/2024", "2024/2025"}));
    // The file appends; the snapshot shows it where it was typed until the table is re-read.
    QCOMPARE(stored(*m_store, QStringLiteral("TRL100")).last(), QStringLiteral("X"));
    m_seasons->refresh();
    // After the re-read "X" moves to the end by rowid, and the current record follows it there.
    QCOMPARE(m_seasons->text(0), QStringLiteral("X"));
}

void TstCursor::cancelRestores()
{
    // Counts fieldChanged so the restore made by cancel is seen as a second change.
    QSignalSpy fields(m_seasons, &TableCursor::fieldChanged);
    m_seasons->setText(0, QStringLiteral("zzz"));
    m_seasons->cancel();
    QCOMPARE(m_seasons->text(0), QStringLiteral("2022/2023"));
    QCOMPARE(m_seasons->state(), TableCursor::Browse);
    QCOMPARE(fields.count(), 2); // the write, then the restore
    // Cancelling an appended record removes its row and leaves the last stored row, index 2,
    // current.
    m_seasons->append();
    m_seasons->setText(0, QStringLiteral("new"));
    m_seasons->cancel();
    QCOMPARE(shown(*m_seasons), (QStringList{"2022/2023", "2023/2024", "2024/2025"}));
    QCOMPARE(m_seasons->currentRow(), 2);
}

void TstCursor::deleteRows_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<int>("current");
    // Deleting row 1 moves the old row 2 up into place 1. Deleting row 2 leaves no row 2, so the
    // new last row, 1, becomes current.
    QTest::newRow("middle: next becomes current") << 1 << QStringList{"2022/2023", "2024/2025"} << 1;
    QTest::newRow("last: new last becomes current") << 2 << QStringList{"2022/2023", "2023/2024"} << 1;
}

void TstCursor::deleteRows()
{
    QFETCH(int, row);
    QFETCH(QStringList, left);
    QFETCH(int, current);
    m_seasons->moveTo(row);
    // remove writes to the file at once, which is why the stored rows already match.
    m_seasons->remove();
    QCOMPARE(shown(*m_seasons), left);
    QCOMPARE(stored(*m_store, QStringLiteral("TRL100")), left);
    QCOMPARE(m_seasons->currentRow(), current);
}

void TstCursor::deleteOnInsertRemovesNothing()
{
    m_seasons->insert();
    m_seasons->setText(0, QStringLiteral("new"));
    // remove on a record still in Insert only drops the new row, so the file and the snapshot both
    // stay at three.
    m_seasons->remove();
    QCOMPARE(stored(*m_store, QStringLiteral("TRL100")).size(), 3);
    QCOMPARE(m_seasons->rowCount(), 3);
    // The only row: the table is left empty with no current record.
    TableCursor &crops = m_store->table(QStringLiteral("TRL090"));
    // Posted first, so the remove below deletes a stored record.
    crops.insert();
    crops.setText(0, QStringLiteral("Soja"));
    crops.post();
    crops.remove();
    QVERIFY(crops.isEmpty());
    QCOMPARE(crops.currentRow(), -1);
    // With no current record, text gives an empty string instead of failing.
    QCOMPARE(crops.text(0), QString());
}

void TstCursor::refusedPostKeepsState()
{
    // The season list refuses a duplicate.
    m_seasons->moveTo(1);
    // Row 1 is given row 0's value. The refused post keeps the typed text, the modified flag and
    // Edit, so it can still be corrected.
    m_seasons->setText(0, QStringLiteral("2022/2023"));
    QVERIFY_THROWS_EXCEPTION(Error, m_seasons->post());
    QCOMPARE(m_seasons->state(), TableCursor::Edit);
    QCOMPARE(m_seasons->text(0), QStringLiteral("2022/2023"));
    QVERIFY(m_seasons->isModified());
    // A move is refused the same way and does not happen.
    QVERIFY_THROWS_EXCEPTION(Error, m_seasons->next());
    QCOMPARE(m_seasons->currentRow(), 1);
    // Dropping the refused edit leaves the file as init wrote it.
    m_seasons->cancel();
    QCOMPARE(stored(*m_store, QStringLiteral("TRL100")), (QStringList{"2022/2023", "2023/2024", "2024/2025"}));
}

void TstCursor::refusedTextKeepsValue()
{
    TableCursor &plantings = m_store->table(QStringLiteral("TRL140"));
    plantings.insert();
    // This value is accepted first, so the refused one below has a value to fall back to.
    plantings.setText(QStringLiteral("ESTSAC"), QStringLiteral("100"));
    try {
        plantings.setText(QStringLiteral("ESTSAC"), QStringLiteral("1.5"));
        QFAIL("accepted");
    } catch (const Error &e) {
        QCOMPARE(e.message(), QStringLiteral("'1.5' is not a valid floating point value for field 'ESTSAC'"));
    }
    // The refused text did not replace the accepted "100", and the record is still a new one.
    QCOMPARE(plantings.text(QStringLiteral("ESTSAC")), QStringLiteral("100"));
    QCOMPARE(plantings.state(), TableCursor::Insert);
}

void TstCursor::locate_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("match");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("row");
    // Every row starts from the last row, 2. "202" matches all three rows and the first, row 0,
    // wins. An Exact "2024" does not equal "2024/2025", so the cursor stays on row 2.
    QTest::newRow("prefix") << "2023" << int(TableCursor::Match::PrefixIgnoringCase) << true << 1;
    QTest::newRow("prefix, first of several") << "202" << int(TableCursor::Match::PrefixIgnoringCase) << true << 0;
    QTest::newRow("none: current stays") << "1999" << int(TableCursor::Match::PrefixIgnoringCase) << false << 2;
    QTest::newRow("exact refuses a prefix") << "2024" << int(TableCursor::Match::Exact) << false << 2;
    QTest::newRow("exact") << "2023/2024" << int(TableCursor::Match::Exact) << true << 1;
}

void TstCursor::locate()
{
    QFETCH(QString, value);
    QFETCH(int, match);
    QFETCH(bool, found);
    QFETCH(int, row);
    // Starting on the last row makes a miss visible, since a miss leaves currentRow at 2 rather
    // than 0.
    m_seasons->last();
    QCOMPARE(m_seasons->locate(QStringLiteral("CODSFR"), value, TableCursor::Match(match)), found);
    QCOMPARE(m_seasons->currentRow(), row);
}

void TstCursor::walkEndsWithEof()
{
    QStringList walked;
    // eof turns true when next is called on the last row, without moving past it: three texts are
    // read and the cursor stays on row 2.
    for (m_seasons->first(); !m_seasons->eof(); m_seasons->next())
        walked << m_seasons->text(0);
    QCOMPARE(walked.size(), 3);
    QCOMPARE(m_seasons->currentRow(), 2); // left on the last row
    TableCursor &empty = m_store->table(QStringLiteral("TRL095"));
    // On a table with no rows, first sets eof at once, so such a loop runs zero times.
    empty.first();
    QVERIFY(empty.eof());
}

void TstCursor::editOnEmptyTableInserts()
{
    TableCursor &emp = m_store->table(QStringLiteral("EMP001"));
    QVERIFY(emp.isEmpty());
    // With no record to edit, edit starts a new record instead of entering Edit.
    emp.edit();
    QCOMPARE(emp.state(), TableCursor::Insert);
    emp.setText(QStringLiteral("SIGUFS"), QStringLiteral("GO"));
    emp.post();
    // Column index 6 is the seventh column of SELECT *, where SIGUFS is expected.
    QCOMPARE(stored(*m_store, QStringLiteral("EMP001"), 6), QStringList{"GO"});
}

void TstCursor::registeredEditorWritesBeforeMove()
{
    QString typed = QStringLiteral("typed");
    WriteWhenAsked editor;
    // Writes the typed text once, then clears it, so being asked a second time writes nothing.
    editor.write = [&] {
        if (!typed.isEmpty())
            m_seasons->setText(0, typed);
        typed.clear();
    };
    // While this registration lives, the cursor asks the editor to write before next moves; the
    // post on that move then stores "typed" in the first row.
    PendingEditorRegistration registration(*m_seasons, editor);
    m_seasons->edit();
    m_seasons->next();
    QCOMPARE(stored(*m_store, QStringLiteral("TRL100")).first(), QStringLiteral("typed"));
}

void TstCursor::endedRegistrationWritesNothing_data()
{
    QTest::addColumn<bool>("cursorFirst"); // the store goes before the registration
    QTest::newRow("the registration ends first") << false;
    QTest::newRow("the cursor goes first") << true;
}

// Once a control's registration is over, a move asks nothing of it; a cursor that went first is
// not touched by the registration's end.
void TstCursor::endedRegistrationWritesNothing()
{
    QFETCH(bool, cursorFirst);
    int asked = 0;
    WriteWhenAsked editor;
    editor.write = [&] {
        ++asked;
        m_seasons->setText(0, QStringLiteral("typed"));
    };
    // Held in a unique_ptr so the test picks whether it or the store ends first.
    auto registration = std::make_unique<PendingEditorRegistration>(*m_seasons, editor);
    if (cursorFirst) {
        // The pointer is cleared before the store is freed. Ending the registration afterwards
        // must not ask the editor or touch the freed cursor.
        m_seasons = nullptr;
        m_store.reset();
        registration.reset();
        QCOMPARE(asked, 0);
        return;
    }
    // Ended before any move, so the editor is not asked and next has no change to post.
    registration.reset();
    m_seasons->edit();
    m_seasons->next();
    QCOMPARE(asked, 0);
    QCOMPARE(stored(*m_store, QStringLiteral("TRL100")),
             (QStringList{"2022/2023", "2023/2024", "2024/2025"}));
}

// A write may end another control (a page going away); the one that ended is not asked.
void TstCursor::editorRemovedByAnEarlierWriteIsNotAsked()
{
    int firstAsked = 0;
    int secondAsked = 0;
    std::unique_ptr<PendingEditorRegistration> secondRegistration;
    WriteWhenAsked first;
    first.write = [&] {
        ++firstAsked;
        // The first editor's write ends the second registration. Counts of 1 and 0 need editors
        // asked in registration order and the ended one skipped.
        secondRegistration.reset();
    };
    WriteWhenAsked second;
    second.write = [&] { ++secondAsked; };
    PendingEditorRegistration firstRegistration(*m_seasons, first);
    secondRegistration = std::make_unique<PendingEditorRegistration>(*m_seasons, second);
    m_seasons->edit();
    m_seasons->next();
    QCOMPARE(firstAsked, 1);
    QCOMPARE(secondAsked, 0);
}

void TstCursor::refreshRereads()
{
    m_seasons->moveTo(2);
    // Written behind the cursor, which keeps showing its three-row snapshot until refresh.
    m_work->exec(QStringLiteral("INSERT INTO TRL100 VALUES ('outro programa')"));
    QCOMPARE(m_seasons->rowCount(), 3); // a snapshot
    m_seasons->refresh();
    QCOMPARE(m_seasons->rowCount(), 4);
    // The new row comes after "2024/2025" by rowid, so that record stays current at index 2.
    QCOMPARE(m_seasons->currentRow(), 2); // the same record stays current
}

void TstCursor::requiredColumnRefusesEmptyPost()
{
    // The store is dropped before the schema changes and reopened so it reads the new column
    // declaration.
    m_seasons = nullptr;
    m_store.reset();
    // A file made by another tool may declare a column NOT NULL.
    m_work->exec(QStringLiteral("DROP TABLE TRL095; CREATE TABLE TRL095 (TRADEF VARCHAR(50) NOT NULL)"));
    m_store = Store::open();
    TableCursor &t = m_store->table(QStringLiteral("TRL095"));
    t.insert();
    try {
        t.post();
        QFAIL("posted");
    } catch (const Error &e) {
        QCOMPARE(e.message(), QStringLiteral("Field 'TRADEF' must have a value"));
        // The error names the column as well as saying it.
        QCOMPARE(e.field(), QStringLiteral("TRADEF"));
    }
    QCOMPARE(t.state(), TableCursor::Insert);
    // The refused post left the same new record in Insert, and it now posts with a value.
    t.setText(0, QStringLiteral("Herbicida"));
    t.post();
    QCOMPARE(stored(*m_store, QStringLiteral("TRL095")), QStringList{"Herbicida"});
}

void TstCursor::undeclaredWidthIsUnlimited()
{
    m_seasons = nullptr;
    m_store.reset();
    m_work->exec(QStringLiteral("DROP TABLE TRL090; CREATE TABLE TRL090 (DESCUL TEXT)"));
    m_store = Store::open();
    TableCursor &t = m_store->table(QStringLiteral("TRL090"));
    // A width of 0 means no limit, so the 300-character text below is accepted and read back
    // whole.
    QCOMPARE(t.width(0), 0);
    t.insert();
    const QString longName(300, QLatin1Char('x'));
    t.setText(0, longName);
    t.post();
    QCOMPARE(t.text(0), longName);
    // Our own files declare their widths, and the cursor enforces them.
    QCOMPARE(m_store->table(QStringLiteral("TRL100")).width(0), 20);
}

void TstCursor::failedRefreshKeepsCursor_data()
{
    QTest::addColumn<bool>("damaged"); // else another program holds the file
    QTest::newRow("file held by another program") << false;
    QTest::newRow("damaged page") << true;
}

void TstCursor::failedRefreshKeepsCursor()
{
    QFETCH(bool, damaged);
    m_seasons->moveTo(2);
    const QString path = m_work->file(QString::fromLatin1(Database::fileName));
    sqlite3 *other = nullptr;
    // A connection of its own, apart from the store's, so it can change, lock or hold the file.
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &other), SQLITE_OK);
    // Another program changes the table, so the re-read cannot come from memory.
    QCOMPARE(sqlite3_exec(other, "INSERT INTO TRL100 VALUES ('outro')", nullptr, nullptr, nullptr), SQLITE_OK);
    if (damaged) {
        // The table's page overwritten with garbage.
        sqlite3_stmt *st = nullptr;
        // The table's root page number comes from sqlite_master.
        sqlite3_prepare_v2(other, "SELECT rootpage FROM sqlite_master WHERE name = 'TRL100'", -1, &st, nullptr);
        QCOMPARE(sqlite3_step(st), SQLITE_ROW);
        const int page = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        sqlite3_close(other);
        other = nullptr;
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // SQLite numbers pages from 1, so with 4096-byte pages a root page of 2 starts at byte
        // 4096 and the 200 bytes go to bytes 4104 to 4303.
        QVERIFY(f.seek(qint64(page - 1) * 4096 + 8));
        f.write(QByteArray(200, '\xA5'));
    } else {
        // An exclusive transaction that stays open holds the file, so the re-read must fail with
        // Busy.
        QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    // These spies prove that the failed refresh neither announced a reset nor moved, so views keep
    // the old snapshot.
    QSignalSpy resets(m_seasons, &TableCursor::aboutToReset);
    QSignalSpy moves(m_seasons, &TableCursor::currentChanged);
    try {
        m_seasons->refresh();
        QFAIL("the re-read succeeded");
    } catch (const Error &e) {
        QCOMPARE(e.code(), damaged ? Error::Code::Damaged : Error::Code::Busy);
        // The damaged message carries the file's native path; the busy one carries none.
        const QString why = damaged ? terral::messages::databaseDamaged(QDir::toNativeSeparators(path))
                                    : terral::messages::databaseBusy();
        QCOMPARE(e.message(), terral::messages::tableNotReread(QStringLiteral("TRL100"), why));
    }
    QCOMPARE(resets.count(), 0);
    QCOMPARE(moves.count(), 0);
    QCOMPARE(shown(*m_seasons), (QStringList{"2022/2023", "2023/2024", "2024/2025"}));
    QCOMPARE(m_seasons->currentRow(), 2);
    QCOMPARE(m_seasons->state(), TableCursor::Browse);
    // Only in the held case is the other connection still open.
    if (other) {
        // Once the other program lets go, the shown record is changed, not a new one inserted.
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        // Row 2 shows "2024/2025", so post updates that record in place, and the file keeps
        // "outro" last.
        m_seasons->setText(0, QStringLiteral("2025/2026"));
        m_seasons->post();
        QCOMPARE(stored(*m_store, QStringLiteral("TRL100")),
                 (QStringList{"2022/2023", "2023/2024", "2025/2026", "outro"}));
        m_seasons->refresh();
        QCOMPARE(m_seasons->rowCount(), 4);
        // After the re-read the fourth row is there, and the edited record is still current.
        QCOMPARE(m_seasons->text(0), QStringLiteral("2025/2026"));
    }
}

void TstCursor::duplicateNamesListAndValue_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("list");
    QTest::addColumn<bool>("editing"); // else a new record
    // Each row gives the table and the list name that the duplicate message must name.
    QTest::newRow("occurrence types") << "TRL084" << "ocorrências dos talhões" << false;
    QTest::newRow("crops") << "TRL090" << "culturas" << false;
    QTest::newRow("treatments") << "TRL095" << "tratamentos de defensivos" << false;
    QTest::newRow("seasons, new") << "TRL100" << "safras" << false;
    QTest::newRow("seasons, changed") << "TRL100" << "safras" << true;
}

void TstCursor::duplicateNamesListAndValue()
{
    QFETCH(QString, table);
    QFETCH(QString, list);
    QFETCH(bool, editing);
    TableCursor &t = m_store->table(table);
    // An empty table first gets one record, so that there is a value to repeat.
    if (t.isEmpty()) {
        t.append();
        t.setText(0, QStringLiteral("Ferrugem"));
        t.post();
    }
    const QString taken = t.text(0, 0);
    if (editing) {
        // Only the seasons table edits; its last row, 2, takes row 0's value.
        t.last();
    } else {
        t.append();
    }
    t.setText(0, taken);
    try {
        t.post();
        QFAIL("the repeated value was stored");
    } catch (const Error &e) {
        // Besides the exact message, the pt-BR wording is checked, so a change in the message text
        // is caught.
        QCOMPARE(e.code(), Error::Code::Duplicate);
        QCOMPARE(e.message(), terral::messages::duplicateEntry(list, taken));
        QVERIFY2(e.message().contains(QStringLiteral("\"%1\" já existe na lista de %2").arg(taken, list)),
                 qPrintable(e.message()));
        // The field is the first column's name as the cursor declares it.
        QCOMPARE(e.field(), QLatin1String(t.column(0).name));
    }
    // The refusal leaves the record in whatever state it was in before.
    QCOMPARE(t.state(), editing ? TableCursor::Edit : TableCursor::Insert);
    QCOMPARE(t.text(0), taken);
}

void TstCursor::busyPostGivesUpSoonAndKeepsRecord()
{
    sqlite3 *other = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(m_work->file(QString::fromLatin1(Database::fileName))).constData(), &other),
             SQLITE_OK);
    QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    m_seasons->moveTo(1);
    m_seasons->setText(0, QStringLiteral("2030/2031"));
    // Measures how long the post waits before giving up with Busy; it must be under 4000 ms.
    QElapsedTimer waited;
    waited.start();
    try {
        m_seasons->post();
        QFAIL("posted while another program held the file");
    } catch (const Error &e) {
        QCOMPARE(e.code(), Error::Code::Busy);
        QCOMPARE(e.message(), terral::messages::databaseBusy());
    }
    // The old wait held the window for the whole 5 s timeout.
    QVERIFY2(waited.elapsed() < 4000, qPrintable(QString::number(waited.elapsed())));
    // The refused post keeps the record on row 1, typed and in Edit, ready to post again.
    QCOMPARE(m_seasons->state(), TableCursor::Edit);
    QCOMPARE(m_seasons->text(0), QStringLiteral("2030/2031"));
    QCOMPARE(m_seasons->currentRow(), 1);
    // Rolling back releases the lock, so the retry writes the value in row 1's place in the file.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    m_seasons->post(); // the same record, posted again
    QCOMPARE(stored(*m_store, QStringLiteral("TRL100")), (QStringList{"2022/2023", "2030/2031", "2024/2025"}));
}

void TstCursor::recordChangedElsewhereIsSaid()
{
    m_seasons->moveTo(1);
    // The record is deleted behind the cursor, which still shows it as row 1.
    m_work->exec(QStringLiteral("DELETE FROM TRL100 WHERE CODSFR = '2023/2024'"));
    m_seasons->setText(0, QStringLiteral("2030/2031"));
    try {
        // The post finds its record gone and throws RecordChanged rather than inserting it again,
        // so the file keeps its two rows.
        m_seasons->post();
        QFAIL("posted a record that is gone");
    } catch (const Error &e) {
        QCOMPARE(e.code(), Error::Code::RecordChanged);
        QCOMPARE(e.message(), terral::messages::recordChangedElsewhere());
    }
    QCOMPARE(m_seasons->state(), TableCursor::Edit);
    QCOMPARE(stored(*m_store, QStringLiteral("TRL100")), (QStringList{"2022/2023", "2024/2025"}));
}

void TstCursor::tooLongTextNamesItsColumn()
{
    try {
        // CODSFR is 20 characters wide, so 21 characters are refused.
        m_seasons->setText(0, QString(21, QLatin1Char('9')));
        QFAIL("accepted");
    } catch (const Error &e) {
        QCOMPARE(e.code(), Error::Code::TooLong);
        QCOMPARE(e.field(), QStringLiteral("CODSFR"));
        QCOMPARE(e.message(), terral::messages::textTooLong(QStringLiteral("CODSFR"), 20));
    }
    // The refusal comes before any edit starts: the state stays Browse and the text is unchanged.
    QCOMPARE(m_seasons->state(), TableCursor::Browse);
    QCOMPARE(m_seasons->text(0), QStringLiteral("2022/2023"));
}

// Builds a main that runs TstCursor without a GUI application.
QTEST_GUILESS_MAIN(TstCursor)
#include "tst_cursor.moc"
