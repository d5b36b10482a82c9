// terral-db migrar of a `terral-db demo --escala 800` farm into an empty server database, as a
// person runs it (a whole process: the tables and indexes made, every row copied, the counts and
// every row's displayed values checked afterwards), against a floor of the same rows sent by COPY
// from text made beforehand into tables made by terral-db criar. TERRAL_BENCH_BANCO names the
// server database, emptied before every run.
#include "support/benchsupport.h"
#include "store/database.h"
#include "store/schema.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace {

constexpr int scale = 800;
QString g_folder;
QString g_connection;
std::vector<std::pair<QString, QByteArray>> g_copies; // each table's COPY statement and its text

// Drops the public schema with everything in it and makes it again; client_min_messages hides the
// notices CASCADE prints. PQexec returns only the last statement's result, so ok reflects CREATE
// SCHEMA.
bool emptyServer()
{
    PGconn *conn = PQconnectdb(g_connection.toUtf8().constData());
    PGresult *r = PQexec(conn, "SET client_min_messages = warning; DROP SCHEMA IF EXISTS public CASCADE; CREATE SCHEMA public");
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    PQfinish(conn);
    return ok;
}

// Runs terral-db in g_folder, so relative names such as TERRAL.mdb resolve there, waiting up to
// 600000 ms (ten minutes). A timeout or nonzero exit prints the tool's error output and returns
// false.
bool tool(const QStringList &args)
{
    QProcess p;
    p.setWorkingDirectory(g_folder);
    p.start(QStringLiteral(TERRAL_DB_TOOL), args);
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        std::fprintf(stderr, "terral-db %s: %s\n", qPrintable(args.join(' ')), p.readAllStandardError().constData());
        return false;
    }
    return true;
}

// Every table's rows as COPY's text, read once through the C API.
void makeCopies()
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(g_folder + QStringLiteral("/TERRAL.mdb")).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    // The COPY column list comes from the schema while the values come from SELECT *, so the
    // file's column order must match the schema's.
    for (const store::Table &t : store::schema::tables()) {
        QStringList names;
        for (const store::Column &c : t.columns)
            names << QLatin1String(c.name);
        QByteArray text;
        sqlite3_stmt *st = nullptr;
        // ORDER BY rowid copies the rows in the order they were stored.
        sqlite3_prepare_v2(db, QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QLatin1String(t.name)).toUtf8().constData(), -1,
                           &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                if (c > 0)
                    text += '\t';
                if (sqlite3_column_type(st, c) == SQLITE_NULL) {
                    // \N is COPY's text-format marker for NULL.
                    text += "\\N";
                    continue;
                }
                const QByteArray v(reinterpret_cast<const char *>(sqlite3_column_text(st, c)));
                // Backslash, tab, newline and carriage return are escaped so that no value can end
                // a field or a row early: a tab inside a value becomes the two characters
                // backslash and t, and other bytes pass unchanged.
                for (char ch : v)
                    text += ch == '\\' ? QByteArray("\\\\") : ch == '\t' ? QByteArray("\\t") : ch == '\n' ? QByteArray("\\n")
                                                              : ch == '\r' ? QByteArray("\\r")
                                                                           : QByteArray(1, ch);
            }
            text += '\n';
        }
        sqlite3_finalize(st);
        g_copies.emplace_back(QStringLiteral("COPY %1 (%2) FROM STDIN").arg(QLatin1String(t.name), names.join(QStringLiteral(", "))), text);
    }
    sqlite3_close_v2(db);
}

void BM_Migrar(benchmark::State &state)
{
    for (auto _ : state) {
        // Emptying the server is paused; the timed part is the whole migrar process.
        state.PauseTiming();
        if (!emptyServer())
            return state.SkipWithError("cannot empty the server database");
        state.ResumeTiming();
        if (!tool({QStringLiteral("migrar"), QStringLiteral("TERRAL.mdb"), g_connection}))
            return state.SkipWithError("terral-db migrar failed");
    }
    state.counters["peak_MiB"] = bench::peakMemoryMiB();
}

void BM_CopyFloor(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        if (!emptyServer())
            return state.SkipWithError("cannot empty the server database");
        state.ResumeTiming();
        // Making the tables is timed too, since migrar makes its own.
        if (!tool({QStringLiteral("criar"), QStringLiteral("--banco"), g_connection}))
            return state.SkipWithError("terral-db criar failed");
        PGconn *conn = PQconnectdb(g_connection.toUtf8().constData());
        // One transaction wraps every table's COPY and is committed once.
        PQclear(PQexec(conn, "BEGIN"));
        for (const auto &[sql, text] : g_copies) {
            // The COPY statement puts the connection in copy-in state. The whole text goes in one
            // PQputCopyData call, and PQgetResult must be drained to null before the next command
            // can be sent.
            PQclear(PQexec(conn, sql.toUtf8().constData()));
            PQputCopyData(conn, text.constData(), int(text.size()));
            PQputCopyEnd(conn, nullptr);
            while (PGresult *r = PQgetResult(conn))
                PQclear(r);
        }
        PQclear(PQexec(conn, "COMMIT"));
        PQfinish(conn);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Required: the named database has its public schema dropped before every run.
    g_connection = qEnvironmentVariable("TERRAL_BENCH_BANCO");
    if (g_connection.isEmpty()) {
        std::fprintf(stderr, "TERRAL_BENCH_BANCO names the server database to fill (it is emptied)\n");
        return 2;
    }
    QTemporaryDir folder;
    g_folder = folder.path();
    if (!bench::makeDemoFarm(QStringLiteral(TERRAL_DB_TOOL), g_folder, scale))
        return 1;
    // Built before the benchmarks start, so reading the file stays outside the floor's timing.
    makeCopies();
    benchmark::Initialize(&argc, argv);
    // Three iterations each, reported in seconds.
    const auto s = [](benchmark::internal::Benchmark *b) { b->Unit(benchmark::kSecond)->Iterations(3); };
    s(benchmark::RegisterBenchmark("BM_Migrar", BM_Migrar));
    s(benchmark::RegisterBenchmark("BM_CopyFloor", BM_CopyFloor));
    bench::RatioReporter reporter({{"BM_Migrar", "BM_CopyFloor", 2.0}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
