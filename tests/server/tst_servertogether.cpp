// Several people on one server at once: keys typed at the same moment, two season copies into the
// same season, and another person's committed work showing without a restart. Every case runs on
// two real connections to the throwaway cluster.
#include "fixture.h"
#include "serverfixture.h"
#include "core/error.h"
#include "economics/seasoncopy.h"
#include "store/database.h"
#include "store/rowwriter.h"
#include "store/store.h"
#include "search/searchcontext.h"
#include "search/searchrun.h"
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace store;
using testsupport::LocaleGuard;

namespace {

// Lets two threads go past one point together, so their posts reach the server at once.
class StartLine
{
public:
    void wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const int round = m_round;
        if (++m_waiting == 2) {
            m_waiting = 0;
            ++m_round;
            m_go.notify_all();
            return;
        }
        m_go.wait(lock, [&] { return m_round != round; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_go;
    int m_waiting = 0;
    int m_round = 0;
};

struct PostOutcome {
    int stored = 0;
    QStringList refusals; // the messages of refused posts
    QStringList others;   // anything else that went wrong
};

// One person typing `values` into a list, one new record each, posting at the start line's pace.
void typeInto(const QString &table, const QStringList &values, StartLine &line, PostOutcome &out)
{
    try {
        auto db = Database::connect(testsupport::serverConnection());
        TableCursor cursor(*db, *schema::table(table));
        cursor.open();
        for (const QString &value : values) {
            cursor.append();
            cursor.setText(0, value);
            line.wait();
            try {
                cursor.post();
                ++out.stored;
            } catch (const terral::Error &e) {
                if (e.code() == terral::Error::Code::Duplicate)
                    out.refusals << e.message();
                else
                    out.others << e.message();
                cursor.cancel();
            }
        }
    } catch (const terral::Error &e) {
        out.others << e.message();
    }
}

int countOn(Database &db, const QString &sql, const QString &parameter = QString())
{
    Statement st(db, sql);
    if (!parameter.isNull())
        st.bind(1, Value::text(parameter));
    return st.step() ? int(st.value(0).i) : -1;
}

// A season with two plantings and an input of each kind, and the season a copy writes into.
void writeSeasons(Database &db)
{
    Transaction t(db);
    RowWriter seasons(db, *schema::table("TRL100"));
    seasons.write({Value::text("2024/2025")});
    seasons.write({Value::text("2025/2026")});
    RowWriter plantings(db, *schema::table("TRL140"));
    for (const char *plot : {"T1", "T2"})
        plantings.write({Value::text("2024/2025"), Value::text("2024-10-01"), Value::text(plot), Value::text("Soja"),
                         Value::text("2025-02-20"), Value::real(60), Value::real(120)});
    RowWriter seeds(db, *schema::table("TRL150"));
    seeds.write({Value::text("2024/2025"), Value::text("2024-10-01"), Value::text("T1"), Value::text("Soja"),
                 Value::text("BRS 284"), Value::real(10), Value::real(300000), Value::real(160), Value::real(90),
                 Value::real(4500), Value::text("Planejado"), Value::text("Ana"), Value::text("Coop")});
    t.commit();
}

} // namespace

class TstServerTogether : public QObject
{
    Q_OBJECT
    std::unique_ptr<LocaleGuard> m_locale;
private slots:
    void init()
    {
        m_locale = std::make_unique<LocaleGuard>(testsupport::ptBR());
        QVERIFY2(testsupport::emptyServer(), "the test server cannot be reached");
        Database::createOnServer(testsupport::serverConnection());
    }
    void cleanup() { m_locale.reset(); }
    void sameKeyTypedAtOnce_data();
    void sameKeyTypedAtOnce();
    void seasonCopiedTwiceAtOnce();
    void othersWorkShows();
    void typedValuesWaitForThePost();
    void searchResultShowsOthersWork();
};

void TstServerTogether::sameKeyTypedAtOnce_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("list");
    QTest::newRow("culturas") << "TRL090" << "culturas";
    QTest::newRow("safras") << "TRL100" << "safras";
    QTest::newRow("tratamentos") << "TRL095" << "tratamentos de defensivos";
    QTest::newRow("ocorrências") << "TRL084" << "ocorrências dos talhões";
}

void TstServerTogether::sameKeyTypedAtOnce()
{
    QFETCH(QString, table);
    QFETCH(QString, list);
    QStringList values;
    for (int i = 0; i < 12; ++i)
        values << QStringLiteral("Valor %1 'ç;").arg(i);
    StartLine line;
    PostOutcome one, other;
    std::thread a(typeInto, table, values, std::ref(line), std::ref(one));
    std::thread b(typeInto, table, values, std::ref(line), std::ref(other));
    a.join();
    b.join();
    QVERIFY2(one.others.isEmpty() && other.others.isEmpty(), qPrintable((one.others + other.others).join('\n')));
    // Each value stored by exactly one of the two; the other told which list and which value.
    QCOMPARE(one.stored + other.stored, int(values.size()));
    const QStringList refusals = one.refusals + other.refusals;
    QCOMPARE(refusals.size(), int(values.size()));
    for (const QString &value : values) {
        const QString quoted = QLatin1Char('"') + value + QLatin1Char('"');
        QCOMPARE(refusals.filter(quoted).size(), 1);
    }
    for (const QString &refusal : refusals)
        QVERIFY2(refusal.contains(list), qPrintable(refusal));
    auto db = Database::connect(testsupport::serverConnection());
    QCOMPARE(int(db->keysInOrder(table).size()), int(values.size()));
}

void TstServerTogether::seasonCopiedTwiceAtOnce()
{
    auto first = Database::connect(testsupport::serverConnection());
    auto second = Database::connect(testsupport::serverConnection());
    writeSeasons(*first);
    terral::seasoncopy::Request request;
    request.source = QStringLiteral("2024/2025");
    request.target = QStringLiteral("2025/2026");

    // The second person's copy runs, start to commit, while the first one's is between its tables.
    bool secondRan = false;
    QString secondFailure;
    int secondPlantings = 0;
    const auto meanwhile = [&] {
        if (secondRan)
            return true;
        secondRan = true;
        try {
            secondPlantings = terral::seasoncopy::copy(*second, request).plantings;
        } catch (const terral::Error &e) {
            secondFailure = e.message();
        }
        return true;
    };
    QString firstFailure;
    int firstPlantings = 0;
    try {
        firstPlantings = terral::seasoncopy::copy(*first, request, meanwhile).plantings;
    } catch (const terral::Error &e) {
        firstFailure = e.message();
    }
    QVERIFY(secondRan);
    // One copy stored, the other refused; never both.
    QVERIFY2(firstFailure.isEmpty() != secondFailure.isEmpty(), qPrintable(firstFailure + " | " + secondFailure));
    QCOMPARE(firstPlantings + secondPlantings, 2);
    auto db = Database::connect(testsupport::serverConnection());
    QCOMPARE(countOn(*db, QStringLiteral("SELECT COUNT(*) FROM TRL140 WHERE CODSFR = ?"), QStringLiteral("2025/2026")), 2);
    QCOMPARE(countOn(*db, QStringLiteral("SELECT COUNT(*) FROM TRL150 WHERE CODSFR = ?"), QStringLiteral("2025/2026")), 1);
}

void TstServerTogether::othersWorkShows()
{
    Location server;
    server.connection = testsupport::serverConnection();
    auto mine = Store::open(server);
    auto theirs = Store::open(server);
    TableCursor &crops = mine->table(QStringLiteral("TRL090"));
    QSignalSpy told(mine.get(), &Store::othersChanged);
    QVERIFY(!mine->takeOthersChanges());

    TableCursor &theirCrops = theirs->table(QStringLiteral("TRL090"));
    for (const char *crop : {"Milho", "Soja", "Trigo"}) {
        theirCrops.append();
        theirCrops.setText(0, QString::fromUtf8(crop));
        theirCrops.post();
    }
    // Their own posts are not news to them.
    QVERIFY(!theirs->takeOthersChanges());
    QVERIFY(mine->takeOthersChanges());
    QCOMPARE(told.size(), 1);
    QCOMPARE(crops.rowCount(), 3);
    crops.moveTo(1);
    QCOMPARE(crops.text(0), QStringLiteral("Soja"));

    // A change to the record on screen shows in place; the current record stays the same record.
    theirCrops.moveTo(1);
    theirCrops.setText(0, QStringLiteral("Soja precoce"));
    theirCrops.post();
    theirCrops.moveTo(0);
    theirCrops.remove();
    QVERIFY(mine->takeOthersChanges());
    QCOMPARE(crops.rowCount(), 2);
    QCOMPARE(crops.text(0), QStringLiteral("Soja precoce"));
    QVERIFY(!mine->takeOthersChanges());
}

void TstServerTogether::typedValuesWaitForThePost()
{
    Location server;
    server.connection = testsupport::serverConnection();
    auto mine = Store::open(server);
    auto theirs = Store::open(server);
    TableCursor &theirCrops = theirs->table(QStringLiteral("TRL090"));
    theirCrops.append();
    theirCrops.setText(0, QStringLiteral("Milho"));
    theirCrops.post();
    TableCursor &crops = mine->table(QStringLiteral("TRL090"));
    mine->takeOthersChanges();
    QCOMPARE(crops.rowCount(), 1);

    crops.append();
    crops.setText(0, QStringLiteral("Arroz"));
    theirCrops.append();
    theirCrops.setText(0, QStringLiteral("Feijão"));
    theirCrops.post();
    QVERIFY(mine->takeOthersChanges());
    // The person is typing: the record and its place stay as they were.
    QCOMPARE(crops.state(), TableCursor::Insert);
    QCOMPARE(crops.text(0), QStringLiteral("Arroz"));
    QCOMPARE(crops.rowCount(), 2);
    crops.post();
    // Once posted, the list reads again and holds the other person's record too.
    QTRY_COMPARE(crops.rowCount(), 3);
    QStringList shown;
    for (int row = 0; row < crops.rowCount(); ++row)
        shown << crops.text(row, 0);
    shown.sort();
    QCOMPARE(shown, (QStringList{"Arroz", "Feijão", "Milho"}));
    QCOMPARE(crops.text(0), QStringLiteral("Arroz"));
}

void TstServerTogether::searchResultShowsOthersWork()
{
    Location server;
    server.connection = testsupport::serverConnection();
    auto mine = Store::open(server);
    auto theirs = Store::open(server);
    TableCursor &theirPlots = theirs->table(QStringLiteral("TRL080"));
    for (const char *plot : {"A1", "B1", "B2", "C1"}) {
        theirPlots.append();
        theirPlots.setText(0, QString::fromUtf8(plot));
        theirPlots.post();
    }
    const terral::SearchContext &plots = *terral::findSearchContext(QStringLiteral("TTalhoes"));
    terral::SearchRun run(*mine);
    QVERIFY(run.search(plots, QStringLiteral("(Todos)"), QString()));
    terral::ResultOrigin origin = *run.origin();
    Query &result = mine->searchQuery();
    QCOMPARE(result.rowCount(), 4);
    result.moveTo(2);
    QCOMPARE(result.text(0), QStringLiteral("B2"));

    theirPlots.moveTo(0);
    theirPlots.remove(); // A1
    theirPlots.append();
    theirPlots.setText(0, QStringLiteral("D1"));
    theirPlots.post();
    QVERIFY(mine->takeOthersChanges());
    terral::SearchRun(*mine).reread(origin);
    QCOMPARE(result.rowCount(), 4);
    QStringList shown;
    for (int row = 0; row < result.rowCount(); ++row)
        shown << result.text(row, 0);
    QCOMPARE(shown, (QStringList{"B1", "B2", "C1", "D1"}));
    // The current row keeps its place in the result; the export's check now starts from here.
    QCOMPARE(result.currentRow(), 2);
    QVERIFY(origin.dataVersion == mine->database().dataVersion());

    // A report has put its own statement in the query since: the result is not the page's any more.
    result.setSql({QStringLiteral("select * from TRL090")});
    result.open(Query::Reading::OnDemand);
    terral::SearchRun(*mine).reread(origin);
    QCOMPARE(result.sql(), QStringList{QStringLiteral("select * from TRL090")});
}

QTEST_GUILESS_MAIN(TstServerTogether)
#include "tst_servertogether.moc"
