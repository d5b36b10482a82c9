// The server engine against bare libpq: a 64-row window read by key through the store, beside the
// same rows read with one prepared libpq statement (the floor); and a post (one row in its own
// transaction, committed). Needs a server database: TERRAL_BENCH_BANCO, a connection string; it is
// emptied and filled with the demonstration farm at --escala 40 (5,000 rows in TRL170). For the
// post's figure run it against a cluster that syncs (synchronous_commit=on, fsync on):
//   TERRAL_PG_FSYNC=on scripts/pg-cluster.sh up /tmp/pg-bench
#include "store/database.h"
#include "store/rowwriter.h"
#include <QCoreApplication>
#include <QProcess>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <algorithm>
#include <random>
#include <vector>

namespace {

constexpr int scale = 40;
constexpr int window = 64;
QString g_connection;
std::vector<qint64> g_keys; // TRL170's, ascending

// Windows spread over the table, the same in every benchmark.
std::vector<qint64> windowKeys(int n)
{
    std::mt19937 random{unsigned(n)};
    const size_t first = size_t(random() % (g_keys.size() - window));
    return {g_keys.begin() + long(first), g_keys.begin() + long(first) + window};
}

QString columns()
{
    QStringList names;
    for (const store::Column &c : store::schema::table(QStringLiteral("TRL170"))->columns)
        names << QLatin1String(c.name);
    return names.join(QStringLiteral(", "));
}

void bareWindow(benchmark::State &state)
{
    PGconn *conn = PQconnectdb(g_connection.toUtf8().constData());
    QStringList marks;
    for (int i = 1; i <= window; ++i)
        marks << QStringLiteral("$%1").arg(i);
    const QString sql = QStringLiteral("SELECT terral_id, %1 FROM trl170 WHERE terral_id IN (%2)").arg(columns(), marks.join(','));
    PQclear(PQprepare(conn, "w", sql.toUtf8().constData(), window, nullptr));
    int n = 0;
    qint64 cells = 0;
    for (auto _ : state) {
        const std::vector<qint64> keys = windowKeys(n++);
        std::vector<QByteArray> texts;
        std::vector<const char *> values;
        for (qint64 k : keys)
            texts.push_back(QByteArray::number(k));
        for (const QByteArray &t : texts)
            values.push_back(t.constData());
        PGresult *r = PQexecPrepared(conn, "w", window, values.data(), nullptr, nullptr, 0);
        for (int row = 0; row < PQntuples(r); ++row)
            for (int c = 0; c < PQnfields(r); ++c)
                cells += PQgetlength(r, row, c);
        PQclear(r);
    }
    benchmark::DoNotOptimize(cells);
    PQfinish(conn);
}

void storeWindow(benchmark::State &state)
{
    auto db = store::Database::connect(g_connection);
    QStringList marks;
    for (int i = 0; i < window; ++i)
        marks << QStringLiteral("?");
    // The statement a table cursor reads its windows with.
    const QString sql = QStringLiteral("SELECT rowid, %1 FROM TRL170 WHERE rowid IN (%2)").arg(columns(), marks.join(','));
    int n = 0;
    qint64 values = 0;
    for (auto _ : state) {
        const std::vector<qint64> keys = windowKeys(n++);
        auto st = db->cached(sql);
        for (int i = 0; i < window; ++i)
            st->bindKey(i + 1, keys[size_t(i)]);
        while (st->step())
            for (int c = 1; c < st->columnCount(); ++c)
                values += st->value(c).isNull() ? 0 : 1;
    }
    benchmark::DoNotOptimize(values);
}

void storePost(benchmark::State &state)
{
    auto db = store::Database::connect(g_connection);
    const store::Table &table = *store::schema::table(QStringLiteral("TRL085"));
    store::RowWriter writer(*db, table);
    int n = 0;
    for (auto _ : state) {
        store::Transaction t(*db);
        writer.write({store::Value::text(QStringLiteral("T%1").arg(n++)), store::Value::text(QStringLiteral("2024-05-01")),
                      store::Value::text(QStringLiteral("Chuva")), store::Value::text(QStringLiteral("medida"))});
        t.commit();
    }
}

} // namespace

BENCHMARK(bareWindow)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(storeWindow)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(storePost)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime()->ComputeStatistics("median", [](const std::vector<double> &v) {
    std::vector<double> s = v;
    std::sort(s.begin(), s.end());
    return s[s.size() / 2];
})->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    g_connection = qEnvironmentVariable("TERRAL_BENCH_BANCO");
    if (g_connection.isEmpty()) {
        std::fprintf(stderr, "TERRAL_BENCH_BANCO is not set: give the connection string of a server database to empty and fill\n");
        return 1;
    }
    PGconn *conn = PQconnectdb(g_connection.toUtf8().constData());
    PQclear(PQexec(conn, "SET client_min_messages = warning; DROP SCHEMA IF EXISTS public CASCADE; CREATE SCHEMA public"));
    PQfinish(conn);
    QProcess demo;
    demo.start(QStringLiteral(TERRAL_DB_TOOL), {QStringLiteral("demo"), QStringLiteral("--escala"), QString::number(scale),
                                                QStringLiteral("--banco"), g_connection});
    if (!demo.waitForFinished(600000) || demo.exitCode() != 0) {
        std::fprintf(stderr, "terral-db demo --banco failed: %s\n", demo.readAllStandardError().constData());
        return 1;
    }
    g_keys = store::Database::connect(g_connection)->keysInOrder(QStringLiteral("TRL170"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
