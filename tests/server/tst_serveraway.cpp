/*
 * Runs the program's cursors, searches, reports and command line against a PostgreSQL cluster of
 * the test's own, stopping that server under them with a script and starting it again. Each check
 * asks for the one ServerAway error with the exact not-responding message, for cursors that keep
 * their state and typed values, for commits neither lost nor doubled when retried, and for
 * documents left untouched when rows stop coming. initTestCase brings the cluster up and reads its
 * connection string; init restarts a server left stopped and empties the schema; each test builds
 * its own schema. AnswerCutter sits between program and server to drop one commit's answer.
 */
#include "fixture.h"
#include "serverfixture.h"
#include "core/error.h"
#include "core/messages.h"
#include "core/outputdocument.h"
#include "reports/reportframe.h"
#include "reports/reportkinds.h"
#include "search/searchcontext.h"
#include "search/searchexport.h"
#include "search/searchrun.h"
#include "store/database.h"
#include "store/rowwriter.h"
#include "store/store.h"
#include "store/tablecursor.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

// A server really stopped under the program (pg_ctl stop -m immediate, as a crash or a pulled
// cable leaves it) and started again, on a cluster of this test's own.

using namespace store;
using terral::Error;
using testsupport::LocaleGuard;
using testsupport::WorkFolder;

namespace {

// Runs the cluster script through bash with an action (up, start, stop, down) and the cluster
// folder; returns its exit code, or -1 if it has not finished within 120 seconds. The script's
// stderr goes straight to the test's own, so its complaints show in the log.
int cluster(const QString &action, const QString &dir)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setWorkingDirectory(QStringLiteral("/"));
    p.start(QStringLiteral("bash"), {QStringLiteral(TERRAL_PG_CLUSTER), action, dir});
    if (!p.waitForFinished(120000))
        return -1;
    return p.exitCode();
}

// The one error a person reads while the server is away.
bool isAway(const Error &e, const QString &host = QStringLiteral("localhost"))
{
    return e.code() == Error::Code::ServerAway
           && e.message() == terral::messages::serverNotResponding(host, QStringLiteral("terral"));
}

struct CliRun {
    // Stays -1 when the command line did not end normally, e.g. a crash.
    int status = -1;
    QStringList errorLines;
};

CliRun runCli(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral(TERRAL_CLI), arguments);
    p.waitForFinished(120000);
    CliRun r;
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    // Empty lines are skipped, so "erro\n" counts as one line, not two.
    r.errorLines = QString::fromUtf8(p.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return r;
}

// Between the program and the server, on 127.0.0.1: passes every byte on, except that once armed,
// it lets the next COMMIT through, waits for the server to answer it, and then cuts the connection
// before the answer reaches the program: a commit stored whose answer never came.
class AnswerCutter
{
public:
    // The upstream end is the server's Unix socket in the cluster folder, under the name
    // PostgreSQL gives the socket for port 5432.
    explicit AnswerCutter(const QString &socketFolder)
        : m_socket(QFile::encodeName(socketFolder + QStringLiteral("/.s.PGSQL.5432")))
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // The port is left at 0, so the system picks a free loopback port; getsockname below reads
        // which one.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_listener, 8);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        // The acceptor starts last, once the listener and port are ready.
        m_acceptor = std::thread([this] { accept(); });
    }
    ~AnswerCutter()
    {
        // Every loop polls with a 50 ms timeout and checks m_stop between polls, so the joins
        // below end within about that time.
        m_stop = true;
        // The acceptor is joined first, so no relay thread is added while the list is being
        // joined.
        m_acceptor.join();
        std::lock_guard<std::mutex> lock(m_mutex);
        for (std::thread &t : m_relays)
            t.join();
        ::close(m_listener);
    }
    int port() const { return m_port; }
    void arm() { m_armed = true; }
    bool cut() const { return m_cut; }

private:
    void accept()
    {
        while (!m_stop) {
            // Waits at most 50 ms for a connection, then checks m_stop again.
            pollfd waiting{m_listener, POLLIN, 0};
            if (::poll(&waiting, 1, 50) <= 0)
                continue;
            const int client = ::accept(m_listener, nullptr, nullptr);
            if (client < 0)
                continue;
            std::lock_guard<std::mutex> lock(m_mutex);
            // Each connection from the program gets its own relay thread; the lock keeps the
            // vector consistent with the destructor.
            m_relays.emplace_back([this, client] { relay(client); });
        }
    }
    void relay(int client)
    {
        const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, m_socket.constData(), sizeof address.sun_path - 1);
        // With the server stopped its socket refuses, and the program's connection is closed at
        // once as well.
        if (::connect(server, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            ::close(server);
            ::close(client);
            return;
        }
        char buffer[65536];
        while (!m_stop) {
            pollfd both[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            if (::poll(both, 2, 50) <= 0)
                continue;
            if (both[0].revents) {
                const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                // Bytes from the program go to the server before the check below, so an armed
                // COMMIT reaches the server before anything is cut; MSG_NOSIGNAL keeps a closed
                // peer from raising SIGPIPE.
                if (n <= 0 || ::send(server, buffer, size_t(n), MSG_NOSIGNAL) != n)
                    break;
                // The query text in a simple query message ends in a NUL, so the pattern matches
                // only a statement that is exactly COMMIT, looked for within each chunk read;
                // m_armed is cleared so only the first such commit is cut.
                if (m_armed && QByteArray::fromRawData(buffer, int(n)).contains(QByteArrayLiteral("COMMIT\0"))) {
                    m_armed = false;
                    // The server's answer, up to "ready for query", read and dropped.
                    QByteArray answer;
                    while (!answer.contains(QByteArrayLiteral("Z\0\0\0\x05"))) {
                        pollfd reply{server, POLLIN, 0};
                        // Each read waits up to 10 seconds; a timeout or a closed socket counts as
                        // 0 and ends the wait.
                        const ssize_t r = ::poll(&reply, 1, 10000) > 0 ? ::recv(server, buffer, sizeof buffer, 0) : 0;
                        if (r <= 0)
                            break;
                        answer.append(buffer, int(r));
                    }
                    // Set before the sockets close, so the test finds it set once the program's
                    // error arrives.
                    m_cut = true;
                    // Leaving the loop closes both sockets: the program sees its connection drop
                    // with the commit already done.
                    break;
                }
            }
            if (both[1].revents) {
                // Server answers pass to the program unchanged until a cut.
                const ssize_t n = ::recv(server, buffer, sizeof buffer, 0);
                if (n <= 0 || ::send(client, buffer, size_t(n), MSG_NOSIGNAL) != n)
                    break;
            }
        }
        ::close(server);
        ::close(client);
    }

    QByteArray m_socket;
    int m_listener = -1;
    int m_port = 0;
    // Atomic because the test thread, the acceptor and the relays read and write them without the
    // mutex.
    std::atomic<bool> m_stop{false}, m_armed{false}, m_cut{false};
    std::thread m_acceptor;
    std::mutex m_mutex;
    std::vector<std::thread> m_relays;
};

} // namespace

class TstServerAway : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir{QStringLiteral("/tmp/terral-pg-away.XXXXXX")};
    // The cluster's connection string, as the script prints it when bringing the cluster up.
    QString m_connection;
    std::unique_ptr<LocaleGuard> m_locale;

    // True only when the script exits with 0.
    bool stop() { return cluster(QStringLiteral("stop"), m_dir.path()) == 0; }
    bool start() { return cluster(QStringLiteral("start"), m_dir.path()) == 0; }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The server's own default loses the last commits in a crash: the program's connections
        // must not rely on it.
        qputenv("TERRAL_PG_OPTIONS", "-c synchronous_commit=off");
        // The options variable is present only for the up call: QProcess hands the current
        // environment to the child when it starts, and it is removed right after.
        QProcess up;
        up.start(QStringLiteral("bash"), {QStringLiteral(TERRAL_PG_CLUSTER), QStringLiteral("up"), m_dir.path()});
        QVERIFY(up.waitForFinished(120000));
        qunsetenv("TERRAL_PG_OPTIONS");
        QCOMPARE(up.exitCode(), 0);
        // The script's stdout, trimmed, is the connection string every later step uses.
        m_connection = QString::fromUtf8(up.readAllStandardOutput()).trimmed();
    }
    // Result ignored: the cluster is torn down whether or not a test left it stopped.
    void cleanupTestCase() { cluster(QStringLiteral("down"), m_dir.path()); }
    void init()
    {
        // A fresh pt-BR locale guard for each test, released in cleanup.
        m_locale = std::make_unique<LocaleGuard>(testsupport::ptBR());
        // A test that failed with the server stopped leaves it so.
        testsupport::ServerSession psql(m_connection);
        // A failed SELECT 1 means the server is not answering, so it is started.
        if (!psql.exec(QStringLiteral("SELECT 1")))
            QVERIFY(start());
        QString why;
        // A new session, since the first one connected, or failed to, before the start.
        QVERIFY2(testsupport::ServerSession(m_connection)
                     .exec(QStringLiteral("DROP SCHEMA public CASCADE; CREATE SCHEMA public"), &why),
                 qPrintable(why));
    }
    void cleanup() { m_locale.reset(); }
    void answerLostAfterTheCommit_data();
    void answerLostAfterTheCommit();
    void postsWhileTheServerIsKilledAndStarted();
    void documentsWhileTheServerIsDown();
    void documentWhoseRowsStopComing();
};

void TstServerAway::answerLostAfterTheCommit_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("stored"); // afterwards
    // stored lists the codtal|loctal rows the table must hold after the retry; insert ends with
    // the first row and the new one.
    QTest::newRow("insert") << "insert" << QStringList{"P1|x", "P2|novo"};
    QTest::newRow("update") << "update" << QStringList{"P1|mudado"};
    QTest::newRow("delete") << "delete" << QStringList();
    // Like update, but the value is changed again between the error and the retry, so the retry
    // must store the newer text.
    QTest::newRow("update, typed on after the message") << "update, typed on" << QStringList{"P1|mudado de novo"};
}

void TstServerAway::answerLostAfterTheCommit()
{
    QFETCH(QString, action);
    QFETCH(QStringList, stored);
    Database::createOnServer(m_connection);
    AnswerCutter cutter(m_dir.path());
    auto db = Database::connect(QStringLiteral("host=127.0.0.1 port=%1 user=postgres dbname=terral").arg(cutter.port()));
    TableCursor plots(*db, *schema::table("TRL080"));
    plots.open();
    plots.append();
    plots.setText(0, QStringLiteral("P1"));
    plots.setText(1, QStringLiteral("x"));
    // Posted before arming, so this first row is stored normally.
    plots.post();

    if (action == QLatin1String("insert")) {
        plots.append();
        plots.setText(0, QStringLiteral("P2"));
        plots.setText(1, QStringLiteral("novo"));
    } else if (action != QLatin1String("delete")) {
        plots.setText(1, QStringLiteral("mudado"));
    }
    // Armed only now, so the commit of this one action is the one whose answer is dropped.
    cutter.arm();
    // Kept as a lambda so the very same action runs again for the retry.
    const std::function<void()> act = [&] {
        if (action == QLatin1String("delete"))
            plots.remove();
        else
            plots.post();
    };
    try {
        act();
        QFAIL("the answer came");
    } catch (const Error &e) {
        QVERIFY2(isAway(e, QStringLiteral("127.0.0.1")), qPrintable(e.message()));
    }
    // Confirms the error came from the cut and not from something else.
    QVERIFY(cutter.cut());
    // The commit was stored; the program could not know it.
    QCOMPARE(testsupport::serverRows(QStringLiteral("SELECT count(*) FROM trl080"), m_connection).value(0),
             QString::number(action == QLatin1String("insert") ? 2 : action == QLatin1String("delete") ? 0 : 1));
    if (action != QLatin1String("delete")) {
        // The cursor is still editing with the typed text, so the person can simply do it again.
        QVERIFY(plots.state() != TableCursor::Browse);
        QCOMPARE(plots.text(1), action == QLatin1String("insert") ? QStringLiteral("novo") : QStringLiteral("mudado"));
    }
    if (action.endsWith(QLatin1String("typed on")))
        plots.setText(1, QStringLiteral("mudado de novo"));
    // Done again, as the person does after the message: found done, not done twice nor refused.
    act();
    // After the retry the cursor is back to Browse and holds as many rows as the server.
    QCOMPARE(plots.state(), TableCursor::Browse);
    QCOMPARE(plots.rowCount(), stored.size());
    QCOMPARE(testsupport::serverRows(QStringLiteral("SELECT codtal, loctal FROM trl080 ORDER BY codtal"), m_connection),
             stored);
    // And the record takes the next edit.
    if (!stored.isEmpty()) {
        // A following edit on the first row posts without error.
        plots.moveTo(0);
        plots.setText(2, QStringLiteral("-23"));
        plots.post();
    }
}

void TstServerAway::postsWhileTheServerIsKilledAndStarted()
{
    auto db = Database::createOnServer(m_connection);
    // Four plots, U0 to U3, written in one transaction with column 1 "v" and the rest null.
    constexpr int plots = 4;
    {
        Transaction t(*db);
        RowWriter w(*db, *schema::table("TRL080"));
        for (int k = 0; k < plots; ++k)
            w.write({Value::text(QStringLiteral("U%1").arg(k)), Value::text("v"), Value(), Value(), Value(), Value()});
        t.commit();
    }
    TableCursor history(*db, *schema::table("TRL085"));
    TableCursor plotList(*db, *schema::table("TRL080"));
    history.open();
    plotList.open();

    // Killed and started again while the posts go on.
    constexpr int restarts = 20;
    // Counts completed stop-and-start cycles; the main loop runs until it reaches restarts.
    std::atomic<int> restarted{0};
    std::atomic<bool> failedToStart{false};
    // Each cycle sleeps 20 to 249 ms, stops the server, waits 0 to 99 ms and starts it; the fixed
    // seed gives the same delays every run. A failed stop or start ends both loops through
    // failedToStart.
    std::thread killer([&] {
        QRandomGenerator random(20240611);
        for (int i = 0; i < restarts && !failedToStart; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(random.bounded(20, 250)));
            if (!stop()) {
                failedToStart = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(random.bounded(0, 100)));
            if (!start())
                failedToStart = true;
            ++restarted;
        }
    });
    // The guard joins the killer on every way out of the test, including a QVERIFY return; a
    // std::thread destroyed while still joinable calls std::terminate.
    struct Joined {
        std::thread &t;
        ~Joined() { t.join(); }
    } joined{killer};

    QStringList acknowledged;          // inserts told stored
    QStringList lastValue(plots);      // per plot, the last update told stored
    int failures = 0;
    QString unexpected;
    // Tried again, as a person would after the message, until it is done. Every failure must be
    // the one message, and keep the cursor's state and the typed value.
    const auto again = [&](TableCursor &cursor, const std::function<void()> &action, int column, const QString &typed) {
        // Up to 5000 attempts with 10 ms sleeps, so at least 50 seconds before giving up.
        for (int attempt = 0; attempt < 5000; ++attempt) {
            try {
                action();
                return true;
            } catch (const Error &e) {
                ++failures;
                // Any error other than the one away message ends the test with its text.
                if (!isAway(e)) {
                    unexpected = e.message();
                    return false;
                }
                // For posts, column names the field that must still hold the typed value; -1 skips
                // the check for steps that only set fields.
                if (column >= 0 && (cursor.state() == TableCursor::Browse || cursor.text(column) != typed)) {
                    unexpected = QStringLiteral("the typed value was lost");
                    return false;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        unexpected = QStringLiteral("the server never came back");
        return false;
    };
    int n = 0;
    while (restarted < restarts && !failedToStart) {
        // Zero-padded to five digits, e.g. n = 7 gives I00007, so the server's ORDER BY codtal
        // returns the codes in the order they were acknowledged.
        const QString code = QStringLiteral("I%1").arg(n, 5, 10, QLatin1Char('0'));
        // Appends only in Browse, so a step retried after an error keeps the row already being
        // edited.
        QVERIFY2(again(history, [&] {
            if (history.state() == TableCursor::Browse)
                history.append();
            history.setText(0, code);
            history.setText(2, QStringLiteral("ocorrência %1").arg(n));
        }, -1, QString()), qPrintable(unexpected));
        QVERIFY2(again(history, [&] { history.post(); }, 0, code), qPrintable(unexpected));
        // Added only after the post returned, so the list holds just what the program told the
        // person was stored.
        acknowledged << code;
        // Updates go round the four plots: n = 5 sets plot U1 to "v5".
        const int k = n % plots;
        const QString value = QStringLiteral("v%1").arg(n);
        QVERIFY2(again(plotList, [&] {
            plotList.moveTo(k);
            plotList.setText(1, value);
        }, -1, QString()), qPrintable(unexpected));
        QVERIFY2(again(plotList, [&] { plotList.post(); }, 1, value), qPrintable(unexpected));
        lastValue[k] = value;
        ++n;
    }
    QVERIFY(!failedToStart);
    // Shows the restarts really hit the posts; with no failure the test would prove nothing.
    QVERIFY(failures > 0);
    qInfo("%d inserts and %d updates told stored; %d failed attempts, each with the one message", n, n, failures);

    // Every post told stored is there, none twice.
    QCOMPARE(testsupport::serverRows(QStringLiteral("SELECT codtal FROM trl085 ORDER BY codtal"), m_connection), acknowledged);
    // A plot never updated still holds its first "v".
    QStringList plotsNow;
    for (int k = 0; k < plots; ++k)
        plotsNow << QStringLiteral("U%1|%2").arg(k).arg(lastValue[k].isEmpty() ? QStringLiteral("v") : lastValue[k]);
    QCOMPARE(testsupport::serverRows(QStringLiteral("SELECT codtal, loctal FROM trl080 ORDER BY codtal"), m_connection),
             plotsNow);
}

void TstServerAway::documentsWhileTheServerIsDown()
{
    {
        // One plot T1 and one Soja planting on it, committed before the store opens.
        auto db = Database::createOnServer(m_connection);
        Transaction t(*db);
        RowWriter(*db, *schema::table("TRL080")).write({Value::text("T1"), Value::text("sede"), Value(), Value(), Value(), Value()});
        RowWriter(*db, *schema::table("TRL140"))
            .write({Value::text("2023/24"), Value::text("2023-09-01"), Value::text("T1"), Value::text("Soja"), Value(),
                    Value::real(60), Value::real(120)});
        t.commit();
    }
    WorkFolder folder;
    // The files already in the work folder, compared at the end so any leftover document or
    // temporary file shows up.
    const QStringList before = QDir(folder.path()).entryList(QDir::Files | QDir::NoDotAndDotDot);
    const terral::SearchContext &plots = *terral::findSearchContext(QStringLiteral("TTalhoes"));
    // Opens for queries on the server named by the location's second field, the others empty.
    auto store = Store::openForQueries(Location{QString(), m_connection, QString(), QString()});
    terral::SearchRun search(*store);
    QVERIFY(search.search(plots, QStringLiteral("Talhão"), QStringLiteral("T")).ok());
    QCOMPARE(store->searchQuery().rowCount(), 1);

    QVERIFY(stop());
    // True only when the action throws the away error; an action that succeeds counts as not
    // refused.
    const auto refused = [](const std::function<void()> &action) {
        try {
            action();
        } catch (const Error &e) {
            return isAway(e);
        }
        return false;
    };
    QVERIFY(refused([&] { (void)search.search(plots, QStringLiteral("Talhão"), QStringLiteral("T")); }));
    QVERIFY(refused([&] {
        terral::generateReport(*store, terral::reportkind::seasonPlan, {}, terral::OpenDocument::No);
    }));
    QVERIFY(refused([&] {
        // A deferred search followed by an export of its statement is a second path to the server,
        // checked in the same lambda.
        terral::SearchRun deferred(*store);
        (void)deferred.search(plots, QStringLiteral("(Todos)"), QString(), terral::SearchRun::Opening::Deferred);
        terral::SearchExport(*store, terral::SearchExport::Source::Statement).writeCsv(plots);
    }));
    // The command line, on its own connection: one line on stderr, status 1.
    const QString banco = QStringLiteral("--banco=") + m_connection;
    // Each run is a separate process with its own connection, so it meets the stopped server on
    // its own.
    for (const QStringList &arguments :
         {QStringList{"pesquisa", banco, "--contexto", "TTalhoes", "--formato", "csv"},
          QStringList{"pesquisa", banco, "--contexto", "TTalhoes", "--formato", "html"},
          QStringList{"relatorio", banco, "--tipo", terral::reportkind::seasonPlan}}) {
        const CliRun r = runCli(arguments);
        QCOMPARE(r.status, 1);
        QCOMPARE(r.errorLines.size(), 1);
        QVERIFY2(r.errorLines.first().contains(QStringLiteral("não respondeu")), qPrintable(r.errorLines.first()));
    }
    // No document, not even a temporary one, was left.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), before);

    // Started again, the next action works on the same connection's objects, nothing reopened.
    QVERIFY(start());
    // The same search object and store, untouched since the failures, work again.
    QVERIFY(search.search(plots, QStringLiteral("Talhão"), QStringLiteral("T")).ok());
    QCOMPARE(store->searchQuery().rowCount(), 1);
    terral::generateReport(*store, terral::reportkind::seasonPlan, {}, terral::OpenDocument::No);
    // The report written after the restart holds the planting's crop.
    QVERIFY(folder.read(QString::fromLatin1(terral::document::html)).contains("Soja"));
    terral::SearchRun deferred(*store);
    QVERIFY(deferred.search(plots, QStringLiteral("(Todos)"), QString(), terral::SearchRun::Opening::Deferred).ok());
    // One row exported, the single plot T1.
    QCOMPARE(terral::SearchExport(*store, terral::SearchExport::Source::Statement).writeCsv(plots), 1);
    QVERIFY(folder.read(QString::fromLatin1(terral::document::csv)).contains("T1"));
}

namespace {

// Stops the server when the report begins its second planting.
class StopAtSecondPlanting : public terral::PlantingMarks
{
public:
    explicit StopAtSecondPlanting(std::function<void()> stop) : m_stop(std::move(stop)) {}
    void plantingBegins(const QString &, const QString &, const QString &, const QString &) override
    {
        // Counts every planting start; the second calls the stop, so the first planting is already
        // composed when rows stop coming.
        if (++m_plantings == 2)
            m_stop();
    }
    void plantingEnds() override {}

private:
    std::function<void()> m_stop;
    int m_plantings = 0;
};

} // namespace

void TstServerAway::documentWhoseRowsStopComing()
{
    {
        auto db = Database::createOnServer(m_connection);
        Transaction t(*db);
        RowWriter plantings(*db, *schema::table("TRL140"));
        RowWriter seeds(*db, *schema::table("TRL150"));
        // Three plantings, T0 to T2, each with one seed row, so the report runs past the first
        // before the stop.
        for (int i = 0; i < 3; ++i) {
            const QString plot = QStringLiteral("T%1").arg(i);
            plantings.write({Value::text("2023/24"), Value::text("2023-09-01"), Value::text(plot), Value::text("Soja"),
                             Value(), Value::real(60), Value::real(120)});
            // Sized to every column of TRL150, so the columns not set below stay null.
            std::vector<Value> seed(schema::table("TRL150")->columns.size());
            seed[0] = Value::text("2023/24");
            seed[2] = Value::text(plot);
            seed[3] = Value::text("Soja");
            seed[9] = Value::real(1000);
            seed[10] = Value::text("Comprado");
            seeds.write(seed);
        }
        t.commit();
    }
    WorkFolder folder;
    // A document from an earlier report sits under the report's file name; a failed report must
    // leave it.
    QFile earlier(folder.file(QString::fromLatin1(terral::document::html)));
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("anterior");
    earlier.close();
    auto store = Store::openForQueries(Location{QString(), m_connection, QString(), QString()});
    // The stop runs from inside the report, on the test's own thread.
    StopAtSecondPlanting marks([this] { QVERIFY(stop()); });
    try {
        // As the report page writes it: composed straight into the document.
        terral::DocumentStream out(QString::fromLatin1(terral::document::html));
        terral::composeReport(*store, out, terral::reportkind::seasonPlan, {}, &marks);
        // Reached only if composing finishes; a failure before it must leave the earlier file as
        // it was.
        out.commit();
        QFAIL("a report was written with rows missing");
    } catch (const Error &e) {
        QVERIFY2(isAway(e), qPrintable(e.message()));
    }
    // The earlier content is intact: nothing replaced it without a commit.
    QCOMPARE(folder.read(QString::fromLatin1(terral::document::html)), QByteArray("anterior"));
    // Only two files, the earlier document and TERRAL.mdb, so no temporary file was left.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 2); // and TERRAL.mdb
    // Started again here so the next test finds the server up.
    QVERIFY(start());
}

// Only a core application object, as these tests make no window.
QTEST_GUILESS_MAIN(TstServerAway)
#include "tst_serveraway.moc"
