/*
 * Tests the store end to end over a fixture database that WorkFolder provides and that tests may
 * alter by SQL before Store::open. It covers why opening fails and with which message, the
 * connection's settings, key listing and inserts, and translation of the search dialect into
 * SQLite. It also covers how LIKE searches and ORDER BY positions treat dates, numbers and text,
 * and paged reads against whole reads. Further tests run two threads at once, turn stored values
 * into texts and check that cursors open only on demand. init and cleanup wrap each test in a
 * pt-BR LocaleGuard, which the expected dd/MM/yyyy dates and decimal commas rely on.
 */
#include "store/dialect.h"
#include "fixture.h"
#include "store/store.h"
#include "store/rowwriter.h"
#include "core/error.h"
#include <QDate>
#include <QFile>
#include <QTest>
#include <limits>
#include <thread>

using namespace store;
using terral::Error;
using testsupport::LocaleGuard;
using testsupport::WorkFolder;

class TstStore : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_locale = std::make_unique<LocaleGuard>(testsupport::ptBR()); }
    void cleanup() { m_locale.reset(); }
    void translationOnTwoThreadsAtOnce();
    void workerAndWindowConnectionsAtOnce();

    void openingFails_data();
    void openingFails();
    void fileIsNeverCreated();
    void safetySettings();
    void keysInOrder_data();
    void keysInOrder();
    void insertGivesTheNewRowsKey();
    void translation_data();
    void translation();
    void searchByLike_data();
    void searchByLike();
    void orderByPositions();
    void pagedReadAgreesWithWholeRead_data();
    void pagedReadAgreesWithWholeRead();
    void orderByDateIsChronological_data();
    void orderByDateIsChronological();
    void reportStatements();
    void parametersBindByPosition();
    void valueTextOfStoredValues();
    void queriesOnlyOpenCursorsWhenAsked();

private:
    // Moves q from its first row to the end, collecting the text of one column, so afterwards q
    // sits past its last row; callers open q before calling.
    static QStringList values(Query &q, int col)
    {
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out << q.text(col);
        return out;
    }
    std::unique_ptr<LocaleGuard> m_locale;
};

void TstStore::openingFails_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::addColumn<QString>("sql");         // run on a real database before opening
    QTest::addColumn<QString>("expected");   // part of the message
    QTest::newRow("missing file") << QByteArray() << QString() << "Não foi possível encontrar o arquivo";
    QTest::newRow("not a database") << QByteArray("hello, this is text and not a database at all....") << QString()
                                    << "não é um banco de dados SQLite 3";
    // A 64-byte file, zero except for the 19-byte header written over its start.
    QByteArray jet(64, '\0');
    jet.replace(0, 19, QByteArray("\x00\x01\x00\x00Standard Jet DB", 19));
    QTest::newRow("jet file") << jet << QString() << "Microsoft Access (Jet). Converta-o";
    // From here the file is a valid database with one table dropped or rebuilt, and the message
    // must name that table and what is wrong with it.
    QTest::newRow("missing table") << QByteArray("db") << "DROP TABLE TRL095" << "A tabela TRL095 não existe";
    QTest::newRow("missing column") << QByteArray("db")
                                    << "DROP TABLE TRL100; CREATE TABLE TRL100 (OUTRA VARCHAR(20))"
                                    << "Tabela TRL100: na posição 1 deveria estar a coluna CODSFR";
    QTest::newRow("short table") << QByteArray("db")
                                 << "DROP TABLE TRL080; CREATE TABLE TRL080 (CODTAL VARCHAR(20), LOCTAL VARCHAR(100))"
                                 << "Tabela TRL080: falta a coluna LATTAL";
}

void TstStore::openingFails()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    WorkFolder w;
    const QString file = w.file(QStringLiteral("TERRAL.mdb"));
    // The fixture's database stays for the rows that run SQL on it. Otherwise it is removed and,
    // unless content is empty, replaced by the raw bytes.
    if (content != "db") {
        QFile::remove(file);
        if (!content.isEmpty()) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
    } else {
        w.exec(sql);
    }
    try {
        Store::open();
        QFAIL("the store opened");
    } catch (const Error &e) {
        QVERIFY2(e.message().contains(expected), qPrintable(e.message()));
        // Whatever the cause, the message also names the file.
        QVERIFY2(e.message().contains(QLatin1String("TERRAL.mdb")), qPrintable(e.message()));
    }
}

void TstStore::fileIsNeverCreated()
{
    WorkFolder w;
    QFile::remove(w.file(QStringLiteral("TERRAL.mdb")));
    QVERIFY_THROWS_EXCEPTION(Error, Store::open());
    // A failed open must leave no database file behind.
    QVERIFY(!QFile::exists(w.file(QStringLiteral("TERRAL.mdb"))));
}

void TstStore::safetySettings()
{
    WorkFolder w;
    auto s = Store::open();
    Statement mode(s->database(), QStringLiteral("PRAGMA journal_mode"));
    QVERIFY(mode.step());
    // A rollback journal: an acknowledged post is in the file itself.
    QCOMPARE(mode.value(0).s, QStringLiteral("delete"));
    Statement sync(s->database(), QStringLiteral("PRAGMA synchronous"));
    QVERIFY(sync.step());
    QCOMPARE(sync.value(0).i, 2); // FULL
    // Defensive mode: the schema cannot be written through writable_schema.
    s->database().exec(QStringLiteral("PRAGMA writable_schema=ON"));
    QVERIFY_THROWS_EXCEPTION(Error, s->database().exec(QStringLiteral("UPDATE sqlite_master SET sql='x' WHERE name='TRL080'")));
}

void TstStore::keysInOrder_data()
{
    QTest::addColumn<QString>("setup");
    QTest::newRow("empty") << "DELETE FROM TRL100";
    QTest::newRow("dense") << "DELETE FROM TRL100; INSERT INTO TRL100 (rowid, CODSFR) VALUES (5, 'a'), (6, 'b'), (7, 'c')";
    QTest::newRow("gaps") << "DELETE FROM TRL100; INSERT INTO TRL100 (rowid, CODSFR) VALUES (9, 'a'), (3, 'b'), (4, 'c'), "
                             "(70, 'd'), (12, 'e')";
    // A rowid past 32 bits and a negative one cover the full 64-bit range.
    QTest::newRow("far apart") << "DELETE FROM TRL100; INSERT INTO TRL100 (rowid, CODSFR) VALUES "
                                  "(9000000000, 'a'), (-4, 'b'), (2, 'c')";
}

void TstStore::keysInOrder()
{
    QFETCH(QString, setup);
    WorkFolder w;
    w.exec(setup);
    auto s = Store::open();
    std::vector<qint64> expected;
    Statement st(s->database(), QStringLiteral("SELECT rowid FROM TRL100 ORDER BY rowid"));
    while (st.step())
        expected.push_back(st.key(0));
    // keysInOrder is compared against plain SQLite rowid order while a read transaction is open on
    // the same database.
    ReadTransaction snapshot(s->database());
    QCOMPARE(s->database().keysInOrder(QStringLiteral("TRL100")), expected);
}

void TstStore::insertGivesTheNewRowsKey()
{
    WorkFolder w;
    w.exec(QStringLiteral("DELETE FROM TRL100; INSERT INTO TRL100 (rowid, CODSFR) VALUES (40, 'antes')"));
    auto s = Store::open();
    const Table &t = *schema::table(QStringLiteral("TRL100"));
    qint64 first = 0, second = 0;
    {
        Transaction tx(s->database());
        RowWriter writer(s->database(), t);
        // write takes one value per column and returns the new row's rowid, which the lookup below
        // confirms.
        first = writer.write({Value::text(QStringLiteral("um"))});
        second = writer.write({Value::text(QStringLiteral("dois"))});
        tx.commit();
    }
    QVERIFY(first != second);
    // Each returned key, used as a rowid, must find the text written with it.
    for (const auto &[key, text] : {std::pair{first, QStringLiteral("um")}, std::pair{second, QStringLiteral("dois")}}) {
        Statement st(s->database(), QStringLiteral("SELECT CODSFR FROM TRL100 WHERE rowid = ?"));
        st.bindKey(1, key);
        QVERIFY(st.step());
        QCOMPARE(st.value(0).s, text);
    }
}

// The economics page's worker reads on a connection of its own while the window browses on its
// own, over one file: nothing either reaches may be shared unguarded.
void TstStore::workerAndWindowConnectionsAtOnce()
{
    WorkFolder w;
    // Builds 300 rows, S000 to S299. The padding of arg(i, 3, 10, '0') makes each number three
    // digits, and only the first value has no leading comma.
    QString rows = QStringLiteral("DELETE FROM TRL100; INSERT INTO TRL100 (CODSFR) VALUES ");
    for (int i = 0; i < 300; ++i)
        rows += QStringLiteral("%1('S%2')").arg(i ? QStringLiteral(", ") : QString()).arg(i, 3, 10, QLatin1Char('0'));
    w.exec(rows);
    auto window = Store::open();
    // A second store on the same file, opened for queries only, gives the worker thread a
    // connection of its own.
    auto forWorker = Store::openForQueries();
    constexpr int rounds = 100;
    QStringList workerFailures;
    std::vector<int> workerCounts;
    std::thread worker([&] {
        try {
            Query q(forWorker->database());
            for (int r = 0; r < rounds; ++r) {
                // A new text each round: each is translated afresh on this thread.
                q.setSql({QStringLiteral("select * from TRL100"), QStringLiteral("where CODSFR like :P%1").arg(r),
                          QStringLiteral("order by 1")});
                // r % 3 picks S0%, S1% or S2%, and each of these matches exactly 100 of the 300
                // codes, which is the count checked after the join.
                q.setParameter(0, QStringLiteral("P"), QStringLiteral("S%1%").arg(r % 3));
                // Odd rounds read on demand and even rounds read whole, so both reading paths run
                // beside the window.
                q.open(r % 2 ? Query::Reading::OnDemand : Query::Reading::Whole);
                workerCounts.push_back(q.rowCount());
                (void)forWorker->database().dataVersion();
            }
        } catch (const Error &e) {
            // Failures are gathered here and checked only after join, on the test's own thread.
            workerFailures << e.message();
        }
    });
    QStringList windowFailures;
    try {
        TableCursor &cursor = window->table(QStringLiteral("TRL100"));
        for (int r = 0; r < rounds; ++r) {
            Query q(window->database());
            q.setSql({QStringLiteral("select * from TRL100"), QStringLiteral("where CODSFR like :W%1").arg(r)});
            q.setParameter(0, QStringLiteral("W"), QStringLiteral("S2%"));
            q.open(Query::Reading::OnDemand);
            // S2% matches S200 to S299, so the 100th row, at index 99, must be S299.
            if (q.rowCount() != 100 || q.text(99, 0) != QStringLiteral("S299"))
                windowFailures << QStringLiteral("busca %1: %2 linhas").arg(r).arg(q.rowCount());
            // Moves through the table in steps of 37: for r = 9, 333 % 300 gives row 33, whose
            // code must read S033.
            const int row = (r * 37) % cursor.rowCount();
            cursor.moveTo(row);
            if (cursor.text(0) != QStringLiteral("S%1").arg(row, 3, 10, QLatin1Char('0')))
                windowFailures << QStringLiteral("linha %1: %2").arg(row).arg(cursor.text(0));
            cursor.refresh();
        }
    } catch (const Error &e) {
        windowFailures << e.message();
    }
    worker.join();
    QVERIFY2(windowFailures.isEmpty(), qPrintable(windowFailures.join(QLatin1Char('\n'))));
    QVERIFY2(workerFailures.isEmpty(), qPrintable(workerFailures.join(QLatin1Char('\n'))));
    // The worker must have finished every round, each with 100 rows.
    QCOMPARE(int(workerCounts.size()), rounds);
    for (int n : workerCounts)
        QCOMPARE(n, 100);
}

void TstStore::translation_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("sqlite");
    // The lines are joined into one statement, and rowid is selected as terral_rowid. LIKE on a
    // named parameter becomes terral_like with the column and a letter, T here and D for DATINI
    // below. ORDER BY positions become column names compared without case, with rowid last to
    // break ties.
    QTest::newRow("search") << QStringList{"select", " * FROM TRL080 ", " where LOCTAL Like :Param1", " order by 1,2"}
                            << "select rowid AS terral_rowid, * FROM TRL080 \n where terral_like(LOCTAL, 'T', ?)\n "
                               "order by CODTAL COLLATE NOCASE, LOCTAL COLLATE NOCASE, rowid";
    // Named parameters become ?, double quotes become single quotes, and <> 'Planejado' also rules
    // out the empty text.
    QTest::newRow("result variant detail")
        << QStringList{"SELECT * FROM TRL150 ", " WHERE CODSFR = :VCODSFR AND CODTAL = :VCODTAL AND DESCUL = :VDESCUL",
                       " and SITPLA <> \"Planejado\" "}
        << "SELECT rowid AS terral_rowid, * FROM TRL150 \n WHERE CODSFR = ? AND CODTAL = ? AND DESCUL = ?\n and "
           "(SITPLA <> 'Planejado' AND SITPLA <> '') ";
    // DATINI > 01/01/1900 becomes a test for a present, non-empty date. Ordering by a date goes by
    // julianday and, for texts that are not dates, by the text.
    QTest::newRow("start date condition")
        << QStringList{"SELECT * FROM TRL140 ", " where DATINI > 01/01/1900", " and DATINI Like :PCODSFR", " order by 1,2,3,4"}
        << "SELECT rowid AS terral_rowid, * FROM TRL140 \n where (DATINI IS NOT NULL AND DATINI <> '')\n and "
           "terral_like(DATINI, 'D', ?)\n order by CODSFR COLLATE NOCASE, julianday(DATINI), CASE WHEN "
           "julianday(DATINI) IS NULL THEN DATINI END COLLATE NOCASE, CODTAL COLLATE NOCASE, DESCUL COLLATE NOCASE, rowid";
}

void TstStore::translation()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, sqlite);
    QCOMPARE(dialect::translate(lines).sql, sqlite);
}

// The economics figures are computed on a thread of their own while the window's thread runs the
// reports and the search: both translate statements at once.
void TstStore::translationOnTwoThreadsAtOnce()
{
    // Each i gives a different parameter name and literal, so every statement text is new to both
    // threads.
    const auto lines = [](int i) {
        return QStringList{QStringLiteral("SELECT * FROM TRL170 "), QStringLiteral(" where CODTAL Like :P%1").arg(i),
                           QStringLiteral(" and DESCUL <> 'x%1'").arg(i), QStringLiteral(" order by 1,2")};
    };
    // Texts no thread has translated yet, each met by both threads in a different order.
    constexpr int texts = 20000;
    // One result vector per thread, each written only by its own thread.
    std::vector<QString> got[2];
    const auto work = [&](int which) {
        got[which].resize(texts);
        for (int k = 0; k < texts; ++k) {
            // Thread 0 counts up from 0 and thread 1 counts down from 19999, so they meet the same
            // text at different times.
            const int i = which == 0 ? k : texts - 1 - k;
            got[which][size_t(i)] = dialect::translate(lines(i)).sql;
        }
    };
    std::thread first(work, 0), second(work, 1);
    first.join();
    second.join();
    for (int i = 0; i < texts; ++i) {
        QCOMPARE(got[0][size_t(i)], got[1][size_t(i)]);
        // Each result must carry its own literal 'x' followed by i, so neither thread received a
        // translation made for another text.
        QVERIFY2(got[0][size_t(i)].contains(QStringLiteral("terral_like(CODTAL, 'T', ?)"))
                     && got[0][size_t(i)].contains(QStringLiteral("'x%1'").arg(i)),
                 qPrintable(got[0][size_t(i)]));
    }
}

void TstStore::searchByLike_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("codes");
    // Dates stored as ISO text are matched in their dd/MM/yyyy form: /2024 finds 15/03/2024 and
    // 02/10/2024 but not B's 01/10/2023.
    QTest::newRow("date by year fragment") << "DATINI" << "/2024" << QStringList{"A", "C"};
    QTest::newRow("date by day and month") << "DATINI" << "15/03" << QStringList{"A"};
    // Numbers are matched as written with a decimal comma, so 120,5 finds B's 120.5.
    QTest::newRow("number with decimal comma") << "PERSAC" << "120,5" << QStringList{"B"};
    // 100 is a substring of 1000, so C matches as well as A.
    QTest::newRow("number integer part") << "ESTSAC" << "100" << QStringList{"A", "C"};
    QTest::newRow("accented text other case") << "DESCUL" << "FEIJÃO" << QStringList{"B"};
    // _ stands for any one character and matches both / and -.
    QTest::newRow("underscore wildcard") << "CODSFR" << "2023_2024" << QStringList{"A", "B"};
    QTest::newRow("percent wildcard") << "CODSFR" << "24%25" << QStringList{"C"};
    // The pattern becomes %%, which matches every non-null value, so C's NULL DATCOL is left out.
    QTest::newRow("empty text skips nulls") << "DATCOL" << "" << QStringList{"A", "B"};
}

void TstStore::searchByLike()
{
    QFETCH(QString, column);
    QFETCH(QString, text);
    QFETCH(QStringList, codes);
    WorkFolder w;
    w.exec(QStringLiteral(
        "INSERT INTO TRL140 VALUES ('2023/2024','2024-03-15','A','Soja','2024-07-01',100,50);"
        "INSERT INTO TRL140 VALUES ('2023-2024','2023-10-01','B','feijão','2024-01-20',80,120.5);"
        "INSERT INTO TRL140 VALUES ('2024/2025','2024-10-02','C','Milho',NULL,1000,60);"));
    auto s = Store::open();
    Query &q = s->searchQuery();
    q.setSql({"select", " * FROM TRL140 ", QStringLiteral(" where %1 Like :Param1").arg(column), " order by 1,2"});
    // The text is wrapped in % on both sides, so each row is a substring search.
    q.setParameter(0, QStringLiteral("Param1"), QLatin1Char('%') + text + QLatin1Char('%'));
    q.open();
    // Sorting the plot codes makes the check independent of the statement's own order.
    QStringList got = values(q, 2);
    got.sort();
    QCOMPARE(got, codes);
}

void TstStore::orderByPositions()
{
    WorkFolder w;
    w.exec(QStringLiteral(
        "INSERT INTO TRL200 (CODSFR, DATFIN, QTDSAC) VALUES ('b', '2024-01-10', 10);"
        "INSERT INTO TRL200 (CODSFR, DATFIN, QTDSAC) VALUES ('B', '2023-12-31', 9);"
        "INSERT INTO TRL200 (CODSFR, DATFIN, QTDSAC) VALUES ('a', NULL, 100);"
        "INSERT INTO TRL200 (CODSFR, DATFIN, QTDSAC) VALUES (NULL, '2020-01-01', 2);"
        "INSERT INTO TRL200 (CODSFR, DATFIN, QTDSAC) VALUES ('a', '2001-05-05', 20);"));
    auto s = Store::open();
    Query &q = s->searchQuery();
    q.setSql({"select * from TRL200 order by 1,2"});
    q.open();
    // NULL first; text without regard to case; dates chronologically.
    QCOMPARE(values(q, 0), (QStringList{"", "a", "a", "B", "b"}));
    // Dates show as dd/MM/yyyy. Among the a rows the NULL date comes before 2001, and B and b,
    // equal without case, are ordered by their dates.
    QCOMPARE(values(q, 1), (QStringList{"01/01/2020", "", "05/05/2001", "31/12/2023", "10/01/2024"}));
    q.setSql({"select * from TRL200 order by 6"});
    q.open();
    QCOMPARE(values(q, 5), (QStringList{"2", "9", "10", "20", "100"})); // numerically
}

void TstStore::pagedReadAgreesWithWholeRead_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("parameter"); // null: none
    QTest::addColumn<int>("fallingDate");   // a date column that must never rise from row to row, or -1
    const QString none;
    // Each row writes its ORDER BY a different way, and the paged read must give the same order as
    // the whole read for all of them.
    QTest::newRow("positions") << QStringList{"select", " * FROM TRL170 ", " order by 1,2"} << none << -1;
    QTest::newRow("named column sorts as its position")
        << QStringList{"SELECT * FROM TRL170 ", " ORDER  BY NOMAGR"} << none << -1;
    QTest::newRow("named column with COLLATE, then a position")
        << QStringList{"select * from TRL170", " order by NOMAGR COLLATE NOCASE, 2"} << none << -1;
    QTest::newRow("qualified by a table named with digits")
        << QStringList{"select * from TRL170", " order by TRL170.CODTAL COLLATE NOCASE, 11"} << none << -1;
    // Position 2, read as column index 1, is a date column sorted descending.
    QTest::newRow("descending date, then a position")
        << QStringList{"select * from TRL170", " where CODTAL Like :P", " order by 2 desc, 1"} << "%t%" << 1;
    // order by inside a quoted literal in the condition must not be taken as the statement's own
    // ORDER BY.
    QTest::newRow("literal with an order in the condition, no order")
        << QStringList{"select * from TRL170", " where DESDEF <> \"it's order by 1\""} << none << -1;
    QTest::newRow("literal with an order in the condition, and an order")
        << QStringList{"select * from TRL170", " where SITPLA <> \"x order by 3\"", " order by 3, 13"} << none << -1;
    QTest::newRow("condition in parentheses")
        << QStringList{"select * from TRL170", " where (CODTAL Like :P or NOMAGR = \"Ana\")", " order by 4, 3"} << "%3%"
        << -1;
}

// A search reads its result in windows through the rows' keys; the rows, their order and their
// texts are those of the same statement read whole.
void TstStore::pagedReadAgreesWithWholeRead()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, parameter);
    QFETCH(int, fallingDate);
    WorkFolder w;
    // Ties on every column, both letter cases, NULL and empty texts, missing dates, gaps in the rowids.
    w.exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 299) "
        "INSERT INTO TRL170 (rowid, CODSFR, DATAPL, CODTAL, DESCUL, DESDEF, CUSFER, SITPLA, NOMAGR) "
        "SELECT 3 * i + 2, CASE i % 3 WHEN 0 THEN 'safra b' WHEN 1 THEN 'Safra A' ELSE 'SAFRA B' END, "
        "CASE WHEN i % 11 = 0 THEN NULL ELSE printf('2023-%02d-%02d', 1 + i % 12, 1 + i % 5) END, "
        "printf('%s%d', CASE i % 2 WHEN 0 THEN 'T' ELSE 't' END, i % 7), CASE i % 4 WHEN 0 THEN 'soja' ELSE 'Soja' END, "
        "printf('Produto %d', i % 9), i % 5 * 1.5, CASE i % 3 WHEN 0 THEN 'Planejado' ELSE NULL END, "
        "CASE i % 4 WHEN 0 THEN 'Eng. Agr. Vinícius' WHEN 1 THEN NULL WHEN 2 THEN '' ELSE 'Ana' END FROM n"));
    // Rows use rowids 3i + 2, from 2 to 899. For i = 0 the row is 'safra b' with no date, plot T0,
    // soja and Planejado.
    auto s = Store::open();
    Query &paged = s->searchQuery();
    Query &whole = s->detailQuery();
    for (Query *q : {&paged, &whole}) {
        q->setSql(lines);
        if (!parameter.isNull())
            q->setParameter(0, QStringLiteral("P"), parameter);
    }
    paged.open(Query::Reading::OnDemand);
    whole.open(Query::Reading::Whole);
    // There are more rows than one window holds, so the paged read cannot be served from a single
    // window.
    QVERIFY(whole.rowCount() > Query::windowRows);
    // Row and column counts and the first cell must agree before the rest is compared.
    QCOMPARE(paged.rowCount(), whole.rowCount());
    QCOMPARE(paged.columnCount(), whole.columnCount());
    QCOMPARE(paged.text(0, 0), whole.text(0, 0));
    // After reading row 0 and the counts, the paged query must keep no more than one window of
    // rows.
    QVERIFY2(paged.keptRowCount() <= Query::windowRows, "read whole, not in windows");
    QStringList streamed;
    // stream hands every row's texts to the callback. Each row is joined with | so it can be
    // compared with the whole read below.
    paged.stream([&](const QStringList &texts) { streamed << texts.join(QLatin1Char('|')); });
    QCOMPARE(streamed.size(), whole.rowCount());
    paged.open(Query::Reading::OnDemand);
    qint64 previous = std::numeric_limits<qint64>::max();
    for (int row = 0; row < whole.rowCount(); ++row) {
        QStringList texts;
        for (int col = 0; col < whole.columnCount(); ++col) {
            QCOMPARE(paged.text(row, col), whole.text(row, col));
            texts << whole.text(row, col);
        }
        // Streaming gave the same rows, in the same order, as the whole read.
        QCOMPARE(streamed[row], texts.join(QLatin1Char('|')));
        if (fallingDate >= 0) {
            // Missing dates come last.
            const QDate date = QDate::fromString(whole.text(row, fallingDate), QStringLiteral("dd/MM/yyyy"));
            // An unreadable or empty date becomes the smallest value, so under a falling order it
            // may appear only after all real dates.
            const qint64 day = date.isValid() ? date.toJulianDay() : std::numeric_limits<qint64>::min();
            QVERIFY2(day <= previous, qPrintable(whole.text(row, fallingDate)));
            previous = day;
        }
    }
}

void TstStore::orderByDateIsChronological_data()
{
    QTest::addColumn<QStringList>("dates"); // DATINI of plots P1, P2, ... in stored order
    QTest::addColumn<QStringList>("plots"); // by "order by 1,2,3"
    QTest::newRow("midnight ties with the plain date; the plot decides")
        << QStringList{"2021-09-12 00:00:00", "2021-09-12"} << QStringList{"P1", "P2"};
    QTest::newRow("a time of day is later that day")
        << QStringList{"2021-09-12 08:30:00", "2021-09-12", "2021-09-11 23:59:59"} << QStringList{"P3", "P2", "P1"};
    QTest::newRow("ISO T separator") << QStringList{"2021-09-12T00:00:00", "2021-09-12", "2021-09-13"}
                                     << QStringList{"P1", "P2", "P3"};
    // An empty text and the non-date ontem sort before any real date, with the empty one first.
    QTest::newRow("empty and non-dates first") << QStringList{"2020-01-01", "", "ontem"}
                                               << QStringList{"P2", "P3", "P1"};
}

void TstStore::orderByDateIsChronological()
{
    QFETCH(QStringList, dates);
    QFETCH(QStringList, plots);
    WorkFolder w;
    // Stored in reverse plot order, so that only the date and then the plot can give the order.
    for (int i = int(dates.size()) - 1; i >= 0; --i)
        w.exec(QStringLiteral("INSERT INTO TRL140 (CODSFR, DATINI, CODTAL) VALUES ('S', '%1', 'P%2')")
                   .arg(dates[i])
                   .arg(i + 1));
    auto s = Store::open();
    Query &q = s->searchQuery();
    q.setSql({"select * from TRL140 order by 1,2,3"});
    q.open();
    // CODSFR is S for every row, so only the date and then the plot order the rows.
    QCOMPARE(values(q, 2), plots);
}

void TstStore::reportStatements()
{
    WorkFolder w;
    w.exec(QStringLiteral(
        "INSERT INTO TRL140 VALUES ('2024/2025','2024-10-02','T2','Soja',NULL,10,1);"
        "INSERT INTO TRL140 VALUES ('2024/2025',NULL,'T1','Soja',NULL,10,1);"
        "INSERT INTO TRL140 VALUES ('2023/2024','2023-10-02','T1','Milho',NULL,10,1);"
        "INSERT INTO TRL150 (CODSFR,CODTAL,DESCUL,TIPSEM,SITPLA) VALUES ('2024/2025','T2','Soja','a','Planejado');"
        "INSERT INTO TRL150 (CODSFR,CODTAL,DESCUL,TIPSEM,SITPLA) VALUES ('2024/2025','T2','Soja','b',NULL);"
        "INSERT INTO TRL150 (CODSFR,CODTAL,DESCUL,TIPSEM,SITPLA) VALUES ('2024/2025','T2','Soja','c','Cancelado');"
        "INSERT INTO TRL150 (CODSFR,CODTAL,DESCUL,TIPSEM,SITPLA) VALUES ('2024/2025','t2','Soja','d','Recebido');"));
    auto s = Store::open();
    Query &q = s->searchQuery();
    // DATINI > 01/01/1900 drops the 2024/2025 row with no start date, and %% matches every crop.
    q.setSql({"SELECT * FROM TRL140 ", " where DATINI > 01/01/1900", " and DESCUL Like :PDESCUL", " order by 1,2,3,4"});
    q.setParameter(0, QStringLiteral("PDESCUL"), QStringLiteral("%%"));
    q.open();
    QCOMPARE(values(q, 2), (QStringList{"T1", "T2"})); // the planting without a start date is left out

    Query &d = s->detailQuery();
    d.setSql({"SELECT * FROM TRL150 ", " WHERE CODSFR = :VCODSFR AND CODTAL = :VCODTAL AND DESCUL = :VDESCUL",
              " and SITPLA <> \"Planejado\" "});
    d.setParameter(0, QStringLiteral("VCODSFR"), QStringLiteral("2024/2025"));
    d.setParameter(1, QStringLiteral("VCODTAL"), QStringLiteral("T2"));
    d.setParameter(2, QStringLiteral("VDESCUL"), QStringLiteral("Soja"));
    // Of the TIPSEM values, a is Planejado, b has no situation and d is under plot t2, which
    // leaves only c.
    d.open();
    // "=" is exact (t2 is another plot); an empty situation is not "not planned".
    QCOMPARE(values(d, 4), (QStringList{"c"}));
}

void TstStore::parametersBindByPosition()
{
    WorkFolder w;
    w.exec(QStringLiteral("INSERT INTO TRL150 (CODSFR,CODTAL,DESCUL,SITPLA,FORSEM) VALUES ('S1','T1','Soja','Planejado','Agro Sul');"
                          "INSERT INTO TRL150 (CODSFR,CODTAL,DESCUL,SITPLA,FORSEM) VALUES ('S1','T1','Milho','Planejado','Agro Sul');"));
    auto s = Store::open();
    Query &q = s->searchQuery();
    // The placeholder's name has no effect: binding is by position.
    q.setSql({"SELECT * FROM TRL150 ", " where SITPLA = \"Planejado\"", " and DESCUL Like :PDESCUL",
              " and FORSEM Like :FORFER", " order by 1,2,3,4"});
    // The second placeholder is written FORFER but bound as PFORSEM, and it still takes the second
    // value.
    q.setParameter(0, QStringLiteral("PDESCUL"), QStringLiteral("%milho%"));
    q.setParameter(1, QStringLiteral("PFORSEM"), QStringLiteral("%sul%"));
    q.open();
    // Only the Milho row matches both, which shows the values went to the placeholders in order.
    QCOMPARE(values(q, 3), (QStringList{"Milho"}));
}

void TstStore::valueTextOfStoredValues()
{
    WorkFolder w;
    // As another SQLite tool would write them.
    w.exec(QStringLiteral("INSERT INTO TRL170 (CODSFR,DATAPL,NRSAPL,DOSAPL,NRSDIA,CUSFER) "
                          "VALUES ('S','2024-02-29',3,0.75,12,1234.5)"));
    auto s = Store::open();
    TableCursor &t = s->table(QStringLiteral("TRL170"));
    // Under the pt-BR locale a stored ISO date shows as dd/MM/yyyy and decimals use a comma, with
    // no digit grouping in 1234,5.
    QCOMPARE(t.text(QStringLiteral("DATAPL")), QStringLiteral("29/02/2024"));
    QCOMPARE(t.text(QStringLiteral("NRSAPL")), QStringLiteral("3"));
    QCOMPARE(t.text(QStringLiteral("DOSAPL")), QStringLiteral("0,75"));
    QCOMPARE(t.text(QStringLiteral("CUSFER")), QStringLiteral("1234,5"));
    // A column the insert left unset reads as a null QString.
    QCOMPARE(t.text(QStringLiteral("TRADEF")), QString());
}

// A program that only runs statements reads no table until it asks for its cursor.
void TstStore::queriesOnlyOpenCursorsWhenAsked()
{
    WorkFolder w;
    w.exec(QStringLiteral("INSERT INTO TRL100 VALUES ('2023/2024'); INSERT INTO TRL100 VALUES ('2022/2023');"
                          "INSERT INTO TRL085 (CODTAL, OCOTAL, DESHIS) VALUES ('T1', 'Geada', 'forte')"));
    // openForQueries opens no cursor: each one reports closed with no rows.
    auto s = Store::openForQueries();
    for (TableCursor *t : s->tables()) {
        QVERIFY2(!t->isOpen(), qPrintable(t->name()));
        QCOMPARE(t->rowCount(), 0);
    }
    QVERIFY(!s->searchQuery().isOpen());
    Query &q = s->searchQuery();
    q.setSql({QStringLiteral("select * from TRL100 order by 1")});
    // Running a statement reads through the database and leaves every cursor closed.
    q.open();
    QCOMPARE(values(q, 0), (QStringList{"2022/2023", "2023/2024"}));
    for (TableCursor *t : s->tables())
        QVERIFY2(!t->isOpen(), qPrintable(t->name()));
    // Asked for, a cursor opens as the full store's does: all rows, the first current.
    TableCursor &history = s->table(QStringLiteral("TRL085"));
    QVERIFY(history.isOpen());
    QCOMPARE(history.rowCount(), 1);
    QCOMPARE(history.currentRow(), 0);
    QCOMPARE(history.text(QStringLiteral("DESHIS")), QStringLiteral("forte"));
    // Names are looked up without regard to case and give back the same cursor object.
    QCOMPARE(&s->table(QStringLiteral("trl085")), &history);
    QVERIFY(!s->table(QStringLiteral("TRL100")).isEmpty());
    // A full store opens every cursor at once.
    auto full = Store::open();
    for (TableCursor *t : full->tables())
        QVERIFY2(t->isOpen(), qPrintable(t->name()));
}

QTEST_GUILESS_MAIN(TstStore)
#include "tst_store.moc"
