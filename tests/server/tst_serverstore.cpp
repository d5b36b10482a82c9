/*
 * Checks that the program's store gives the same answers from its file database and from a server
 * database. Seeded random rows go into both, and then query results, season totals, row searches
 * and copied tables are compared line by line, with the file engine's answer as the reference.
 * Other cases use the server alone: row keys and change counts, reading in pieces through server
 * cursors, failed and duplicate writes, the data version seen by other connections, connections
 * and schemas that are refused, order indexes, and a server stopped while connected. A local
 * listener that never offers encryption plays a server on another computer, to see whether
 * anything leaves in the clear. Before each test, init sets a pt-BR locale and requires
 * testsupport::emptyServer() to succeed.
 */
#include "fixture.h"
#include "serverfixture.h"
#include "core/error.h"
#include "store/database.h"
#include "store/rowwriter.h"
#include "store/plantingtables.h"
#include "store/seasonrequests.h"
#include "store/store.h"
#include "store/tablecopy.h"
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace store;
using namespace store::season;
using testsupport::LocaleGuard;
using testsupport::WorkFolder;

namespace {

// Texts that tell the orders apart: ASCII case, accents (bytes above ASCII), spaces, the LIKE
// wildcards, an emoji, the empty text.
QString randomText(QRandomGenerator &r, int width)
{
    // Some pieces are whole words, so the cut to the column's width in the return can end one of
    // them midway.
    static const QStringList pieces{"a", "A", "b", "B", "z", "Z", "á", "Á", "ç", "Ç", "ã", " ", "_", "%",
                                    "0", "9", "-", "/", "Ávila", "Açaí", "Arroz", "Zimbro", "😀", "é", "E"};
    QString s;
    // bounded(0, 6) gives 0 to 5 pieces, and 0 pieces yields the empty text.
    const int n = int(r.bounded(0, 6));
    for (int i = 0; i < n; ++i)
        s += pieces[int(r.bounded(pieces.size()))];
    // left counts UTF-16 units: with width 3, 'Ávila' followed by 'a' becomes 'Ávi'.
    return s.left(width);
}

// Returns a value suited to the column's kind, or NULL one time in eight. The draws use the
// generator in a fixed order, so one seed always gives the same sequence of values.
Value randomValue(QRandomGenerator &r, const Column &c)
{
    if (r.bounded(8) == 0)
        return Value::null();
    switch (c.kind) {
    case Kind::Text: return Value::text(randomText(r, c.width));
    case Kind::LongText: return Value::text(randomText(r, 100) + "\n" + randomText(r, 100));
    case Kind::Date: {
        // Up to 14999 days after 1990-01-01, which reaches about 2031.
        const QDate d = QDate(1990, 1, 1).addDays(r.bounded(15000));
        QString iso = d.toString(Qt::ISODate);
        // One date in six gets a time of day, for example '2005-03-14 09:05:07', so both the
        // day-only form and the form with a time are stored.
        if (r.bounded(6) == 0)
            iso += QStringLiteral(" %1:%2:07").arg(r.bounded(24), 2, 10, QLatin1Char('0')).arg(r.bounded(60), 2, 10, QLatin1Char('0'));
        return Value::text(iso);
    }
    case Kind::Number:
    case Kind::Quantity: {
        // Values whose decimal text is awkward: 0.1 + 0.2 is not exactly 0.3 in binary, plus very
        // large and very small magnitudes, halves, zero and a whole number.
        static const double special[] = {0.1 + 0.2, 1e20, 1234.5, -0.5, 0, 3, 1e-7, 123456789.125, 2.5e15};
        if (r.bounded(3) == 0)
            return Value::real(special[r.bounded(int(std::size(special)))]);
        // A numerator from -100000 to 99999 divided by 1 to 1000, which gives long fractions such
        // as 7/3.
        return Value::real(double(r.bounded(-100000, 100000)) / double(1 + r.bounded(1000)));
    }
    // Counts fall between -50 and 4999.
    case Kind::Count: return Value::integer(r.bounded(-50, 5000));
    }
    return Value::null();
}

// The same random rows into a table of both databases.
void fillBoth(Database &file, Database &server, const char *tableName, int rows, quint32 seed)
{
    const Table &table = *schema::table(QLatin1String(tableName));
    // A single generator feeds both writers, so both databases get exactly the same values, and
    // each seed repeats its rows from run to run.
    QRandomGenerator r(seed);
    // Each database gets one transaction, committed only after every row has been written.
    Transaction tf(file), ts(server);
    RowWriter wf(file, table), ws(server, table);
    for (int i = 0; i < rows; ++i) {
        std::vector<Value> values;
        for (const Column &c : table.columns)
            values.push_back(randomValue(r, c));
        // A few rows alike in every column: their order is the key's.
        if (i % 17 == 5)
            values[0] = Value::text(QStringLiteral("igual"));
        // A list holds each value once.
        if (table.columns.size() == 1)
            values[0] = Value::text(randomText(r, 20) + QString::number(i));
        // The same row goes to both writers at the same step, so both tables receive their rows in
        // the same order.
        wf.write(values);
        ws.write(values);
    }
    tf.commit();
    ts.commit();
}

// Reads every row of an opened query as displayed text, with cells joined by '|', one line per
// row. This lets two engines' results be compared as string lists.
QStringList allTexts(Query &q)
{
    QStringList lines;
    for (int row = 0; row < q.rowCount(); ++row) {
        QStringList cells;
        for (int c = 0; c < q.columnCount(); ++c)
            cells << q.text(row, c);
        lines << cells.join(QLatin1Char('|'));
    }
    return lines;
}

} // namespace

// QTest runs each slot as a test. A slot ending in _data supplies the rows of the slot with the
// same name, and init and cleanup run around every test.
class TstServerStore : public QObject
{
    Q_OBJECT
    std::unique_ptr<LocaleGuard> m_locale;
private slots:
    void init()
    {
        // The locale decides how numbers and dates are shown, which the texts and patterns in
        // these tests depend on.
        m_locale = std::make_unique<LocaleGuard>(testsupport::ptBR());
        QVERIFY2(testsupport::emptyServer(), "the test server cannot be reached");
    }
    // Releases the locale guard made in init.
    void cleanup() { m_locale.reset(); }
    void sameRowsOnBothEngines_data();
    void sameRowsOnBothEngines();
    void seasonTotalsOnBothEngines();
    void findRowByDisplayedText_data();
    void findRowByDisplayedText();
    void keysAndChanges();
    void rowsReadInPieces();
    void duplicateInAList();
    void failedTransactionIsNotCommitted();
    void changeMarkMovesForOthersOnly();
    void refusals_data();
    void refusals();
    void createRefusesADatabaseWithTables();
    void searchOrdersUseTheirIndexes();
    void copiedRowsKeepEveryValue();
    void copyRefusedLeavesNothing();
    void serverStoppedUnderTheProgram();
    void noTlsToAnotherComputer_data();
    void noTlsToAnotherComputer();
    void choosingTheDatabase();
};

// Each row gives its SQL as separate lines plus its parameter values in order. Number and date
// patterns are written the way the values are displayed under pt-BR: '%0,3%' uses a decimal comma
// and '%/2001%' matches a day/month/year date.
void TstServerStore::sameRowsOnBothEngines_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("parameters");
    const QStringList none;
    QTest::newRow("list in order") << QStringList{"select * from TRL090 order by 1"} << none;
    QTest::newRow("whole table, no order") << QStringList{"select * from TRL140"} << none;
    QTest::newRow("text then date") << QStringList{"select * from TRL140 order by 1,2"} << none;
    QTest::newRow("date then text") << QStringList{"select * from TRL140 order by 2,1"} << none;
    QTest::newRow("numbers") << QStringList{"select * from TRL140 order by 6,7"} << none;
    QTest::newRow("counts and quantities") << QStringList{"select * from TRL170 order by 8,7,1"} << none;
    // '%_%' needs at least one character, while '%%' matches any text, the empty one included.
    // NULL cells match no LIKE pattern.
    for (const char *pattern : {"%a%", "%Á%", "%ç%", "%_%", "%%", "%AÇAÍ%", "%z_%"})
        QTest::addRow("text like %s", pattern)
            << QStringList{"select", " * FROM TRL140 ", " where DESCUL Like :Param1", " order by 1,2"} << QStringList{pattern};
    for (const char *pattern : {"%0,3%", "%,%", "%1%", "%-%", "%5%", "%E%", "%2,5%"})
        QTest::addRow("number like %s", pattern)
            << QStringList{"select", " * FROM TRL140 ", " where PERSAC Like :Param1", " order by 1,2"} << QStringList{pattern};
    for (const char *pattern : {"%/2001%", "%01/%", "%:%"})
        QTest::addRow("date like %s", pattern)
            << QStringList{"select", " * FROM TRL140 ", " where DATINI Like :Param1", " order by 1,2"} << QStringList{pattern};
    // Two parameters are bound in order, and '%%' lets every crop through, so only the season
    // pattern narrows the rows.
    QTest::newRow("report plantings") << QStringList{"SELECT * FROM TRL140 ", " where DATINI > 01/01/1900",
                                                     " and CODSFR Like :PCODSFR", " and DESCUL Like :PDESCUL",
                                                     " order by 1,2,3,4"}
                                      << QStringList{"%a%", "%%"};
    // The text in double quotes must select the same rows on both engines.
    QTest::newRow("not a situation") << QStringList{"SELECT * FROM TRL170 ", " where SITPLA <> \"a\"", " order by 1,2,3,4"}
                                     << none;
    // One ORDER BY mixes a column name with a collation, a descending position and a
    // table-qualified name.
    QTest::newRow("named, descending and qualified terms")
        << QStringList{"select * from TRL170", " order by NOMAGR COLLATE NOCASE, 2 desc, TRL170.CODTAL"} << none;
    // The words 'order by 1' sit inside a quoted literal and there is no real ORDER BY. The rows
    // must still come out in the same order on both engines, so those words must not be taken for
    // an order.
    QTest::newRow("literal with an order, no order")
        << QStringList{"select * from TRL170", " where DESDEF <> \"it's order by 1\""} << none;
    // An OR inside parentheses uses two parameters, and the order starts with a descending term.
    QTest::newRow("condition in parentheses")
        << QStringList{"select * from TRL140", " where (DESCUL Like :P or CODSFR Like :Q)", " order by 4 desc, 3"}
        << QStringList{"%a%", "%1%"};
}

// Fills the same three tables in both databases, runs the row's SQL in each reading mode, and
// compares the displayed lines, the walked rows and the streamed rows of the server against the
// file.
void TstServerStore::sameRowsOnBothEngines()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, parameters);
    WorkFolder w;
    auto file = Database::open();
    auto server = Database::createOnServer(testsupport::serverConnection());
    // Each table has its own seed, and the row counts are large enough that every pattern and
    // order case finds rows.
    fillBoth(*file, *server, "TRL090", 150, 1);
    fillBoth(*file, *server, "TRL140", 400, 2);
    fillBoth(*file, *server, "TRL170", 300, 3);
    // Both modes are compared: all rows read at once, and rows fetched as they are needed.
    for (const auto reading : {Query::Reading::Whole, Query::Reading::OnDemand}) {
        Query onFile(*file), onServer(*server);
        for (Query *q : {&onFile, &onServer}) {
            q->setSql(lines);
            for (int i = 0; i < parameters.size(); ++i)
                q->setParameter(i, QStringLiteral("P"), parameters[i]);
            q->open(reading);
        }
        // The file result must not be empty, so two empty answers cannot pass as a match.
        const QStringList expected = allTexts(onFile);
        QVERIFY(!expected.isEmpty());
        QCOMPARE(allTexts(onServer), expected);
        QStringList walkedFile, walkedServer;
        // walk hands each row's texts to the callback, and its lines must agree between the
        // engines as well.
        onFile.walk([&](const QStringList &t) { walkedFile << t.join(QLatin1Char('|')); });
        onServer.walk([&](const QStringList &t) { walkedServer << t.join(QLatin1Char('|')); });
        QCOMPARE(walkedServer, walkedFile);
    }
    // Fresh queries that are never opened, because stream is called on them directly.
    QStringList streamedFile, streamedServer;
    Query onFile(*file), onServer(*server);
    for (Query *q : {&onFile, &onServer}) {
        q->setSql(lines);
        for (int i = 0; i < parameters.size(); ++i)
            q->setParameter(i, QStringLiteral("P"), parameters[i]);
    }
    onFile.stream([&](const QStringList &t) { streamedFile << t.join(QLatin1Char('|')); });
    onServer.stream([&](const QStringList &t) { streamedServer << t.join(QLatin1Char('|')); });
    QCOMPARE(streamedServer, streamedFile);
}

// Writes the same plantings, sprays and harvests into both databases and compares the reported
// plantings with the cost and harvest totals grouped under them, under two filters.
void TstServerStore::seasonTotalsOnBothEngines()
{
    WorkFolder w;
    auto file = Database::open();
    auto server = Database::createOnServer(testsupport::serverConnection());
    // Plantings and their inputs sharing a few keys, so that the joins find rows.
    for (Database *db : {file.get(), server.get()}) {
        Transaction t(*db);
        RowWriter plantings(*db, *schema::table("TRL140")), sprays(*db, *schema::table("TRL170")),
            harvests(*db, *schema::table("TRL200"));
        // Seeded inside the loop over databases, so both databases get the same spray costs.
        QRandomGenerator r(7);
        // 60 plantings, each with 3 sprays and 1 harvest. For i = 3: 3 % 3 is 0, so the season is
        // 2024/2025; 3 % 7 gives plot T3; 3 % 2 is 1, so the crop is Soja.
        for (int i = 0; i < 60; ++i) {
            const Value season = Value::text(i % 3 ? "2023/2024" : "2024/2025"), plot = Value::text(QStringLiteral("T%1").arg(i % 7)),
                        crop = Value::text(i % 2 ? "Soja" : "Açaí");
            plantings.write({season, Value::text("2023-10-01"), plot, crop, Value::null(), Value::real(i), Value::real(i * 1.5)});
            // k = 0, 1, 2 get the situations Planejado, Aplicado and Cancelado, so every situation
            // appears in the totals. Costs divided by 7 have long fractions, which makes
            // differences in summing visible.
            for (int k = 0; k < 3; ++k) {
                sprays.write({season, Value::text("2023-11-01"), plot, crop, Value::text("x"), Value::text("y"),
                              Value::real(1), Value::integer(2), Value::real(3), Value::integer(4),
                              Value::real(double(r.bounded(100000)) / 7.0),
                              Value::text(k == 2 ? "Cancelado" : k ? "Aplicado" : "Planejado"), Value::null(), Value::null()});
            }
            harvests.write({season, Value::text("2024-03-01"), plot, crop, Value::null(), Value::real(i * 0.1),
                            Value::real(0.3), Value::null(), Value::null()});
        }
        t.commit();
    }
    const auto describe = [](Database &db) {
        QStringList out;
        // The results of each filter are appended in turn. The second filter is built from '2023',
        // '' and 'a'.
        for (const PlantingKeyFilter &f : {PlantingKeyFilter{}, PlantingKeyFilter{"2023", "", "a"}}) {
            std::vector<qint64> order;
            forEachReportedPlanting(db, f, [&](const ReportedPlanting &p) {
                order.push_back(p.key);
                out << QStringLiteral("P %1 %2 %3").arg(p.season.s, p.plot.s, p.crop.s);
            });
            // Keys differ between engines; their places in the plantings' order do not.
            const auto place = [&](qint64 key) { return std::find(order.begin(), order.end(), key) - order.begin(); };
            // One pass for each table in planting::inputTables, and kind is that table's index.
            for (int kind = 0; kind < int(planting::inputTables.size()); ++kind)
                forEachCostTotal(db, kind, f, [&](PlantingKey k, const Value &situation, double total) {
                    // 17 significant digits in 'g' form are enough to show a double exactly, so
                    // the comparison catches even the smallest difference in a sum.
                    out << QStringLiteral("C %1 %2 %3 %4").arg(kind).arg(place(k)).arg(situation.s).arg(total, 0, 'g', 17);
                });
            forEachHarvestTotal(db, f, [&](PlantingKey k, double sacks, double value) {
                out << QStringLiteral("H %1 %2 %3").arg(place(k)).arg(sacks, 0, 'g', 17).arg(value, 0, 'g', 17);
            });
        }
        return out;
    };
    const QStringList expected = describe(*file);
    // More than 100 lines ensures the joins found rows, rather than both engines agreeing on
    // nothing.
    QVERIFY(expected.size() > 100);
    QCOMPARE(describe(*server), expected);
}

// Each row names a column, the displayed text to look for, and whether a case-insensitive prefix
// is enough.
void TstServerStore::findRowByDisplayedText_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("prefix");
    // '0,3' is 0.1 + 0.2 as displayed with a decimal comma. The row added in the test holds that
    // value.
    QTest::newRow("number whole") << "PERSAC" << "0,3" << false;
    QTest::newRow("number prefix") << "PERSAC" << "1" << true;
    // '01/01/2001' is the displayed form of the date stored as 2001-01-01 in the added row.
    QTest::newRow("date whole") << "DATINI" << "01/01/2001" << false;
    QTest::newRow("date prefix") << "DATINI" << "1" << true;
    // Ignoring case, the prefix 'á' also finds the 'Ávila' of the added row.
    QTest::newRow("text prefix other case") << "DESCUL" << "á" << true;
    // The test requires a row to be found here as well, with both engines agreeing on which one.
    QTest::newRow("empty matches no value") << "DATCOL" << "" << false;
}

// Finds a row of TRL140 by the text a column displays, through the file store and through the
// server store, and compares the row number and two of its texts.
void TstServerStore::findRowByDisplayedText()
{
    QFETCH(QString, column);
    QFETCH(QString, text);
    QFETCH(bool, prefix);
    WorkFolder w;
    {
        auto file = Database::open();
        auto server = Database::createOnServer(testsupport::serverConnection());
        fillBoth(*file, *server, "TRL140", 300, 11);
        for (Database *db : {file.get(), server.get()}) {
            Transaction t(*db);
            // One more row with known values, so the exact-match cases have something to find.
            RowWriter(*db, *schema::table("TRL140"))
                .write({Value::text("x"), Value::text("2001-01-01"), Value::text("y"), Value::text("Ávila"), Value::null(),
                        Value::real(1), Value::real(0.1 + 0.2)});
            t.commit();
        }
    }
    auto onFile = Store::openForQueries();
    auto onServer = Store::openForQueries(Location{QString(), testsupport::serverConnection(), QString(), QString()});
    const auto find = [&](Store &s) {
        TableCursor &c = s.table(QStringLiteral("TRL140"));
        // findRow takes conditions made of a column index, a text and a match kind, and returns a
        // row number, which is negative when nothing matches.
        const int at = c.findRow({{c.columnIndex(column), text,
                                   prefix ? TableCursor::Match::PrefixIgnoringCase : TableCursor::Match::Exact}});
        c.moveTo(at);
        // Gives, for example, '57 xÁvila': the index followed by the texts of columns 0 and 3, or
        // the index alone after a miss.
        return QStringLiteral("%1 %2").arg(at).arg(at >= 0 ? c.text(0) + c.text(3) : QString());
    };
    const QString expected = find(*onFile);
    // A miss on the file side would make the comparison prove nothing.
    QVERIFY(!expected.startsWith(QLatin1String("-1")));
    QCOMPARE(find(*onServer), expected);
}

// Checks on the server that keys grow with insertion, that the change count covers an UPDATE, how
// keys and column names read back, and that both forms of date are kept.
void TstServerStore::keysAndChanges()
{
    auto db = Database::createOnServer(testsupport::serverConnection());
    const Table &lists = *schema::table("TRL100");
    std::vector<qint64> keys;
    {
        Transaction t(*db);
        RowWriter writer(*db, lists);
        for (const char *season : {"2023/2024", "2024/2025", "2025/2026"})
            keys.push_back(writer.write({Value::text(season)}));
        t.commit();
    }
    QVERIFY(keys[0] < keys[1] && keys[1] < keys[2]);
    QCOMPARE(db->keysInOrder(QStringLiteral("TRL100")), keys);
    {
        // Appends 'x' to every row whose key is at least the second key. With three rows that is
        // two rows, which is what changedRows must report.
        Statement st(*db, QStringLiteral("UPDATE TRL100 SET CODSFR = CODSFR || ? WHERE rowid >= ?"));
        st.bind(1, Value::text("x"));
        st.bindKey(2, keys[1]);
        st.step();
    }
    QCOMPARE(db->changedRows(), qint64(2));
    // The first row lies below the bound, so its text stays unchanged.
    Statement read(*db, QStringLiteral("SELECT rowid, CODSFR FROM TRL100 WHERE rowid = ?"));
    read.bindKey(1, keys[0]);
    QVERIFY(read.step());
    QCOMPARE(read.key(0), keys[0]);
    QCOMPARE(read.value(1).s, QStringLiteral("2023/2024"));
    // The name reads back as the query spelled it, in upper case, although the raw server SQL in
    // this file writes its columns in lower case.
    QCOMPARE(read.columnName(1), QStringLiteral("CODSFR"));

    // Dates read back as they were stored: the day alone, or with its time of day.
    {
        Transaction t(*db);
        RowWriter writer(*db, *schema::table("TRL085"));
        writer.write({Value::text("T1"), Value::text("2023-06-26"), Value::null(), Value::null()});
        writer.write({Value::text("T2"), Value::text("2023-06-26 07:08:09"), Value::null(), Value::null()});
        t.commit();
    }
    Statement dates(*db, QStringLiteral("SELECT DATHIS FROM TRL085 ORDER BY rowid"));
    QVERIFY(dates.step());
    QCOMPARE(dates.value(0).s, QStringLiteral("2023-06-26"));
    QVERIFY(dates.step());
    QCOMPARE(dates.value(0).s, QStringLiteral("2023-06-26 07:08:09"));
}

// Many pesticide rows written by the server itself, with a gap every seventh key.
void fillPesticides(int rows)
{
    QString why;
    // Rows 1 to rows come from generate_series, with dates cycling over 90 days and plots over 97.
    // The DELETE removes every key whose remainder by 7 is 3, such as 3, 10 and 17, which leaves
    // gaps. On failure the server's reason is shown.
    QVERIFY2(testsupport::serverExec(
                 QStringLiteral("INSERT INTO trl170 (codsfr, datapl, codtal, descul, desdef, cusfer) "
                                "SELECT '2023/2024', timestamp '2023-10-01' + (i % 90) * interval '1 day', "
                                "'T' || (i % 97), 'Soja', 'Defensivo ' || i, i * 0.5 FROM generate_series(1, %1) i; "
                                "DELETE FROM trl170 WHERE terral_id % 7 = 3")
                     .arg(rows),
                 &why),
             qPrintable(why));
}

// Checks on a large table with gaps that keys and rows read in pieces arrive complete and in
// order, and that no server cursor is left open after a full read, a partial read or a read that
// outlived a rolled-back transaction.
void TstServerStore::rowsReadInPieces()
{
    auto db = Database::createOnServer(testsupport::serverConnection());
    fillPesticides(30000);
    const QStringList stored = testsupport::serverRows(QStringLiteral("SELECT terral_id FROM trl170 ORDER BY 1"));
    // Deleting about one key in seven from 30000 leaves roughly 25700 rows.
    QVERIFY(stored.size() > 25000);

    // The keys of a table with gaps come in pieces, all of them, in order.
    const std::vector<qint64> keys = db->keysInOrder(QStringLiteral("TRL170"));
    QCOMPARE(int(keys.size()), int(stored.size()));
    // Every 997th key, and then the last one, is compared with the server's own listing.
    for (size_t i = 0; i < keys.size(); i += 997)
        QCOMPARE(QString::number(keys[i]), stored[int(i)]);
    QCOMPARE(QString::number(keys.back()), stored.back());

    // Counts the named cursors open in this session, or gives -1 if the count cannot be read.
    const auto openCursors = [&] {
        Statement count(*db, QStringLiteral("SELECT count(*) FROM pg_cursors WHERE name <> ''"));
        return count.step() ? count.value(0).i : -1;
    };
    // Read once, in pieces, while other statements run on the same connection between its rows.
    {
        Statement rows(*db, QStringLiteral("SELECT rowid, DESDEF FROM TRL170 ORDER BY rowid"));
        // From here the statement fetches its rows in batches. Every 5000 rows another statement
        // runs on the same connection and must not disturb the read.
        rows.readInPieces();
        int n = 0;
        while (rows.step()) {
            QCOMPARE(QString::number(rows.key(0)), stored[n]);
            if (n % 5000 == 0) {
                Statement one(*db, QStringLiteral("SELECT DESDEF FROM TRL170 WHERE rowid = ?"));
                one.bindKey(1, rows.key(0));
                QVERIFY(one.step());
                QCOMPARE(one.value(0).s, rows.value(1).s);
            }
            ++n;
        }
        QCOMPARE(n, int(stored.size()));
    }
    // A read taken to its end leaves no cursor open.
    QCOMPARE(openCursors(), qint64(0));

    // Left half read: nothing stays open on the server once the statement is done with.
    {
        // Only 1000 rows are read before the statement goes out of scope.
        Statement rows(*db, QStringLiteral("SELECT rowid, * FROM TRL170"));
        rows.readInPieces();
        for (int i = 0; i < 1000; ++i)
            QVERIFY(rows.step());
    }
    QCOMPARE(openCursors(), qint64(0));

    // A read begun in a transaction that was rolled back, let go inside the next one: that one
    // still commits.
    auto rows = std::make_unique<Statement>(*db, QStringLiteral("SELECT rowid, * FROM TRL170"));
    {
        // first is never committed, so it ends in a rollback while rows still holds its read.
        Transaction first(*db);
        rows->readInPieces();
        QVERIFY(rows->step());
    }
    {
        Transaction second(*db);
        // Letting go of the statement here must not spoil the second transaction, whose row the
        // final check expects to find on the server.
        rows.reset();
        RowWriter(*db, *schema::table("TRL090")).write({Value::text(QStringLiteral("Sorgo"))});
        second.commit();
    }
    // Read outside the program, so this proves a real commit took place.
    QCOMPARE(testsupport::serverRows(QStringLiteral("SELECT descul FROM trl090")), QStringList{"Sorgo"});
}

// A second equal value in a single-column list must throw Duplicate, naming the field and a
// message that mentions the list.
void TstServerStore::duplicateInAList()
{
    auto db = Database::createOnServer(testsupport::serverConnection());
    Transaction t(*db);
    RowWriter writer(*db, *schema::table("TRL090"));
    writer.write({Value::text("Soja")});
    try {
        writer.write({Value::text("Soja")});
        QFAIL("a duplicate was accepted");
    } catch (const terral::Error &e) {
        QCOMPARE(e.code(), terral::Error::Code::Duplicate);
        QCOMPARE(e.field(), QStringLiteral("DESCUL"));
        QVERIFY2(e.message().contains(QStringLiteral("culturas")), qPrintable(e.message()));
    }
}

// After a duplicate fails inside a transaction, the commit must throw as well, and nothing from
// the transaction may be stored.
void TstServerStore::failedTransactionIsNotCommitted()
{
    auto db = Database::createOnServer(testsupport::serverConnection());
    {
        Transaction t(*db);
        RowWriter writer(*db, *schema::table("TRL090"));
        writer.write({Value::text("Milho")});
        QVERIFY_THROWS_EXCEPTION(terral::Error, writer.write({Value::text("Milho")}));
        // The server ended the transaction at the failure: a commit must not say it wrote.
        QVERIFY_THROWS_EXCEPTION(terral::Error, t.commit());
    }
    // The first row, written before the failure, is gone too.
    QVERIFY(db->keysInOrder(QStringLiteral("TRL090")).empty());
}

// dataVersion moves for a connection only when another connection commits. A connection's own
// commit leaves its value unchanged.
void TstServerStore::changeMarkMovesForOthersOnly()
{
    auto one = Database::createOnServer(testsupport::serverConnection());
    auto other = Database::connect(testsupport::serverConnection());
    const qint64 start = one->dataVersion();
    {
        Transaction t(*one);
        RowWriter(*one, *schema::table("TRL090")).write({Value::text("Trigo")});
        t.commit();
    }
    QCOMPARE(one->dataVersion(), start);
    const qint64 seen = other->dataVersion();
    {
        Transaction t(*other);
        RowWriter(*other, *schema::table("TRL090")).write({Value::text("Sorgo")});
        t.commit();
    }
    QVERIFY(one->dataVersion() != start);
    QCOMPARE(other->dataVersion(), seen);
}

// Each row gives SQL to run on the server first, a connection string and texts that must all
// appear in the refusal. The 'host=' row is turned into an unterminated quote by the test.
void TstServerStore::refusals_data()
{
    QTest::addColumn<QString>("setup");      // SQL run on the server first
    QTest::addColumn<QString>("connection"); // "%1" is the test server's
    QTest::addColumn<QStringList>("said");
    QTest::newRow("password in the string") << "" << "%1 password=segredo" << QStringList{"~/.pgpass"};
    QTest::newRow("server down") << "" << "host=/nonexistent/terral dbname=fazenda" << QStringList{"localhost", "\"fazenda\"", "ligado"};
    QTest::newRow("no such database") << "" << "%1 dbname=nao_existe" << QStringList{"\"nao_existe\"", "não existe", "createdb"};
    QTest::newRow("empty database") << "" << "%1" << QStringList{"EMP001", "não foi aberto", "verificar --banco"};
    // Objects the program's check does not accept, such as a trigger, a rule or a view, must each
    // be refused by name, and so must a changed column type and a missing key column.
    QTest::newRow("a trigger") << "CREATE FUNCTION f() RETURNS trigger LANGUAGE plpgsql AS 'BEGIN RETURN NEW; END';"
                                  "CREATE TRIGGER espiao BEFORE INSERT ON trl090 FOR EACH ROW EXECUTE FUNCTION f()"
                               << "%1" << QStringList{"espiao", "gatilho"};
    QTest::newRow("a rule") << "CREATE RULE regra AS ON INSERT TO trl090 DO ALSO NOTIFY x" << "%1" << QStringList{"regra"};
    QTest::newRow("a view") << "CREATE VIEW visao AS SELECT 1" << "%1" << QStringList{"visao"};
    QTest::newRow("a date column as text") << "ALTER TABLE trl140 ALTER COLUMN datini TYPE varchar(30)" << "%1"
                                           << QStringList{"DATINI", "TRL140"};
    QTest::newRow("no row key") << "ALTER TABLE trl084 DROP COLUMN terral_id" << "%1" << QStringList{"TRL084", "terral_id"};
    QTest::newRow("bad string") << "" << "host=" << QStringList{"não foi entendida"};
}

// Prepares the server for the row, connects, and requires the connection to throw with every
// listed text in its message.
void TstServerStore::refusals()
{
    QFETCH(QString, setup);
    QFETCH(QString, connection);
    QFETCH(QStringList, said);
    const QString ours = testsupport::serverConnection();
    // The program's tables are created in every case except 'empty database', whose point is their
    // absence.
    if (connection != QLatin1String("%1"))
        Database::createOnServer(ours); // the program's tables, for the cases that are about the connection
    else if (!setup.isEmpty())
        Database::createOnServer(ours);
    QString why;
    QVERIFY2(setup.isEmpty() || testsupport::serverExec(setup, &why), qPrintable(why));
    // %1 becomes the test server's connection, and 'host=' becomes a quote that is never closed,
    // so the string cannot be parsed.
    const QString target = connection.contains(QLatin1String("%1")) ? connection.arg(ours)
                           : connection == QLatin1String("host=") ? QStringLiteral("host='unterminated") : connection;
    try {
        Database::connect(target);
        QFAIL("the connection was accepted");
    } catch (const terral::Error &e) {
        for (const QString &s : said)
            QVERIFY2(e.message().contains(s), qPrintable(e.message()));
    }
}

// Creating on a server that already holds another table must throw and leave that table alone. Its
// row is still there (1/count(*) would fail on an empty table), and trl090 was never made.
void TstServerStore::createRefusesADatabaseWithTables()
{
    QVERIFY(testsupport::serverExec(QStringLiteral("CREATE TABLE outra (x int); INSERT INTO outra VALUES (1)")));
    QVERIFY_THROWS_EXCEPTION(terral::Error, Database::createOnServer(testsupport::serverConnection()));
    QString why;
    QVERIFY2(testsupport::serverExec(QStringLiteral("SELECT 1/count(*) FROM outra"), &why), qPrintable(why));
    QVERIFY(!testsupport::serverExec(QStringLiteral("SELECT 1 FROM trl090")));
}

void TstServerStore::searchOrdersUseTheirIndexes()
{
    QVERIFY(testsupport::emptyServer());
    Database::createOnServer(testsupport::serverConnection());
    // Reads how many scans the server has recorded for an index, looked up by its lower-case name.
    // An unknown index gives an empty list, which reads as 0.
    const auto used = [](const QString &index) {
        return testsupport::serverRows(
                   QStringLiteral("SELECT idx_scan FROM pg_stat_user_indexes WHERE indexrelname = '%1'").arg(index.toLower()))
            .value(0)
            .toLongLong();
    };
    // 20000 rows, followed by ANALYZE so the planner has statistics on which to base its choice of
    // an index.
    QVERIFY(testsupport::serverExec(QStringLiteral(
        "INSERT INTO trl170 (codsfr, datapl, codtal) SELECT 'S' || (i % 7), DATE '2024-01-01' + (i % 40), 'T' || i "
        "FROM generate_series(1, 20000) i"
        "; ANALYZE trl170")));
    // No scan has been recorded before the queries run.
    for (const QString &index : {QStringLiteral("TRL170_ORDEM1"), QStringLiteral("TRL170_ORDEM2")})
        QCOMPARE(used(index), 0);
    {
        auto db = Database::connect(testsupport::serverConnection());
        // One query per order, each opened on demand, and both must return all 20000 rows.
        for (const char *order : {"1", "1,2"}) {
            Query q(*db);
            q.setSql({QStringLiteral("select * from TRL170 order by %1").arg(QLatin1String(order))});
            q.open(Query::Reading::OnDemand);
            QCOMPARE(q.rowCount(), 20000);
        }
    } // the server counts an index's use when the session ends at the latest
    // Used only when its terms are the order's very terms, the key last; else every row is sorted.
    for (const QString &index : {QStringLiteral("TRL170_ORDEM1"), QStringLiteral("TRL170_ORDEM2")})
        QTRY_VERIFY2_WITH_TIMEOUT(used(index) > 0, qPrintable(index), 15000);

    // A database made before the indexes gets them when asked, and nothing else changes.
    QStringList drops;
    // Drops every order index to rebuild a database made before they existed.
    for (const schema::OrderIndex &index : schema::orderIndexes())
        drops << QStringLiteral("DROP INDEX %1").arg(index.name);
    QVERIFY(testsupport::serverExec(drops.join(QLatin1String("; "))));
    // Everything but the indexes themselves: tables, columns, grants, triggers, settings, rows.
    const auto besideOrderIndexes = [] {
        QStringList lines = testsupport::serverFingerprint().split(QLatin1Char('\n'));
        // Only the lines about '_ordem' indexes are left out, because those are the only lines
        // expected to change.
        lines.removeIf([](const QString &l) { return l.contains(QLatin1String("_ordem")); });
        return lines;
    };
    const QStringList before = besideOrderIndexes();
    auto db = Database::connect(testsupport::serverConnection());
    // The first call adds every missing order index and returns how many it added, and a repeat
    // call finds none missing.
    QCOMPARE(db->addOrderIndexes(), int(schema::orderIndexes().size()));
    QCOMPARE(db->addOrderIndexes(), 0);
    // In '%\_ordem_' the backslash makes the underscore literal, so the pattern matches names
    // ending in '_ordem' plus one more character.
    QCOMPARE(testsupport::serverRows(QStringLiteral("SELECT count(*) FROM pg_indexes WHERE indexname LIKE '%\\_ordem_'")).value(0),
             QString::number(schema::orderIndexes().size()));
    QCOMPARE(besideOrderIndexes(), before);
}

// A file's rows, sent to the server as one stream per table, come back as they were: the stream's
// own escapes (tab, line breaks, backslash, its end mark) never reach a value.
void TstServerStore::copiedRowsKeepEveryValue()
{
    // Copies a file whose texts carry the stream's control characters, plus 3000 random pesticide
    // rows, to a new server database. The counts, the digests and the raw stored texts must all
    // match the file.
    QVERIFY(testsupport::emptyServer());
    WorkFolder w;
    auto file = Database::open(w.file(QStringLiteral("TERRAL.mdb")));
    // '\.' alone is the end mark, '\N' and '\\N' look like the null mark, and '' must stay an
    // empty text instead of turning into NULL.
    const QStringList hostile{"a\tb", "linha 1\nlinha 2", "cr\r\nlf", "\\", "\\.", "\\N", "\\\\N", "", "\\t literal",
                              "aspas \" e '", "Açaí 😀", "fim\\"};
    {
        Transaction t(*file);
        RowWriter occurrences(*file, *schema::table(QStringLiteral("TRL085")));
        for (int i = 0; i < hostile.size(); ++i)
            occurrences.write({Value::text(hostile[i].left(20)), Value::text(QStringLiteral("2024-02-%1").arg(i + 1, 2, 10, QLatin1Char('0'))),
                               i % 2 ? Value::null() : Value::text(hostile[i].left(30)), Value::text(hostile[i] + hostile[i])});
        t.commit();
    }
    {
        // Random texts, numbers, dates (some with a time) and NULLs in every column.
        QRandomGenerator r(7);
        const Table &pesticides = *schema::table(QStringLiteral("TRL170"));
        Transaction t(*file);
        RowWriter rows(*file, pesticides);
        for (int i = 0; i < 3000; ++i) {
            std::vector<Value> values;
            for (const Column &c : pesticides.columns)
                values.push_back(randomValue(r, c));
            rows.write(values);
        }
        t.commit();
    }
    tablecopy::Counts counts;
    // copyRows is passed to createOnServer as a callback that receives the new database, and
    // counts keeps what it returns.
    auto server = Database::createOnServer(testsupport::serverConnection(), QString(), [&](Database &d) {
        counts = tablecopy::copyRows(*file, d);
    });
    // Row counts and digests for every table must equal the file's.
    QCOMPARE(tablecopy::countRows(*server), tablecopy::countRows(*file));
    QCOMPARE(tablecopy::digest(*server), tablecopy::digest(*file));
    // Read back outside the program, as stored.
    QStringList stored = testsupport::serverRows(QStringLiteral("SELECT deshis FROM trl085 ORDER BY terral_id"));
    QCOMPARE(stored.size(), hostile.size());
    for (int i = 0; i < hostile.size(); ++i)
        QCOMPARE(stored[i], hostile[i] + hostile[i]);
    // The odd-indexed rows were written with NULL, which is 12 / 2 = 6 rows.
    QCOMPARE(testsupport::serverRows(QStringLiteral("SELECT count(*) FROM trl085 WHERE ocotal IS NULL")).value(0),
             QString::number(hostile.size() / 2));
}

// A row the server refuses in the middle of a stream: the copy fails with the server's reason and
// nothing of it is stored; the connection goes on serving.
void TstServerStore::copyRefusedLeavesNothing()
{
    // A row that is too wide follows 5000 good ones and is followed by one more. The copy must
    // throw, store none of them, and the connection must still answer queries.
    QVERIFY(testsupport::emptyServer());
    WorkFolder w;
    auto file = Database::open(w.file(QStringLiteral("TERRAL.mdb")));
    {
        Transaction t(*file);
        RowWriter crops(*file, *schema::table(QStringLiteral("TRL090")));
        for (int i = 0; i < 5000; ++i)
            crops.write({Value::text(QStringLiteral("Cultura %1").arg(i))});
        // Wider than the list's column: the file takes it, the server refuses it.
        crops.write({Value::text(QString(500, QLatin1Char('x')))});
        crops.write({Value::text(QStringLiteral("a última"))});
        t.commit();
    }
    auto server = Database::createOnServer(testsupport::serverConnection());
    {
        Transaction t(*server);
        // t is never committed, so after the throw it ends in a rollback.
        QVERIFY_THROWS_EXCEPTION(terral::Error, tablecopy::copyRows(*file, *server));
    }
    QCOMPARE(testsupport::serverRows(QStringLiteral("SELECT count(*) FROM trl090")).value(0), QStringLiteral("0"));
    // The same connection still runs a query afterwards.
    Query q(*server);
    q.setSql({"select * from TRL090 order by 1"});
    q.open();
    QCOMPARE(q.rowCount(), 0);
}

// Starts a separate cluster, connects and opens a query, then stops the cluster. A write must then
// fail as ServerAway, and a new connection must be refused.
void TstServerStore::serverStoppedUnderTheProgram()
{
    // A cluster of this test's own, really stopped while the program is connected.
    QTemporaryDir dir(QStringLiteral("/tmp/terral-pg-stop.XXXXXX"));
    QVERIFY(dir.isValid());
    QProcess up;
    // The script named by TERRAL_PG_CLUSTER, called with 'up', starts a cluster in dir and prints
    // its connection string, which is read just below.
    up.start(QStringLiteral("bash"), {QStringLiteral(TERRAL_PG_CLUSTER), QStringLiteral("up"), dir.path()});
    QVERIFY(up.waitForFinished(120000));
    QCOMPARE(up.exitCode(), 0);
    const QString connection = QString::fromUtf8(up.readAllStandardOutput()).trimmed();
    // Stops the cluster. It is called after the checks, and before a caught exception is thrown
    // on.
    const auto down = [&] {
        QProcess::execute(QStringLiteral("bash"), {QStringLiteral(TERRAL_PG_CLUSTER), QStringLiteral("down"), dir.path()});
    };
    try {
        auto db = Database::createOnServer(connection);
        Query q(*db);
        q.setSql({"select * from TRL090 order by 1"});
        q.open();
        // Stopped while the program holds a live connection with an open query.
        down();
        try {
            Transaction t(*db);
            RowWriter(*db, *schema::table("TRL090")).write({Value::text("Soja")});
            t.commit();
            QFAIL("a post to a stopped server was accepted");
        } catch (const terral::Error &e) {
            // The failure must be reported as ServerAway, with the host and the database named in
            // the message.
            QCOMPARE(e.code(), terral::Error::Code::ServerAway);
            QVERIFY2(e.message().contains(QLatin1String("localhost")) && e.message().contains(QLatin1String("\"terral\"")),
                     qPrintable(e.message()));
        }
        try {
            // A new connection attempt fails with a message of its own.
            Database::connect(connection);
            QFAIL("a stopped server was reached");
        } catch (const terral::Error &e) {
            QVERIFY2(e.message().contains(QStringLiteral("não respondeu")), qPrintable(e.message()));
        }
    } catch (...) {
        down();
        throw;
    }
    down();
}

namespace {

// A server on another computer that offers no TLS: it answers "no" to every request for
// encryption and notes whether a client sent it anything in the clear.
class ServerWithoutTls
{
public:
    // Binds to port 0 on loopback so the system picks a free port, reads that port back, and
    // starts serve() on its own thread.
    ServerWithoutTls()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_listener, 1);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    // The listener is shut down and the thread joined before the descriptor is closed.
    ~ServerWithoutTls()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        ::close(m_listener);
    }
    int port() const { return m_port; }
    bool sentInClear() const { return m_clear; }

private:
    // Waits up to 20 seconds for one client, then reads 8-byte message heads. Encryption requests
    // are answered and the loop goes on; any other message ends it.
    void serve()
    {
        pollfd waiting{m_listener, POLLIN, 0};
        if (::poll(&waiting, 1, 20000) <= 0)
            return;
        const int client = ::accept(m_listener, nullptr, nullptr);
        if (client < 0)
            return;
        for (;;) {
            unsigned char head[8];
            if (::recv(client, head, sizeof head, MSG_WAITALL) != 8)
                break;
            // Bytes 4 to 7 hold the request code in network byte order.
            const quint32 code = quint32(head[4]) << 24 | quint32(head[5]) << 16 | quint32(head[6]) << 8 | head[7];
            if (code == 80877103 || code == 80877104) { // SSLRequest, GSSENCRequest
                ::send(client, "N", 1, MSG_NOSIGNAL);
                continue;
            }
            m_clear = true; // a startup message: the user's name, and next a password
            break;
        }
        ::close(client);
    }

    int m_listener = -1;
    int m_port = 0;
    // Atomic because serve() writes it on its own thread while sentInClear() reads it on the
    // test's thread.
    std::atomic<bool> m_clear{false};
    std::thread m_thread;
};

} // namespace

// Without sslmode, or with prefer, allow or require, a connection to another computer that offers
// no encryption must be refused with a hint to use sslmode=disable. Only an explicit disable goes
// ahead.
void TstServerStore::noTlsToAnotherComputer_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<bool>("refusedForTls");
    QTest::newRow("nothing said") << "" << true;
    QTest::newRow("prefer") << "sslmode=prefer" << true;
    QTest::newRow("allow") << "sslmode=allow" << true;
    QTest::newRow("require") << "sslmode=require" << true;
    QTest::newRow("disable said explicitly") << "sslmode=disable" << false;
}

void TstServerStore::noTlsToAnotherComputer()
{
    QFETCH(QString, options);
    QFETCH(bool, refusedForTls);
    ServerWithoutTls server;
    // host names another computer while hostaddr sends the traffic to the local listener.
    const QString connection = QStringLiteral("host=cooperativa.example hostaddr=127.0.0.1 port=%1 dbname=terral "
                                              "user=joao connect_timeout=10 %2")
                                   .arg(server.port())
                                   .arg(options);
    try {
        Database::connect(connection);
        QFAIL("the connection was accepted");
    } catch (const terral::Error &e) {
        // The hint appears exactly when the refusal is about the missing encryption.
        QCOMPARE(e.message().contains(QLatin1String("sslmode=disable")), refusedForTls);
        QVERIFY2(e.message().contains(QLatin1String("cooperativa.example")), qPrintable(e.message()));
    }
    // Refused before a word in the clear; said plainly, it is sent.
    QCOMPARE(server.sentInClear(), !refusedForTls);
}

// With no argument and no ini file, the choice is TERRAL.mdb in the folder. The conexao line of an
// ini's [banco] section selects a server, skipping comments and other sections, and an explicit
// argument is used as it is, even while the ini file exists.
void TstServerStore::choosingTheDatabase()
{
    WorkFolder w;
    QCOMPARE(Database::choose(QString(), w.path()).file, w.file("TERRAL.mdb"));
    QFile ini(w.file("TERRAL.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[outra]\nconexao=errada\n[banco]\n; comentário\nconexao = host=/tmp dbname=fazenda,2 user=joão\n");
    ini.close();
    const Location configured = Database::choose(QString(), w.path());
    QVERIFY(configured.isServer());
    // The value starts after the first '=' with the spaces around it dropped, so the later '='
    // signs, the comma and the accent are kept.
    QCOMPARE(configured.connection, QStringLiteral("host=/tmp dbname=fazenda,2 user=joão"));
    QCOMPARE(Database::choose(QStringLiteral("postgresql:///x"), w.path()).connection, QStringLiteral("postgresql:///x"));
    auto server = Database::createOnServer(testsupport::serverConnection());
    QVERIFY(server->isServer());
    // For the test server, displayName ends with '/terral'.
    QVERIFY2(server->displayName().endsWith(QLatin1String("/terral")), qPrintable(server->displayName()));
}

// Runs the tests without creating a GUI application.
QTEST_GUILESS_MAIN(TstServerStore)
#include "tst_serverstore.moc"
