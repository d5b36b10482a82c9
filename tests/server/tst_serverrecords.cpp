/*
 * Checks how a record of a server database behaves when a second connection changes, locks or
 * deletes it while the first is still being edited, and that awkward texts are stored and found
 * literally. init writes one committed history row and opens a TableCursor on it through m_mine.
 * Each test then drives that cursor while another Database, a ServerSession or a direct serverExec
 * acts on the same row. outcome turns a post, remove or rebase into done or an error code, so the
 * data tables can list expected results as plain ints. cleanup drops the cursor before the
 * database it was built on.
 */
#include "fixture.h"
#include "serverfixture.h"
#include "core/error.h"
#include "core/messages.h"
#include "search/searchcontext.h"
#include "search/searchrun.h"
#include "store/database.h"
#include "store/query.h"
#include "store/rowwriter.h"
#include "store/store.h"
#include "store/tablecursor.h"
#include <QTest>

// Two people on one record of a server database: each on a connection of their own, the other
// sometimes a psql session that holds its transaction open.

using namespace store;
using terral::Error;
using testsupport::LocaleGuard;
using testsupport::ServerSession;

// Registers Error::Code with Qt's meta-type system; the data columns below still carry codes as
// int and compare them against int(e.code()).
Q_DECLARE_METATYPE(Error::Code)

namespace {

// The one table these record tests edit. Cursor column 1 is the date, and columns 2 and 3 are the
// third and fourth fields storedHistory prints.
const Table &history() { return *schema::table("TRL085"); }

// What the server holds in the history table, as the person reads dates.
QStringList storedHistory()
{
    // Each row comes back with its fields joined by '|', as the expected strings in the data
    // tables show. Ordering by terral_id keeps two rows in a fixed order, and to_char gives dates
    // in the same day/month/year form the pt-BR cursor is typed in.
    return testsupport::serverRows(QStringLiteral(
        "SELECT codtal, to_char(dathis, 'DD/MM/YYYY'), ocotal, deshis FROM trl085 ORDER BY terral_id"));
}

// The outcome of a post or delete: no error, or the error's code.
constexpr int done = -1;

// Any exception other than Error passes through. For the two conflict codes it also checks the
// text the person sees. Each QCOMPARE sits in a lambda called at once because the macro returns
// void on failure, which would not compile in a function returning int. A failed compare then only
// leaves the lambda: the test is still marked failed and the code is still returned.
int outcome(const std::function<void()> &action)
{
    try {
        action();
        return done;
    } catch (const Error &e) {
        if (e.code() == Error::Code::RecordGone)
            [&] { QCOMPARE(e.message(), terral::messages::recordDeletedElsewhere()); }();
        if (e.code() == Error::Code::RecordChanged)
            [&] { QCOMPARE(e.message(), terral::messages::recordChangedElsewhere()); }();
        return int(e.code());
    }
}

} // namespace

// Holds the pt-BR locale for the whole test, so dates typed in day/month/year form are read as the
// data rows expect.
class TstServerRecords : public QObject
{
    Q_OBJECT
    std::unique_ptr<LocaleGuard> m_locale;
    std::unique_ptr<Database> m_mine;
    std::unique_ptr<TableCursor> m_cursor;

private slots:
    // Every test starts from an emptied server and a new database holding exactly one history row,
    // with the cursor open on it.
    void init()
    {
        m_locale = std::make_unique<LocaleGuard>(testsupport::ptBR());
        QVERIFY2(testsupport::emptyServer(), "the test server cannot be reached");
        m_mine = Database::createOnServer(testsupport::serverConnection());
        {
            // The row is committed before the cursor opens, so the cursor reads it and the other
            // sessions in the tests see it too.
            Transaction t(*m_mine);
            RowWriter(*m_mine, history())
                .write({Value::text("T1"), Value::text("2023-06-26"), Value::text("Praga"), Value::text("nota")});
            t.commit();
        }
        m_cursor = std::make_unique<TableCursor>(*m_mine, history());
        m_cursor->open();
    }
    // The cursor was built on *m_mine, so it is released first.
    void cleanup()
    {
        m_cursor.reset();
        m_mine.reset();
        m_locale.reset();
    }
    void postBesideAnother_data();
    void postBesideAnother();
    void rebaseKeepsWhatWasTyped();
    void removeBesideAnother_data();
    void removeBesideAnother();
    void hostileTextsStoredAndFoundLiterally_data();
    void hostileTextsStoredAndFoundLiterally();
};

// Each row gives what the other does once the edit has begun, what it does after the first post,
// which column is typed, and the text and outcome of each of two posts. In "another's update not
// committed", the first post meets an open transaction and gets Busy. The COMMIT in end then makes
// their change real, so the second post is refused as changed and the row holds their text.
void TstServerRecords::postBesideAnother_data()
{
    QTest::addColumn<QString>("other");  // what the other does after the edit began; "program": a post of theirs
    QTest::addColumn<QString>("end");    // what the other does after the first post
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("first");  // typed, then posted
    QTest::addColumn<int>("firstOutcome");
    QTest::addColumn<QString>("second"); // typed again, then posted
    QTest::addColumn<int>("secondOutcome");
    QTest::addColumn<QString>("stored"); // the row afterwards; empty: no row
    // Codes are kept as int so that one column can hold done and any error alike.
    const int changed = int(Error::Code::RecordChanged), gone = int(Error::Code::RecordGone), busy = int(Error::Code::Busy);
    const QString theirs = "T1|26/06/2023|dele|nota", mine = "T1|26/06/2023|meu 2|nota";
    QTest::newRow("another's post") << "program" << "" << 2 << "meu" << changed << "meu 2" << changed << theirs;
    // The post waits a second for the row, as for a file another program holds, then is refused.
    QTest::newRow("another's update not committed") << "BEGIN; UPDATE trl085 SET ocotal = 'dele'" << "COMMIT" << 2
                                                    << "meu" << busy << "meu 2" << changed << theirs;
    // Rolled back within the same statement string, so nothing changed and both posts go through.
    QTest::newRow("another's update rolled back") << "BEGIN; UPDATE trl085 SET ocotal = 'dele'; ROLLBACK" << "" << 2
                                                  << "meu" << done << "meu 2" << done << mine;
    // A row lock alone refuses the first post as Busy; once the ROLLBACK in end releases it, the
    // second post writes.
    QTest::newRow("row locked for update") << "BEGIN; SELECT * FROM trl085 FOR UPDATE" << "ROLLBACK" << 2 << "meu"
                                           << busy << "meu 2" << done << mine;
    // VACUUM FREEZE changes no values, and the posts must not mistake it for another's change.
    QTest::newRow("vacuum freeze") << "VACUUM FREEZE trl085" << "" << 2 << "meu" << done << "meu 2" << done << mine;
    QTest::newRow("deleted") << "DELETE FROM trl085" << "" << 2 << "meu" << gone << "meu 2" << gone << "";
    // An update that leaves every value as it was still counts as a change: both posts are refused
    // and the row keeps its original text.
    QTest::newRow("update to the same values") << "UPDATE trl085 SET ocotal = ocotal" << "" << 2 << "meu" << changed
                                               << "meu 2" << changed << "T1|26/06/2023|Praga|nota";
    QTest::newRow("two posts in a row") << "" << "" << 2 << "meu" << done << "meu 2" << done << mine;
    // Column 1 is the date. The second post must start from the first post's result, so the row
    // ends with the second date.
    QTest::newRow("a date edited twice") << "" << "" << 1 << "27/06/2023" << done << "28/06/2023" << done
                                         << "T1|28/06/2023|Praga|nota";
}

void TstServerRecords::postBesideAnother()
{
    QFETCH(QString, other);
    QFETCH(QString, end);
    QFETCH(int, column);
    QFETCH(QString, first);
    QFETCH(int, firstOutcome);
    QFETCH(QString, second);
    QFETCH(int, secondOutcome);
    QFETCH(QString, stored);
    // The session lives for the whole test, so a transaction opened by other stays open through
    // the first post, and end runs inside that same session.
    ServerSession psql;
    // Typed before the other acts, so the edit began on the row as it was.
    m_cursor->setText(column, first);
    if (other == QLatin1String("program")) {
        // Their own connection and cursor post a change, then go away at the end of the block.
        auto theirs = Database::connect(testsupport::serverConnection());
        TableCursor cursor(*theirs, history());
        cursor.open();
        cursor.setText(2, QStringLiteral("dele"));
        cursor.post();
    } else if (!other.isEmpty()) {
        QString why;
        QVERIFY2(psql.exec(other, &why), qPrintable(why));
    }
    // Snapshot used to prove that a refused post wrote nothing.
    const QString before = storedHistory().join(QLatin1Char('\n'));
    QCOMPARE(outcome([&] { m_cursor->post(); }), firstOutcome);
    // A refused post keeps what was typed, still in Edit, and wrote nothing.
    if (firstOutcome != done) {
        QCOMPARE(m_cursor->state(), TableCursor::Edit);
        QCOMPARE(m_cursor->text(column), first);
        QCOMPARE(storedHistory().join(QLatin1Char('\n')), before);
    } else {
        QCOMPARE(m_cursor->state(), TableCursor::Browse);
    }
    // end runs after the first post, so the second post meets the row as end leaves it.
    if (!end.isEmpty())
        QVERIFY(psql.exec(end));
    // Typed over the first text. A refused post left the cursor in Edit, so this keeps editing the
    // same record.
    m_cursor->setText(column, second);
    QCOMPARE(outcome([&] { m_cursor->post(); }), secondOutcome);
    // Whatever the outcome, the cursor shows the second text; only a successful post returns it to
    // Browse.
    QCOMPARE(m_cursor->state(), secondOutcome == done ? TableCursor::Browse : TableCursor::Edit);
    QCOMPARE(m_cursor->text(column), second);
    // An empty stored value means the row is gone, as after "deleted".
    QCOMPARE(storedHistory(), stored.isEmpty() ? QStringList() : QStringList{stored});
}

void TstServerRecords::rebaseKeepsWhatWasTyped()
{
    m_cursor->setText(2, QStringLiteral("meu"));
    auto theirs = Database::connect(testsupport::serverConnection());
    TableCursor cursor(*theirs, history());
    cursor.open();
    cursor.setText(2, QStringLiteral("dele"));
    cursor.setText(3, QStringLiteral("nota dele"));
    cursor.post();
    QCOMPARE(outcome([&] { m_cursor->post(); }), int(Error::Code::RecordChanged));

    bool found = false;
    // Reads one value per column without touching the edit; found comes back false once the row no
    // longer exists.
    const std::vector<Value> now = m_cursor->storedNow(&found);
    QVERIFY(found);
    QCOMPARE(int(now.size()), 4);
    QCOMPARE(now[2].s, QStringLiteral("dele"));
    QCOMPARE(now[3].s, QStringLiteral("nota dele"));
    QCOMPARE(m_cursor->text(2), QStringLiteral("meu")); // reading it changed nothing

    m_cursor->rebase();
    QCOMPARE(m_cursor->state(), TableCursor::Edit);
    QCOMPARE(m_cursor->text(2), QStringLiteral("meu"));
    QCOMPARE(m_cursor->text(3), QStringLiteral("nota dele"));
    m_cursor->post();
    QCOMPARE(storedHistory(), QStringList{"T1|26/06/2023|meu|nota dele"});

    // Their edit began before the rebase: it is the one refused now.
    cursor.setText(3, QStringLiteral("de novo"));
    QCOMPARE(outcome([&] { cursor.post(); }), int(Error::Code::RecordChanged));

    // Over a row deleted since, the rebase says so and keeps the edit.
    m_cursor->setText(2, QStringLiteral("outra vez"));
    // Deleted by a statement of its own, outside both cursors.
    QVERIFY(testsupport::serverExec(QStringLiteral("DELETE FROM trl085")));
    // rebase reports RecordGone and leaves the cursor in Edit with the typed text.
    QCOMPARE(outcome([&] { m_cursor->rebase(); }), int(Error::Code::RecordGone));
    QCOMPARE(m_cursor->state(), TableCursor::Edit);
    QCOMPARE(m_cursor->text(2), QStringLiteral("outra vez"));
    m_cursor->storedNow(&found);
    QVERIFY(!found);
}

// editing says whether a field was typed before the other acts; result is done or the code remove
// must give; stored is what the server holds afterwards. A refused remove leaves the other's row
// in place.
void TstServerRecords::removeBesideAnother_data()
{
    QTest::addColumn<QString>("other");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("stored");
    const QStringList none;
    QTest::newRow("nobody else") << "" << false << done << none;
    QTest::newRow("nobody else, editing") << "" << true << done << none;
    QTest::newRow("changed") << "UPDATE trl085 SET ocotal = 'dele'" << false << int(Error::Code::RecordChanged)
                             << QStringList{"T1|26/06/2023|dele|nota"};
    QTest::newRow("changed, editing") << "UPDATE trl085 SET deshis = 'dele'" << true << int(Error::Code::RecordChanged)
                                      << QStringList{"T1|26/06/2023|Praga|dele"};
    QTest::newRow("updated to the same values") << "UPDATE trl085 SET ocotal = ocotal" << false
                                                << int(Error::Code::RecordChanged)
                                                << QStringList{"T1|26/06/2023|Praga|nota"};
    // Deleted already: remove reports RecordGone and the table stays empty.
    QTest::newRow("deleted") << "DELETE FROM trl085" << false << int(Error::Code::RecordGone) << none;
}

void TstServerRecords::removeBesideAnother()
{
    QFETCH(QString, other);
    QFETCH(bool, editing);
    QFETCH(int, result);
    QFETCH(QStringList, stored);
    if (editing)
        m_cursor->setText(2, QStringLiteral("meu"));
    // An empty other skips the statement; otherwise the statement must succeed before remove runs.
    QVERIFY(other.isEmpty() || testsupport::serverExec(other));
    QCOMPARE(outcome([&] { m_cursor->remove(); }), result);
    QCOMPARE(storedHistory(), stored);
    // The cursor drops the row from its own view only when the remove went through.
    QCOMPARE(m_cursor->rowCount(), result == done ? 0 : 1);
    // A refused remove during an edit keeps what was typed.
    if (editing && result != done)
        QCOMPARE(m_cursor->text(2), QStringLiteral("meu"));
}

// Texts carrying quote marks, statement ends, backslash escapes, LIKE wildcards, comment marks,
// parameter markers and characters beyond the Basic Multilingual Plane. Each must be stored and
// matched as plain characters.
void TstServerRecords::hostileTextsStoredAndFoundLiterally_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("single quotes") << "O'Brien d'Ávila ''";
    QTest::newRow("double quotes") << "o \"grande\" talhão \"\"";
    QTest::newRow("statement end") << "x'); DROP TABLE trl080; SELECT ('";
    QTest::newRow("backslashes") << "C:\\pasta\\novo\\n \\' \\\\ \\%";
    QTest::newRow("dollar quotes") << "$$ $1 $tag$ fim $$;";
    QTest::newRow("wildcards") << "100% _a_ %_%";
    QTest::newRow("comments") << "-- nada /* nem isto */";
    QTest::newRow("parameter marks") << "? ?? :Param1 $2 {1,2}";
    QTest::newRow("unicode") << "Ação çãõ ñ ü 中文 😀 ﬁ Ω";
}

void TstServerRecords::hostileTextsStoredAndFoundLiterally()
{
    QFETCH(QString, text);
    // From here the work goes through two Stores opened on the same location, one per connection,
    // instead of the fixture's cursor.
    m_cursor.reset();
    auto mine = Store::openForQueries(m_mine->location());
    // Typed into every text field of every table, one record each.
    for (const Table &t : schema::tables()) {
        // One new record per table. Each text field gets the text cut to the field's width, or all
        // of it when the width is not positive. A width of 5 gives "O'Bri" for the single-quotes
        // row.
        TableCursor &cursor = mine->table(QLatin1String(t.name));
        cursor.append();
        for (int c = 0; c < cursor.columnCount(); ++c)
            if (cursor.column(c).kind == Kind::Text || cursor.column(c).kind == Kind::LongText)
                cursor.setText(c, text.left(cursor.width(c) > 0 ? cursor.width(c) : text.size()));
        cursor.post();
    }
    // Read on another connection exactly as typed.
    auto theirs = Store::openForQueries(m_mine->location());
    // The second store reads each table anew. The appended record is its last row: index 1 in
    // TRL085, because of the row init wrote, and 0 elsewhere.
    for (const Table &t : schema::tables()) {
        TableCursor &cursor = theirs->table(QLatin1String(t.name));
        const int last = cursor.rowCount() - 1;
        QVERIFY(last >= 0);
        for (int c = 0; c < cursor.columnCount(); ++c)
            if (cursor.column(c).kind == Kind::Text || cursor.column(c).kind == Kind::LongText) {
                const QString typed = text.left(cursor.width(c) > 0 ? cursor.width(c) : text.size());
                QCOMPARE(cursor.text(last, c), typed);
                // findRow with an exact match must land on that same row, so no character in the
                // text widened or broke the match.
                QCOMPARE(cursor.findRow({{c, typed, TableCursor::Match::Exact}}), last);
            }
    }
    // Every search filter on a text field finds the record by the text as typed.
    terral::SearchRun search(*theirs);
    int searched = 0;
    // Every field choice of every search context that sits on a text column is searched with the
    // text as it was typed into that column.
    for (const terral::SearchContext &context : terral::searchContexts()) {
        const Table &table = *schema::table(context.table);
        for (const terral::SearchContext::FieldChoice &choice : context.choices) {
            const int col = table.indexOf(choice.column);
            if (table.columns[size_t(col)].kind != Kind::Text && table.columns[size_t(col)].kind != Kind::LongText)
                continue;
            // LongText fields are searched with the whole text; Text fields with the text cut to
            // their width.
            const int width = table.columns[size_t(col)].kind == Kind::Text ? table.columns[size_t(col)].width : 0;
            QVERIFY(search.search(context, choice.label, width > 0 ? text.left(width) : text).ok());
            Query &q = theirs->searchQuery();
            // More than one row would mean the text matched records other than the one typed. The
            // failure names the context and the field.
            QVERIFY2(q.rowCount() == 1, qPrintable(context.keyword + QLatin1Char(' ') + choice.label));
            ++searched;
        }
    }
    // Keeps the loop from passing while having searched almost nothing.
    QVERIFY(searched > 8);
    // Nothing typed ran: every table is there, with only the rows typed into it.
    for (const Table &t : schema::tables()) {
        // The expected count is 2 in TRL085 (init's row plus the typed one) and 1 elsewhere. A
        // missing table, or any row added or removed by a text run as a statement, would change
        // these.
        const bool withInitialRow = QLatin1String(t.name) == QLatin1String("TRL085");
        QCOMPARE(testsupport::serverRows(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(t.name))),
                 QStringList{withInitialRow ? "2" : "1"});
    }
}

QTEST_GUILESS_MAIN(TstServerRecords)
#include "tst_serverrecords.moc"
