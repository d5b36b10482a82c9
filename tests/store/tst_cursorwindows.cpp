// The table cursor over a table larger than what it keeps: rows read in windows, edits, inserts
// and deletes near window edges, locate, and what another program's changes look like.
#include "core/messages.h"
#include "fixture.h"
#include "store/store.h"
#include "core/error.h"
#include <QTest>
#include <sqlite3.h>

using namespace store;
using terral::Error;
using testsupport::WorkFolder;

namespace {

constexpr int plotCount = 5000; // more than the cursor keeps

QString plotName(int i) { return QStringLiteral("P%1").arg(i, 5, 10, QLatin1Char('0')); }

// Plots as the file holds them, in stored order: "CODTAL|LOCTAL".
QStringList stored(Database &db)
{
    Statement st(db, QStringLiteral("SELECT CODTAL, LOCTAL FROM TRL080 ORDER BY rowid"));
    QStringList out;
    while (st.step())
        out << st.value(0).s + QLatin1Char('|') + st.value(1).s;
    return out;
}

QString shownRow(const TableCursor &t, int row) { return t.text(row, 0) + QLatin1Char('|') + t.text(row, 1); }

QStringList shown(const TableCursor &t)
{
    QStringList out;
    for (int r = 0; r < t.rowCount(); ++r)
        out << shownRow(t, r);
    return out;
}

// Rows on either side of a window's edge, and the end: where a window's bookkeeping goes wrong.
void windowEdgeRows(const char *column, const char *lastName, int last)
{
    QTest::addColumn<int>(column);
    const int w = TableCursor::windowRows;
    QTest::newRow("first") << 0;
    QTest::newRow("last of a window") << w - 1;
    QTest::newRow("first of the next") << w;
    QTest::newRow(lastName) << last;
}

} // namespace

class TstCursorWindows : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_locale = std::make_unique<testsupport::LocaleGuard>(testsupport::ptBR());
        m_work = std::make_unique<WorkFolder>();
        // Rowids with gaps, as a table that has seen deletes has: the order is by rowid, not position.
        m_work->exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                    "INSERT INTO TRL080 (rowid, CODTAL, LOCTAL, ARETAL) "
                                    "SELECT 3 * i + 7, printf('P%05d', i), 'local ' || i, i FROM n")
                         .arg(plotCount - 1));
        m_store = Store::open();
        m_plots = &m_store->table(QStringLiteral("TRL080"));
    }
    void cleanup()
    {
        m_store.reset();
        m_other.reset();
        m_work.reset();
        m_locale.reset();
    }

    void orderIsByRowidWhateverTheIndexGives_data();
    void orderIsByRowidWhateverTheIndexGives();
    void readsEveryRowInAnyOrderWithinTheBound_data();
    void readsEveryRowInAnyOrderWithinTheBound();
    void longMemosKeptWithinASize();
    void editsNearWindowEdges_data();
    void editsNearWindowEdges();
    void insertsNearWindowEdges_data();
    void insertsNearWindowEdges();
    void deletesNearWindowEdges_data();
    void deletesNearWindowEdges();
    void locateAsksTheFile_data();
    void locateAsksTheFile();
    void locateHonoursPendingValuesAndPostedInserts();
    void findRowOnSeveralColumns();
    void otherProgramsChangesShowAfterTheirCommit();
    void postOverAnotherProgramsChangeIsRefused_data();
    void postOverAnotherProgramsChangeIsRefused();
    void refreshShowsAnotherProgramsInsertsAndDeletes();
    void deleteOfARecordChangedElsewhereIsRefused_data();
    void deleteOfARecordChangedElsewhereIsRefused();
    void resultRowDeleteChecksTheRecord_data();
    void resultRowDeleteChecksTheRecord();

private:
    // Runs SQL as another program would, on its own connection.
    void other(const QString &sql)
    {
        if (!m_other)
            m_other = std::make_unique<Other>(m_work->file(QString::fromLatin1(Database::fileName)));
        char *err = nullptr;
        const int rc = sqlite3_exec(m_other->db, sql.toUtf8().constData(), nullptr, nullptr, &err);
        const QString why = QString::fromUtf8(err ? err : "");
        sqlite3_free(err);
        QVERIFY2(rc == SQLITE_OK, qPrintable(why));
    }
    struct Other {
        explicit Other(const QString &path) { sqlite3_open(QFile::encodeName(path).constData(), &db); }
        ~Other() { sqlite3_close(db); }
        sqlite3 *db = nullptr;
    };

    std::unique_ptr<testsupport::LocaleGuard> m_locale;
    std::unique_ptr<WorkFolder> m_work;
    std::unique_ptr<Other> m_other;
    std::unique_ptr<Store> m_store;
    TableCursor *m_plots = nullptr;
};

void TstCursorWindows::orderIsByRowidWhateverTheIndexGives_data()
{
    QTest::addColumn<qint64>("step"); // between rowids
    QTest::newRow("dense") << qint64(1);
    QTest::newRow("dense but one gap") << qint64(1);
    QTest::newRow("gaps") << qint64(5);
    QTest::newRow("sparse") << qint64(1000003);
    QTest::newRow("huge range") << qint64(1);
}

void TstCursorWindows::orderIsByRowidWhateverTheIndexGives()
{
    QFETCH(qint64, step);
    // The planting key runs against the rowids, so the index the rowids are read from lists them
    // backwards; a negative first rowid and, for the last case, one near the top of the range.
    m_work->exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 2999) "
                                "INSERT INTO TRL170 (rowid, CODSFR, DESDEF) "
                                "SELECT -50 + i * %1, printf('S%05d', 9999 - i), printf('D%d', i) FROM n")
                     .arg(step));
    if (QTest::currentDataTag() == QLatin1String("huge range"))
        m_work->exec(QStringLiteral("INSERT INTO TRL170 (rowid, CODSFR, DESDEF) VALUES (9223372036854775000, 'A', 'D3000')"));
    QStringList expected;
    for (int i = 0; i <= 3000; ++i)
        expected << QStringLiteral("D%1").arg(i);
    if (QTest::currentDataTag() != QLatin1String("huge range"))
        expected.removeLast();
    // One row gone from the middle: as many rows as before but one, between the same two ends.
    if (QTest::currentDataTag() == QLatin1String("dense but one gap")) {
        m_work->exec(QStringLiteral("DELETE FROM TRL170 WHERE DESDEF = 'D1500'"));
        expected.removeAt(1500);
    }
    auto s = Store::open();
    TableCursor &t = s->table(QStringLiteral("TRL170"));
    QCOMPARE(t.rowCount(), int(expected.size()));
    const int col = t.columnIndex(QStringLiteral("DESDEF"));
    for (int r = 0; r < t.rowCount(); ++r)
        QCOMPARE(t.text(r, col), expected.at(r));
}

void TstCursorWindows::readsEveryRowInAnyOrderWithinTheBound_data()
{
    QTest::addColumn<int>("order"); // 0 top down, 1 bottom up, 2 by window edges and jumps
    QTest::newRow("top to bottom") << 0;
    QTest::newRow("bottom to top") << 1;
    QTest::newRow("edges and jumps") << 2;
}

void TstCursorWindows::readsEveryRowInAnyOrderWithinTheBound()
{
    QFETCH(int, order);
    const int w = TableCursor::windowRows;
    QCOMPARE(m_plots->rowCount(), plotCount);
    std::vector<int> rows;
    if (order == 0 || order == 1)
        for (int r = 0; r < plotCount; ++r)
            rows.push_back(order == 0 ? r : plotCount - 1 - r);
    else
        for (int r : {w - 1, w, 0, 2 * w - 1, plotCount - 1, 2 * w, w + 1, plotCount - w, plotCount - w - 1, 3 * w})
            rows.push_back(r);
    for (int r : rows) {
        QCOMPARE(shownRow(*m_plots, r), plotName(r) + QStringLiteral("|local ") + QString::number(r));
        QVERIFY(m_plots->keptRowCount() <= TableCursor::keptRows);
    }
    QCOMPARE(m_plots->text(plotCount, 0), QString());
    QCOMPARE(m_plots->text(-1, 0), QString());
}

void TstCursorWindows::longMemosKeptWithinASize()
{
    // A history of long memos: what the cursor keeps is bounded by size as well as by rows.
    constexpr int records = 500, memo = 100000;
    m_work->exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                "INSERT INTO TRL085 (CODTAL, DATHIS, OCOTAL, DESHIS) "
                                "SELECT 'T1', '2023-06-26', 'Chuva', printf('%05d', i) || printf('%.*c', %2, 'x') FROM n")
                     .arg(records - 1)
                     .arg(memo - 5));
    TableCursor &history = m_store->table(QStringLiteral("TRL085"));
    history.refresh();
    QCOMPARE(history.rowCount(), records);
    const int description = history.columnIndex(QStringLiteral("DESHIS"));
    const int mostKept = int(RowCache::keptBytes / (memo * sizeof(QChar)));
    for (int pass = 0; pass < 2; ++pass) {
        for (int r = 0; r < records; ++r) {
            const QString text = history.text(r, description);
            QCOMPARE(text.size(), memo);
            QVERIFY(text.startsWith(QStringLiteral("%1x").arg(r, 5, 10, QLatin1Char('0'))));
            QVERIFY2(history.keptRowCount() <= mostKept, qPrintable(QString::number(history.keptRowCount())));
        }
    }
}

void TstCursorWindows::editsNearWindowEdges_data() { windowEdgeRows("row", "last row", plotCount - 1); }

void TstCursorWindows::editsNearWindowEdges()
{
    QFETCH(int, row);
    // A walk elsewhere first, so that the row is long gone from what the cursor keeps.
    for (int r = 0; r < plotCount; r += 7)
        m_plots->text(r, 0);
    m_plots->moveTo(row);
    m_plots->setText(1, QStringLiteral("mudou"));
    QCOMPARE(shownRow(*m_plots, row), plotName(row) + QStringLiteral("|mudou"));
    // Neighbours across the window edge are untouched by the pending value.
    if (row > 0)
        QCOMPARE(shownRow(*m_plots, row - 1), plotName(row - 1) + QStringLiteral("|local ") + QString::number(row - 1));
    if (row + 1 < plotCount)
        QCOMPARE(shownRow(*m_plots, row + 1), plotName(row + 1) + QStringLiteral("|local ") + QString::number(row + 1));
    QCOMPARE(stored(m_store->database()).at(row), plotName(row) + QStringLiteral("|local ") + QString::number(row));
    m_plots->moveTo(row == 0 ? plotCount - 1 : 0); // post on move
    QCOMPARE(m_plots->state(), TableCursor::Browse);
    QCOMPARE(stored(m_store->database()).at(row), plotName(row) + QStringLiteral("|mudou"));
    for (int r = 0; r < plotCount; r += 5)
        m_plots->text(r, 0);
    QCOMPARE(shownRow(*m_plots, row), plotName(row) + QStringLiteral("|mudou"));
    // Cancel brings back what the file holds, wherever the row was read from.
    m_plots->moveTo(row);
    m_plots->setText(1, QStringLiteral("de novo"));
    m_plots->cancel();
    QCOMPARE(shownRow(*m_plots, row), plotName(row) + QStringLiteral("|mudou"));
}

void TstCursorWindows::insertsNearWindowEdges_data() { windowEdgeRows("at", "end", plotCount); }

void TstCursorWindows::insertsNearWindowEdges()
{
    QFETCH(int, at);
    QStringList expected = stored(m_store->database());
    if (at == plotCount)
        m_plots->append();
    else {
        m_plots->moveTo(at);
        m_plots->insert();
    }
    QCOMPARE(m_plots->currentRow(), at);
    QCOMPARE(m_plots->rowCount(), plotCount + 1);
    QCOMPARE(shownRow(*m_plots, at), QStringLiteral("|"));
    m_plots->setText(0, QStringLiteral("NOVO"));
    m_plots->setText(1, QStringLiteral("novo local"));
    m_plots->post();
    // Until a refresh the posted record keeps its place; the file has it last.
    expected.insert(at, QStringLiteral("NOVO|novo local"));
    QCOMPARE(shown(*m_plots), expected);
    QCOMPARE(stored(m_store->database()).last(), QStringLiteral("NOVO|novo local"));
    // It is a stored record now: editing it changes it, not a second one.
    m_plots->setText(1, QStringLiteral("outro local"));
    m_plots->post();
    QCOMPARE(stored(m_store->database()).size(), plotCount + 1);
    QCOMPARE(stored(m_store->database()).last(), QStringLiteral("NOVO|outro local"));
    // An untouched new record is dropped when the cursor moves, and the rows close up again.
    m_plots->moveTo(at);
    m_plots->insert();
    m_plots->moveTo(plotCount + 1);
    QCOMPARE(m_plots->rowCount(), plotCount + 1);
    QCOMPARE(m_plots->currentRow(), plotCount);
    expected[at] = QStringLiteral("NOVO|outro local");
    QCOMPARE(shown(*m_plots), expected);
    m_plots->refresh();
    expected.removeAt(at);
    expected << QStringLiteral("NOVO|outro local");
    QCOMPARE(shown(*m_plots), expected);
}

void TstCursorWindows::deletesNearWindowEdges_data() { windowEdgeRows("row", "last row", plotCount - 1); }

void TstCursorWindows::deletesNearWindowEdges()
{
    QFETCH(int, row);
    QStringList expected = stored(m_store->database());
    m_plots->moveTo(row);
    m_plots->text(row, 0);
    m_plots->remove();
    expected.removeAt(row);
    QCOMPARE(m_plots->rowCount(), plotCount - 1);
    QCOMPARE(m_plots->currentRow(), std::min(row, plotCount - 2));
    QCOMPARE(shown(*m_plots), expected);
    QCOMPARE(stored(m_store->database()), expected);
    // The row that took its place is the one edited and deleted next.
    m_plots->setText(1, QStringLiteral("mudou"));
    m_plots->post();
    expected[m_plots->currentRow()] = expected[m_plots->currentRow()].section(QLatin1Char('|'), 0, 0)
                                      + QStringLiteral("|mudou");
    QCOMPARE(stored(m_store->database()), expected);
    m_plots->remove();
    expected.removeAt(std::min(row, plotCount - 2));
    QCOMPARE(shown(*m_plots), expected);
    QCOMPARE(stored(m_store->database()), expected);
}

void TstCursorWindows::locateAsksTheFile_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("exact");
    QTest::addColumn<int>("row"); // -1: not found, the current row stays
    QTest::newRow("key, exact, far down") << "CODTAL" << plotName(4321) << true << 4321;
    QTest::newRow("key, exact, no such") << "CODTAL" << "P4321" << true << -1;
    QTest::newRow("key, prefix, first of many") << "CODTAL" << "p0043" << false << 430;
    QTest::newRow("text, prefix ignoring case") << "LOCTAL" << "LOCAL 4999" << false << 4999;
    QTest::newRow("quantity by its value text") << "ARETAL" << "3210" << true << 3210;
    QTest::newRow("quantity by a prefix") << "ARETAL" << "321" << false << 321;
    QTest::newRow("empty text, exact: a row without value") << "LATTAL" << "" << true << 0;
    QTest::newRow("no match") << "LOCTAL" << "nenhum" << false << -1;
}

void TstCursorWindows::locateAsksTheFile()
{
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(bool, exact);
    QFETCH(int, row);
    m_plots->moveTo(17);
    const bool found = m_plots->locate(column, value,
                                       exact ? TableCursor::Match::Exact : TableCursor::Match::PrefixIgnoringCase);
    QCOMPARE(found, row >= 0);
    QCOMPARE(m_plots->currentRow(), row >= 0 ? row : 17);
}

void TstCursorWindows::locateHonoursPendingValuesAndPostedInserts()
{
    using M = TableCursor::Match;
    // A record posted mid-table stands where it was inserted until a refresh: locate finds it there.
    m_plots->moveTo(100);
    m_plots->insert();
    m_plots->setText(0, plotName(4000));
    m_plots->post();
    m_plots->moveTo(0);
    QVERIFY(m_plots->locate(QStringLiteral("CODTAL"), plotName(4000), M::Exact));
    QCOMPARE(m_plots->currentRow(), 100);
    QVERIFY(m_plots->locate(QStringLiteral("CODTAL"), plotName(4001), M::Exact));
    QCOMPARE(m_plots->currentRow(), 4002);
    // The pending record answers by what was typed, before and instead of what the file holds.
    m_plots->moveTo(2000);
    m_plots->setText(0, QStringLiteral("Z-PENDENTE"));
    const int col = m_plots->columnIndex(QStringLiteral("CODTAL"));
    QCOMPARE(m_plots->findRow({{col, QStringLiteral("z-pend"), M::PrefixIgnoringCase}}), 2000);
    QCOMPARE(m_plots->findRow({{col, plotName(1999), M::Exact}}), -1);
    QCOMPARE(m_plots->findRow({{col, plotName(2000), M::Exact}}), 2001);
    QCOMPARE(m_plots->state(), TableCursor::Edit); // finding moves and posts nothing
    // Locate posts first, then asks: the record is found where the post put it.
    QVERIFY(m_plots->locate(QStringLiteral("CODTAL"), QStringLiteral("Z-PENDENTE"), M::Exact));
    QCOMPARE(m_plots->currentRow(), 2000);
    QCOMPARE(m_plots->state(), TableCursor::Browse);
}

void TstCursorWindows::findRowOnSeveralColumns()
{
    using M = TableCursor::Match;
    const int codtal = m_plots->columnIndex(QStringLiteral("CODTAL"));
    const int loctal = m_plots->columnIndex(QStringLiteral("LOCTAL"));
    QCOMPARE(m_plots->findRow({{codtal, plotName(77), M::Exact}, {loctal, QStringLiteral("local 77"), M::Exact}}), 77);
    QCOMPARE(m_plots->findRow({{codtal, plotName(77), M::Exact}, {loctal, QStringLiteral("local 78"), M::Exact}}), -1);
    QCOMPARE(m_plots->findRow({{codtal, QStringLiteral("P0"), M::PrefixIgnoringCase},
                               {loctal, QStringLiteral("local 4"), M::PrefixIgnoringCase}}),
             4);
    QCOMPARE(m_plots->currentRow(), 0);
}

void TstCursorWindows::otherProgramsChangesShowAfterTheirCommit()
{
    QCOMPARE(shownRow(*m_plots, 10), plotName(10) + QStringLiteral("|local 10"));
    other(QStringLiteral("UPDATE TRL080 SET LOCTAL = 'de fora' WHERE CODTAL = '%1';"
                         "DELETE FROM TRL080 WHERE CODTAL = '%2';"
                         "INSERT INTO TRL080 (CODTAL) VALUES ('DE FORA')")
              .arg(plotName(10), plotName(11)));
    // The next read of the file finds it changed: what is shown from then on is the file's.
    QCOMPARE(shownRow(*m_plots, 3000), plotName(3000) + QStringLiteral("|local 3000"));
    QCOMPARE(shownRow(*m_plots, 10), plotName(10) + QStringLiteral("|de fora"));
    // A row deleted elsewhere keeps its place until a refresh, and reads as empty.
    QCOMPARE(shownRow(*m_plots, 11), QStringLiteral("|"));
    QCOMPARE(m_plots->rowCount(), plotCount);
    QCOMPARE(shownRow(*m_plots, 12), plotName(12) + QStringLiteral("|local 12"));
}

void TstCursorWindows::postOverAnotherProgramsChangeIsRefused_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("after"); // what the file holds for row 5 afterwards
    QTest::newRow("same column") << QStringLiteral("UPDATE TRL080 SET LOCTAL = 'de fora' WHERE CODTAL = 'P00005'")
                                 << QStringLiteral("P00005|de fora");
    QTest::newRow("another column") << QStringLiteral("UPDATE TRL080 SET LATTAL = '-23' WHERE CODTAL = 'P00005'")
                                    << QStringLiteral("P00005|local 5");
    QTest::newRow("deleted") << QStringLiteral("DELETE FROM TRL080 WHERE CODTAL = 'P00005'") << QString();
}

void TstCursorWindows::postOverAnotherProgramsChangeIsRefused()
{
    QFETCH(QString, change);
    QFETCH(QString, after);
    m_plots->moveTo(5);
    m_plots->setText(1, QStringLiteral("meu"));
    other(change);
    try {
        m_plots->post();
        QFAIL("posted over another program's change");
    } catch (const Error &e) {
        QCOMPARE(e.code(), Error::Code::RecordChanged);
        QCOMPARE(e.message(), terral::messages::recordChangedElsewhere());
    }
    QCOMPARE(m_plots->state(), TableCursor::Edit);
    QCOMPARE(m_plots->text(1), QStringLiteral("meu"));
    const QStringList now = stored(m_store->database());
    QCOMPARE(now.contains(after), !after.isEmpty());
    QVERIFY(!now.contains(QStringLiteral("P00005|meu")));
    // Dropped, then refreshed, the record shows what the other program left and takes an edit.
    m_plots->cancel();
    m_plots->refresh();
    if (after.isEmpty()) {
        QCOMPARE(m_plots->rowCount(), plotCount - 1);
        return;
    }
    QCOMPARE(shownRow(*m_plots, 5), after);
    m_plots->moveTo(5);
    m_plots->setText(1, QStringLiteral("meu"));
    m_plots->post();
    QVERIFY(stored(m_store->database()).contains(QStringLiteral("P00005|meu")));
}

void TstCursorWindows::refreshShowsAnotherProgramsInsertsAndDeletes()
{
    m_plots->moveTo(4000);
    other(QStringLiteral("DELETE FROM TRL080 WHERE CODTAL IN ('P00000', 'P03999');"
                         "INSERT INTO TRL080 (CODTAL, LOCTAL) VALUES ('DE FORA', 'x')"));
    QCOMPARE(m_plots->rowCount(), plotCount);
    m_plots->refresh();
    QCOMPARE(m_plots->rowCount(), plotCount - 1);
    // The current record stays current at its new place.
    QCOMPARE(m_plots->currentRow(), 3998);
    QCOMPARE(m_plots->text(0), plotName(4000));
    QCOMPARE(shown(*m_plots), stored(m_store->database()));
}

// The cases in which the row under the shown one is no longer the record the person saw. The last
// row's rowid is the highest: once deleted, SQLite gives it to the next record inserted.
static void changesUnderAShownRow()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("kept"); // the record that must still be in the file afterwards
    QTest::newRow("rowid reused") << QStringLiteral("DELETE FROM TRL080 WHERE CODTAL = 'P04999';"
                                                    "INSERT INTO TRL080 (CODTAL, LOCTAL) VALUES ('T99', 'novo')")
                                  << QStringLiteral("T99|novo");
    QTest::newRow("edited") << QStringLiteral("UPDATE TRL080 SET ARETAL = 12 WHERE CODTAL = 'P04999'")
                            << QStringLiteral("P04999|local 4999");
    QTest::newRow("deleted") << QStringLiteral("DELETE FROM TRL080 WHERE CODTAL = 'P04999'") << QString();
}

void TstCursorWindows::deleteOfARecordChangedElsewhereIsRefused_data()
{
    changesUnderAShownRow();
    QTest::addColumn<bool>("editing");
    // The same cases, once while the person edits the row and once while browsing it.
    QTest::newRow("rowid reused, editing") << QStringLiteral("DELETE FROM TRL080 WHERE CODTAL = 'P04999';"
                                                             "INSERT INTO TRL080 (CODTAL, LOCTAL) VALUES ('T99', 'novo')")
                                           << QStringLiteral("T99|novo") << true;
    QTest::newRow("edited, editing") << QStringLiteral("UPDATE TRL080 SET ARETAL = 12 WHERE CODTAL = 'P04999'")
                                     << QStringLiteral("P04999|local 4999") << true;
}

void TstCursorWindows::deleteOfARecordChangedElsewhereIsRefused()
{
    QFETCH(QString, change);
    QFETCH(QString, kept);
    const bool editing = QTest::currentDataTag() && QByteArray(QTest::currentDataTag()).endsWith("editing");
    m_plots->last();
    QCOMPARE(m_plots->text(0), plotName(plotCount - 1));
    if (editing)
        m_plots->setText(1, QStringLiteral("meu"));
    other(change);
    const QStringList before = stored(m_store->database());
    try {
        m_plots->remove();
        QFAIL("deleted a record the person never saw");
    } catch (const Error &e) {
        QCOMPARE(e.code(), Error::Code::RecordChanged);
        QCOMPARE(e.message(), terral::messages::recordChangedElsewhere());
    }
    QCOMPARE(stored(m_store->database()), before);
    QCOMPARE(stored(m_store->database()).contains(kept), !kept.isEmpty());
    QCOMPARE(m_plots->rowCount(), plotCount);
    // Refreshed, the row shows what the file holds, and that record can be deleted.
    m_plots->cancel();
    m_plots->refresh();
    m_plots->last();
    if (kept.isEmpty()) {
        QCOMPARE(m_plots->text(0), plotName(plotCount - 2));
        return;
    }
    QCOMPARE(shownRow(*m_plots, m_plots->currentRow()), kept);
    m_plots->remove();
    QVERIFY(!stored(m_store->database()).contains(kept));
}

void TstCursorWindows::resultRowDeleteChecksTheRecord_data()
{
    // Each case for a result read whole and for one read in windows.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<bool>("whole");
    const QString reused = QStringLiteral("DELETE FROM TRL080 WHERE CODTAL = 'P04999';"
                                          "INSERT INTO TRL080 (CODTAL, LOCTAL) VALUES ('T99', 'novo')");
    const QString edited = QStringLiteral("UPDATE TRL080 SET ARETAL = 12 WHERE CODTAL = 'P04999'");
    const QString deleted = QStringLiteral("DELETE FROM TRL080 WHERE CODTAL = 'P04999'");
    for (const bool whole : {false, true}) {
        const char *how = whole ? ", whole" : ", in windows";
        QTest::addRow("rowid reused%s", how) << reused << QStringLiteral("T99|novo") << whole;
        QTest::addRow("edited%s", how) << edited << QStringLiteral("P04999|local 4999") << whole;
        QTest::addRow("deleted%s", how) << deleted << QString() << whole;
        QTest::addRow("unchanged%s", how) << QString() << QString() << whole;
    }
}

void TstCursorWindows::resultRowDeleteChecksTheRecord()
{
    QFETCH(QString, change);
    QFETCH(QString, kept);
    QFETCH(bool, whole);
    // A search result, as the search page holds it, over the plots whose place starts with "local 49".
    Query &q = m_store->searchQuery();
    q.setSql({QStringLiteral("select"), QStringLiteral(" * FROM TRL080 "), QStringLiteral(" where LOCTAL Like :Param1"),
              QStringLiteral(" order by 1,2")});
    q.setParameter(0, QStringLiteral("Param1"), QStringLiteral("%local 49%"));
    q.open(whole ? Query::Reading::Whole : Query::Reading::OnDemand);
    const int last = q.rowCount() - 1;
    QCOMPARE(q.text(last, 0), plotName(plotCount - 1));
    if (change.isEmpty()) {
        q.removeRow(last);
        QVERIFY(!stored(m_store->database()).contains(plotName(plotCount - 1) + QStringLiteral("|local 4999")));
        QCOMPARE(q.rowCount(), last);
        return;
    }
    other(change);
    const QStringList before = stored(m_store->database());
    try {
        q.removeRow(last);
        QFAIL("deleted a record the result never showed");
    } catch (const Error &e) {
        QCOMPARE(e.code(), Error::Code::RecordChanged);
    }
    QCOMPARE(stored(m_store->database()), before);
    QCOMPARE(stored(m_store->database()).contains(kept), !kept.isEmpty());
    QCOMPARE(q.rowCount(), last + 1);
}

QTEST_GUILESS_MAIN(TstCursorWindows)
#include "tst_cursorwindows.moc"
