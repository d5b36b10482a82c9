#include "support/benchsupport.h"
#include "store/store.h"
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <vector>
#include <cstdio>
#include <map>
#include <sqlite3.h>
#include <unistd.h>

namespace {

// terral-db demo --escala 800 puts 100,000 rows in TRL170, the largest table.
constexpr int scale = 800;
QString g_database;


// The farm through the C API, read only; none, with the benchmark stopped, when it does not open.
sqlite3 *openReadOnly(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(g_database).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
        return db;
    state.SkipWithError(sqlite3_errmsg(db));
    sqlite3_close_v2(db);
    return nullptr;
}

// Each row of the statement handed to `onRow`, through the C API.
template <typename F> void eachRow(sqlite3 *db, const QString &sql, F &&onRow)
{
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        onRow(st);
    sqlite3_finalize(st);
}

// The floor: every column of every row of the thirteen tables read through the C API, nothing kept.
void rawScan(benchmark::State &state)
{
    qint64 rows = 0;
    for (auto _ : state) {
        sqlite3 *db = openReadOnly(state);
        if (!db)
            return;
        rows = 0;
        qint64 bytes = 0, integers = 0;
        double reals = 0;
        for (const store::Table &t : store::schema::tables())
            eachRow(db, QStringLiteral("SELECT rowid, * FROM %1 ORDER BY rowid").arg(QLatin1String(t.name)),
                    [&](sqlite3_stmt *st) {
                        ++rows;
                        for (int c = 0; c < sqlite3_column_count(st); ++c) {
                            switch (sqlite3_column_type(st, c)) {
                            case SQLITE_INTEGER: integers += sqlite3_column_int64(st, c); break;
                            case SQLITE_FLOAT: reals += sqlite3_column_double(st, c); break;
                            case SQLITE_NULL: break;
                            default:
                                benchmark::DoNotOptimize(sqlite3_column_text(st, c));
                                bytes += sqlite3_column_bytes(st, c);
                            }
                        }
                    });
        benchmark::DoNotOptimize(bytes);
        benchmark::DoNotOptimize(integers);
        benchmark::DoNotOptimize(reals);
        sqlite3_close_v2(db);
    }
    state.counters["rows"] = double(rows);
    state.counters["peak_MiB"] = bench::peakMemoryMiB();
}

// The floor of the open store: the rowids of every table, as the cursors hold them, read through
// the C API into one vector per table.
void rawRowids(benchmark::State &state)
{
    qint64 rows = 0;
    for (auto _ : state) {
        sqlite3 *db = openReadOnly(state);
        if (!db)
            return;
        rows = 0;
        for (const store::Table &t : store::schema::tables()) {
            std::vector<qint64> ids;
            eachRow(db, QStringLiteral("SELECT rowid FROM %1").arg(QLatin1String(t.name)),
                    [&](sqlite3_stmt *st) { ids.push_back(sqlite3_column_int64(st, 0)); });
            rows += qint64(ids.size());
            benchmark::DoNotOptimize(ids.data());
        }
        sqlite3_close_v2(db);
    }
    state.counters["rows"] = double(rows);
    state.counters["peak_MiB"] = bench::peakMemoryMiB();
}

// The least an open store can do when rowids run without a gap, as in a demo farm: each table's
// count and its two ends, and the first window of rows a page shows first, through the C API.
void rawCounts(benchmark::State &state)
{
    qint64 rows = 0;
    for (auto _ : state) {
        sqlite3 *db = openReadOnly(state);
        if (!db)
            return;
        rows = 0;
        for (const store::Table &t : store::schema::tables()) {
            for (const char *what : {"count(*)", "min(rowid)", "max(rowid)"})
                eachRow(db, QStringLiteral("SELECT %1 FROM %2").arg(QLatin1String(what), QLatin1String(t.name)),
                        [&](sqlite3_stmt *st) { rows += what[0] == 'c' ? sqlite3_column_int64(st, 0) : 0; });
            eachRow(db,
                    QStringLiteral("SELECT rowid, * FROM %1 ORDER BY rowid LIMIT %2")
                        .arg(QLatin1String(t.name))
                        .arg(store::TableCursor::windowRows),
                    [](sqlite3_stmt *st) {
                        for (int c = 0; c < sqlite3_column_count(st); ++c)
                            benchmark::DoNotOptimize(sqlite3_column_text(st, c));
                    });
        }
        sqlite3_close_v2(db);
    }
    state.counters["rows"] = double(rows);
    state.counters["peak_MiB"] = bench::peakMemoryMiB();
}

// What the program does at start: the connection, the thirteen table cursors and the two queries.
void storeOpen(benchmark::State &state)
{
    qint64 rows = 0;
    for (auto _ : state) {
        auto s = store::Store::open(g_database);
        rows = 0;
        for (const store::TableCursor *t : s->tables())
            rows += t->rowCount();
        benchmark::DoNotOptimize(s.get());
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
    state.counters["peak_MiB"] = bench::peakMemoryMiB();
}

// Runs in this order so that the store's peak memory is not hidden by the floor's.
BENCHMARK(rawScan)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(rawRowids)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(rawCounts)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(storeOpen)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    QTemporaryDir dir;
    if (!bench::makeDemoFarm(QStringLiteral(TERRAL_DB_TOOL), dir.path(), scale))
        return 1;
    g_database = dir.filePath(QStringLiteral("TERRAL.mdb"));

    bench::RatioReporter reporter({{"storeOpen", "rawCounts", 2.0}, {"storeOpen", "rawRowids"}, {"storeOpen", "rawScan"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
