// Many people on one server: N clients (threads, each with its own connection and table cursor)
// post and page at once for a few seconds. Each client adds history records, edits the ones it
// added (so a "changed elsewhere" would be false) and moves through the table, reading windows.
// Reported per N: posts per second, the 95th-percentile post time, posts lost (acknowledged but
// not on the server) and false "changed elsewhere" refusals, both of which must be 0. The floor,
// measured in the same run: the same number of bare libpq clients posting the same mix of inserts
// and updates, each committed alone, without paging.
// TERRAL_BENCH_BANCO names the server database; it is emptied. For figures that mean something,
// a cluster that syncs: TERRAL_PG_FSYNC=on scripts/pg-cluster.sh up /tmp/pg-load
#include "core/error.h"
#include "store/database.h"
#include "store/tablecursor.h"
#include "store/value.h"
#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double secondsPerRun = 4.0;
QString g_connection;

struct ClientFigures {
    std::vector<double> postMs;
    int inserted = 0;
    int falseChanged = 0;
    int otherFailures = 0;
};

void emptyTable(PGconn *conn) { PQclear(PQexec(conn, "DELETE FROM trl085")); }

int storedRows()
{
    PGconn *conn = PQconnectdb(g_connection.toUtf8().constData());
    PGresult *r = PQexec(conn, "SELECT count(*) FROM trl085");
    const int n = PQresultStatus(r) == PGRES_TUPLES_OK ? std::atoi(PQgetvalue(r, 0, 0)) : -1;
    PQclear(r);
    PQfinish(conn);
    return n;
}

void client(int id, Clock::time_point until, ClientFigures &out)
{
    try {
        auto db = store::Database::connect(g_connection);
        store::TableCursor cursor(*db, *store::schema::table(QStringLiteral("TRL085")));
        cursor.open();
        std::mt19937 random{unsigned(id)};
        std::vector<int> mine; // rows this client added, by position in its cursor
        int n = 0;
        while (Clock::now() < until) {
            const bool editing = !mine.empty() && n % 3 == 2;
            const auto start = Clock::now();
            try {
                if (editing) {
                    cursor.moveTo(mine[random() % mine.size()]);
                    cursor.setText(3, QStringLiteral("revisto %1 por %2").arg(n).arg(id));
                } else {
                    cursor.append();
                    cursor.setText(0, QStringLiteral("C%1-%2").arg(id).arg(n));
                    cursor.setText(1, QStringLiteral("01/05/2024"));
                    cursor.setText(2, QStringLiteral("Chuva"));
                    cursor.setText(3, QStringLiteral("medida %1").arg(n));
                }
                cursor.post();
                out.postMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                if (!editing) {
                    ++out.inserted;
                    mine.push_back(cursor.currentRow());
                }
            } catch (const terral::Error &e) {
                if (e.code() == terral::Error::Code::RecordChanged)
                    ++out.falseChanged;
                else
                    ++out.otherFailures;
                cursor.cancel();
            }
            // Paging: a person looking through the table between posts.
            if (cursor.rowCount() > 0)
                (void)cursor.text(int(random() % unsigned(cursor.rowCount())), 3);
            ++n;
        }
    } catch (const terral::Error &) {
        ++out.otherFailures;
    }
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

void storeClients(benchmark::State &state)
{
    const int clients = int(state.range(0));
    for (auto _ : state) {
        {
            PGconn *conn = PQconnectdb(g_connection.toUtf8().constData());
            emptyTable(conn);
            PQfinish(conn);
        }
        std::vector<ClientFigures> figures(static_cast<size_t>(clients));
        std::vector<std::thread> threads;
        const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(secondsPerRun));
        const auto start = Clock::now();
        for (int i = 0; i < clients; ++i)
            threads.emplace_back(client, i, until, std::ref(figures[size_t(i)]));
        for (std::thread &t : threads)
            t.join();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        std::vector<double> all;
        int inserted = 0, falseChanged = 0, failures = 0;
        for (const ClientFigures &f : figures) {
            all.insert(all.end(), f.postMs.begin(), f.postMs.end());
            inserted += f.inserted;
            falseChanged += f.falseChanged;
            failures += f.otherFailures;
        }
        state.counters["posts_per_s"] = double(all.size()) / seconds;
        state.counters["p95_ms"] = percentile(all, 0.95);
        state.counters["lost"] = double(inserted - storedRows());
        state.counters["false_changed"] = falseChanged;
        state.counters["failures"] = failures;
    }
}

// The floor: bare libpq clients posting the same mix (two inserts, then an update of an own row),
// each statement committed alone; they do not page.
void bareClients(benchmark::State &state)
{
    const int clients = int(state.range(0));
    for (auto _ : state) {
        std::atomic<long> posts{0};
        std::mutex timesMutex;
        std::vector<double> all;
        const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(secondsPerRun));
        const auto start = Clock::now();
        std::vector<std::thread> threads;
        for (int i = 0; i < clients; ++i)
            threads.emplace_back([&, i] {
                PGconn *conn = PQconnectdb(g_connection.toUtf8().constData());
                std::vector<double> times;
                std::vector<QByteArray> mine; // keys of the rows this client added
                int n = 0;
                while (Clock::now() < until) {
                    // The same mix as a TERRAL client: two records added, then one of its own edited.
                    const bool editing = !mine.empty() && n % 3 == 2;
                    const QByteArray plot = QByteArray("B") + QByteArray::number(i) + '-' + QByteArray::number(n);
                    const QByteArray note = QByteArray("revisto ") + QByteArray::number(n);
                    const auto t0 = Clock::now();
                    PGresult *r;
                    if (editing) {
                        const char *values[] = {note.constData(), mine[size_t(n) % mine.size()].constData()};
                        r = PQexecParams(conn, "UPDATE trl085 SET deshis = $1 WHERE terral_id = $2", 2, nullptr, values,
                                         nullptr, nullptr, 0);
                    } else {
                        const char *values[] = {plot.constData(), "2024-05-01", "Chuva", "medida"};
                        r = PQexecParams(conn,
                                         "INSERT INTO trl085 (codtal, dathis, ocotal, deshis) VALUES ($1, $2, $3, $4) "
                                         "RETURNING terral_id",
                                         4, nullptr, values, nullptr, nullptr, 0);
                        if (PQresultStatus(r) == PGRES_TUPLES_OK)
                            mine.emplace_back(PQgetvalue(r, 0, 0));
                    }
                    PQclear(r);
                    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                    ++posts;
                    ++n;
                }
                PQfinish(conn);
                std::lock_guard<std::mutex> lock(timesMutex);
                all.insert(all.end(), times.begin(), times.end());
            });
        for (std::thread &t : threads)
            t.join();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.counters["posts_per_s"] = double(posts) / seconds;
        state.counters["p95_ms"] = percentile(all, 0.95);
    }
}

} // namespace

BENCHMARK(bareClients)->Arg(1)->Arg(8)->Arg(32)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(storeClients)->Arg(1)->Arg(8)->Arg(32)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    store::valuetext::setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    g_connection = qEnvironmentVariable("TERRAL_BENCH_BANCO");
    if (g_connection.isEmpty()) {
        std::fprintf(stderr, "TERRAL_BENCH_BANCO is not set: give the connection string of a server database to empty\n");
        return 1;
    }
    PGconn *conn = PQconnectdb(g_connection.toUtf8().constData());
    PQclear(PQexec(conn, "SET client_min_messages = warning; DROP SCHEMA IF EXISTS public CASCADE; CREATE SCHEMA public"));
    PQfinish(conn);
    store::Database::createOnServer(g_connection);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
