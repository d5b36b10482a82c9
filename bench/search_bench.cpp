// A search over a million rows: from the click until the first window of 64 rows has its texts,
// as the search page opens it (the order's keys, then the rows of the first window), on the file
// and, when TERRAL_BENCH_BANCO names a server database (emptied and filled), on the server. The
// floor is the least such a result can cost: every key of the order read bare, through the C API
// or one libpq statement. Last, the same search on the file without the order indexes, as a file
// of an earlier version has it.
#include "support/benchsupport.h"
#include "store/database.h"
#include "store/dialect.h"
#include "store/query.h"
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>

namespace {

constexpr int rows = 1000000;
QString g_file;
QString g_connection;

// Mixed letter case and accents in the first column, many rows to a season, dates with gaps and
// empty ones: the order's every term decides somewhere.
QString fillSql(bool server)
{
    const QString series = server ? QStringLiteral("generate_series(1, %1) AS g(i)").arg(rows)
                                  : QStringLiteral("(WITH RECURSIVE g(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM g WHERE i < %1) "
                                                   "SELECT i FROM g)").arg(rows);
    const QString date = server ? QStringLiteral("CASE WHEN i % 97 = 0 THEN NULL ELSE DATE '2020-01-01' + (i::bigint * 7919 % 1500)::int END")
                                : QStringLiteral("CASE WHEN i % 97 = 0 THEN NULL ELSE date('2020-01-01', '+' || ((i * 7919) % 1500) || ' days') END");
    return QStringLiteral("INSERT INTO TRL170 (CODSFR, DATAPL, CODTAL, DESCUL, TRADEF, DESDEF, AREUTI, NRSAPL, DOSAPL, "
                          "NRSDIA, CUSFER, SITPLA, NOMAGR, FORDES) "
                          "SELECT CASE i % 3 WHEN 0 THEN 'safra ' WHEN 1 THEN 'Safra ' ELSE 'Ságra ' END || ((i * 31) % 211), %2, "
                          "'T' || (i % 1000), 'Soja', 'Herbicida', 'Glifosato', 10.5, 2, 1.5, 30, i * 0.25, 'Planejado', "
                          "'Agrônomo', 'Fornecedor' FROM %1")
        .arg(series, date);
}

std::unique_ptr<store::Database> open(bool server)
{
    return server ? store::Database::connect(g_connection) : store::Database::open(g_file);
}

const QStringList setUpLines{QStringLiteral("select * from TRL170 order by 1")};
const QStringList allLines{QStringLiteral("select"), QStringLiteral(" * FROM TRL170 "), QStringLiteral(" "),
                           QStringLiteral(" order by 1,2")};

// The search as the page runs it: a snapshot, the keys in order, the first window's texts.
void firstWindow(benchmark::State &state, bool server, const QStringList &lines)
{
    auto db = open(server);
    qint64 found = 0;
    for (auto _ : state) {
        store::Query q(*db);
        q.setSql(lines);
        {
            store::ReadTransaction snapshot(*db);
            q.open(store::Query::Reading::OnDemand);
        }
        for (int r = 0; r < store::Query::windowRows; ++r)
            for (int c = 0; c < q.columnCount(); ++c)
                benchmark::DoNotOptimize(q.text(r, c));
        found = q.rowCount();
    }
    state.counters["rows"] = double(found);
    state.counters["peak_MiB"] = bench::peakMemoryMiB();
}

// Every key of the search's order, bare: the statement the store pages with.
QString keysSql(const QStringList &lines) { return store::dialect::translate(lines).keys; }

void fileFloor(benchmark::State &state, const QStringList &lines)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(g_file).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const QByteArray sql = keysSql(lines).toUtf8();
    std::vector<qint64> keys;
    for (auto _ : state) {
        keys.clear();
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            keys.push_back(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
    }
    sqlite3_close_v2(db);
    state.counters["rows"] = double(keys.size());
}

// The server's translation of the same order, as the store sends it, read whole by one statement.
void serverFloor(benchmark::State &state, const char *order)
{
    PGconn *conn = PQconnectdb(g_connection.toUtf8().constData());
    const QByteArray sql = QByteArray("SELECT terral_id FROM trl170 ORDER BY ") + order;
    std::vector<qint64> keys;
    for (auto _ : state) {
        keys.clear();
        PGresult *r = PQexecParams(conn, sql.constData(), 0, nullptr, nullptr, nullptr, nullptr, 1);
        for (int i = 0; i < PQntuples(r); ++i) {
            quint64 k = 0;
            const auto *b = reinterpret_cast<const unsigned char *>(PQgetvalue(r, i, 0));
            for (int j = 0; j < 8; ++j)
                k = (k << 8) | b[j];
            keys.push_back(qint64(k));
        }
        PQclear(r);
    }
    PQfinish(conn);
    state.counters["rows"] = double(keys.size());
}

void BM_FileSetUp(benchmark::State &s) { firstWindow(s, false, setUpLines); }
void BM_FileSetUpFloor(benchmark::State &s) { fileFloor(s, setUpLines); }
void BM_FileAll(benchmark::State &s) { firstWindow(s, false, allLines); }
void BM_FileAllFloor(benchmark::State &s) { fileFloor(s, allLines); }
void BM_ServerSetUp(benchmark::State &s) { firstWindow(s, true, setUpLines); }
void BM_ServerSetUpFloor(benchmark::State &s)
{
    serverFloor(s, "lower(CODSFR COLLATE \"C\") COLLATE \"C\" NULLS FIRST, terral_id");
}
void BM_ServerAll(benchmark::State &s) { firstWindow(s, true, allLines); }
void BM_ServerAllFloor(benchmark::State &s)
{
    serverFloor(s, "lower(CODSFR COLLATE \"C\") COLLATE \"C\" NULLS FIRST, DATAPL NULLS FIRST, terral_id");
}
void BM_FileSetUpWithoutIndexes(benchmark::State &s) { firstWindow(s, false, setUpLines); }
void BM_FileAllWithoutIndexes(benchmark::State &s) { firstWindow(s, false, allLines); }

void dropOrderIndexes()
{
    auto db = store::Database::open(g_file);
    for (const store::schema::OrderIndex &index : store::schema::orderIndexes())
        db->exec(QStringLiteral("DROP INDEX %1").arg(index.name));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    g_file = folder.filePath(QStringLiteral("TERRAL.mdb"));
    g_connection = qEnvironmentVariable("TERRAL_BENCH_BANCO");
    {
        auto db = store::Database::create(g_file);
        store::Transaction t(*db);
        db->exec(fillSql(false));
        t.commit();
    }
    if (!g_connection.isEmpty()) {
        PGconn *conn = PQconnectdb(g_connection.toUtf8().constData());
        PQclear(PQexec(conn, "SET client_min_messages = warning; DROP SCHEMA IF EXISTS public CASCADE; CREATE SCHEMA public"));
        PQfinish(conn);
        auto db = store::Database::createOnServer(g_connection);
        store::Transaction t(*db);
        db->exec(fillSql(true));
        t.commit();
        // As the server's autovacuum leaves a table: its visibility map lets keys come from an index alone.
        db->exec(QStringLiteral("VACUUM ANALYZE trl170"));
    }
    std::printf("%d rows in TRL170 on the file%s\n", rows, g_connection.isEmpty() ? "" : " and on the server");

    benchmark::Initialize(&argc, argv);
    const auto ms = [](benchmark::internal::Benchmark *b) { b->Unit(benchmark::kMillisecond)->MinTime(2); };
    ms(benchmark::RegisterBenchmark("BM_FileSetUp", BM_FileSetUp));
    ms(benchmark::RegisterBenchmark("BM_FileSetUpFloor", BM_FileSetUpFloor));
    ms(benchmark::RegisterBenchmark("BM_FileAll", BM_FileAll));
    ms(benchmark::RegisterBenchmark("BM_FileAllFloor", BM_FileAllFloor));
    if (!g_connection.isEmpty()) {
        ms(benchmark::RegisterBenchmark("BM_ServerSetUp", BM_ServerSetUp));
        ms(benchmark::RegisterBenchmark("BM_ServerSetUpFloor", BM_ServerSetUpFloor));
        ms(benchmark::RegisterBenchmark("BM_ServerAll", BM_ServerAll));
        ms(benchmark::RegisterBenchmark("BM_ServerAllFloor", BM_ServerAllFloor));
    }
    bench::RatioReporter reporter({{"BM_FileSetUp", "BM_FileSetUpFloor", 0},
                                   {"BM_FileAll", "BM_FileAllFloor", 0},
                                   {"BM_ServerSetUp", "BM_ServerSetUpFloor", 0},
                                   {"BM_ServerAll", "BM_ServerAllFloor", 0},
                                   {"BM_FileSetUpWithoutIndexes", "BM_FileSetUp", 0}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // As a file of an earlier version: every row read and sorted.
    benchmark::ClearRegisteredBenchmarks();
    dropOrderIndexes();
    ms(benchmark::RegisterBenchmark("BM_FileSetUpWithoutIndexes", BM_FileSetUpWithoutIndexes));
    ms(benchmark::RegisterBenchmark("BM_FileAllWithoutIndexes", BM_FileAllWithoutIndexes));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
