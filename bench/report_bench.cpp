// The season result report ("Resultado da Safra") on a farm of 10,000 plantings and 100,000 input
// rows, against a floor measured in the same run: one SQLite statement, through the C API, that
// reads the same rows and columns and writes as many bytes as the report.
#include "store/database.h"
#include "reports/reportframe.h"
#include "reports/reportkinds.h"
#include "store/store.h"
#include "store/value.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int plantings = 10000;
constexpr int inputsPerPlanting = 10; // 4 seed lots, 2 fertilisers, 2 pesticides, 2 diesel expenses

// Any SQLite code other than OK, DONE or ROW prints the connection's message and aborts, so a
// failed setup step ends the program at once.
void check(int rc, sqlite3 *db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

// Inserts one row per call through a prepared statement.
class Inserter
{
public:
    Inserter(sqlite3 *db, const char *sql) : m_db(db) { check(sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr), db); }
    ~Inserter() { sqlite3_finalize(m_stmt); }
    // The fold binds the arguments in order to parameters 1, 2, and so on, with ++i making the
    // first index 1 as SQLite counts. It then steps once and resets the statement for the next
    // row.
    template <typename... T>
    void operator()(const T &...values)
    {
        int i = 0;
        (bind(++i, values), ...);
        check(sqlite3_step(m_stmt), m_db);
        sqlite3_reset(m_stmt);
    }

private:
    // The overload follows the argument's type: string literals go to const char *, values such as
    // 100.0 + p % 50 go to double, and 1 + i goes to int. Text is copied by SQLite.
    void bind(int i, const std::string &s) { sqlite3_bind_text(m_stmt, i, s.c_str(), int(s.size()), SQLITE_TRANSIENT); }
    void bind(int i, const char *s) { sqlite3_bind_text(m_stmt, i, s, -1, SQLITE_TRANSIENT); }
    void bind(int i, double d) { sqlite3_bind_double(m_stmt, i, d); }
    void bind(int i, int n) { sqlite3_bind_int(m_stmt, i, n); }
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

// A working folder with the generated farm, made once per run.
struct Farm {
    // Declared before store, so the store is destroyed and closed before the folder is removed.
    QTemporaryDir dir;
    std::unique_ptr<store::Store> store;

    Farm()
    {
        // Sets the locale store::valuetext uses to Brazilian Portuguese before the store opens.
        store::valuetext::setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
        // The report writes its file by a relative name, which reportBytes looks up in this
        // folder.
        QDir::setCurrent(dir.path());
        const QString path = dir.filePath(QStringLiteral("TERRAL.mdb"));
        store::Database::create(path);
        sqlite3 *db = nullptr;
        check(sqlite3_open(QFile::encodeName(path).constData(), &db), db);
        // All 120,000 inserts (10,000 plantings, 100,000 inputs, 10,000 harvests) run in one
        // transaction.
        check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
        {
            // The inner block finalizes these statements before COMMIT and sqlite3_close, which
            // cannot close a connection that still has statements open.
            Inserter planting(db, "INSERT INTO TRL140 VALUES (?,?,?,?,?,?,?)");
            Inserter seed(db, "INSERT INTO TRL150 VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)");
            Inserter fertiliser(db, "INSERT INTO TRL160 VALUES (?,?,?,?,?,?,?,?,?,?,?,?)");
            Inserter pesticide(db, "INSERT INTO TRL170 VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
            Inserter diesel(db, "INSERT INTO TRL180 VALUES (?,?,?,?,?,?,?,?,?,?,?)");
            Inserter harvest(db, "INSERT INTO TRL200 VALUES (?,?,?,?,?,?,?,?,?)");
            const char *situations[] = {"Planejado", "Solicitado", "Recebido", "Aplicado", "Cancelado"};
            const char *crops[] = {"Soja", "Milho", "Trigo", "Feijão"};
            int n = 0;
            for (int p = 0; p < plantings; ++p) {
                // Ten seasons in turn: p = 3 gives season 2018/19 and start date 2018-09-13.
                const std::string season = std::to_string(2015 + p % 10) + "/" + std::to_string(16 + p % 10);
                // Forty plantings to a plot: p = 0 to 39 share T1000, and p = 9999 is on T1249, so
                // there are 250 plots.
                const std::string plot = "T" + std::to_string(1000 + p / 40);
                // The crop changes every ten plantings and repeats after forty.
                const char *crop = crops[(p / 10) % 4];
                const std::string start = std::to_string(2015 + p % 10) + "-09-" + std::to_string(10 + p % 18);
                const std::string harvestDate = std::to_string(2016 + p % 10) + "-02-" + std::to_string(10 + p % 18);
                planting(season, start, plot, crop, harvestDate, 100.0 + p % 50, 55.5 + p % 7);
                // One counter runs across every input row, and a planting's ten inputs take ten
                // consecutive values. Each situation therefore occurs exactly twice per planting,
                // and 20,000 of the 100,000 inputs are Planejado, which floorSql leaves out.
                const auto situation = [&] { return situations[n++ % 5]; };
                for (int i = 0; i < 4; ++i)
                    seed(season, start, plot, crop, "Semente " + std::to_string(i), 12.5, 300000.0, 160.0, 85.0,
                         1200.0 + i * 10.25, situation(), "Ana", "Agro Sul");
                for (int i = 0; i < 2; ++i)
                    fertiliser(season, start, plot, crop, "NPK 04-14-08", 12.5, 1 + i, 2.5, 850.75 + i, situation(),
                               "Ana", "Coop");
                for (int i = 0; i < 2; ++i)
                    pesticide(season, start, plot, crop, "Fungicida", "Azoxistrobina", 12.5, 2, 0.5, 15,
                              430.2 + i, situation(), "Bruno", "Agro Sul");
                for (int i = 0; i < 2; ++i)
                    diesel(season, start, plot, crop, "Plantio", 12.5, 150.0, "Trator 2", 765.5 + i, situation(),
                           "Posto Central");
                harvest(season, harvestDate, plot, crop, harvestDate, 95.0 + p % 20, 60.25, "Cooperativa", 2.5);
            }
        }
        check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
        sqlite3_close(db);
        // The store opens the file only after the raw connection has committed and closed.
        store = store::Store::open(path);
    }
};

Farm &farm()
{
    // Built on the first call, by whichever benchmark runs first, and shared by all the rest.
    static Farm f;
    return f;
}

// Median single run of each, so the ratio the floor reports is not the noise of a busy machine.
std::vector<double> reportRuns;

// Sorts its own copy; an even count averages the middle two, so {3, 1, 2, 4} gives 2.5, and an
// empty list gives 0.
double median(std::vector<double> runs)
{
    std::sort(runs.begin(), runs.end());
    const size_t n = runs.size();
    return n == 0 ? 0 : n % 2 ? runs[n / 2] : (runs[n / 2 - 1] + runs[n / 2]) / 2;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

qint64 reportBytes()
{
    // Size of the report file in the farm's folder, which is 0 while no report has been written.
    return QFile(farm().dir.filePath(QString::fromLatin1(terral::document::html))).size();
}

void BM_SeasonResultReport(benchmark::State &state)
{
    Farm &f = farm();
    for (auto _ : state) {
        // Each run is also timed here into reportRuns, for the median BM_Floor compares with.
        const auto start = std::chrono::steady_clock::now();
        terral::generateReport(*f.store, terral::reportkind::seasonResult, {}, terral::OpenDocument::No);
        reportRuns.push_back(secondsSince(start));
    }
    state.counters["bytes"] = double(reportBytes());
}

// The two halves of the report: composing the lines, writing the file.
void BM_ComposeOnly(benchmark::State &state)
{
    Farm &f = farm();
    terral::LineBuffer buffer;
    for (auto _ : state)
        terral::composeReport(*f.store, buffer, terral::reportkind::seasonResult, {});
    state.counters["lines"] = buffer.size();
}

void BM_SaveOnly(benchmark::State &state)
{
    Farm &f = farm();
    terral::LineBuffer buffer;
    // Composed once outside the loop, so only the saving is timed.
    terral::composeReport(*f.store, buffer, terral::reportkind::seasonResult, {});
    for (auto _ : state)
        terral::document::save(buffer, QString::fromLatin1(terral::document::html));
    state.counters["lines"] = buffer.size();
}

// The same rows the report reads: each planting with its inputs not merely planned and its harvest.
const char *floorSql = R"(
SELECT p.*, i.DATINI, i.TIPSEM, i.AREUTI, i.POPPLA, i.PESSEM, i.PERGER, i.CUSSEM, i.SITPLA, NULL, NULL
  FROM TRL140 p JOIN TRL150 i USING (CODSFR, CODTAL, DESCUL) WHERE i.SITPLA <> 'Planejado' AND i.SITPLA <> ''
UNION ALL
SELECT p.*, i.DATAPL, i.DESFER, i.AREUTI, i.NRSAPL, i.DOSAPL, i.CUSFER, i.SITPLA, NULL, NULL, NULL
  FROM TRL140 p JOIN TRL160 i USING (CODSFR, CODTAL, DESCUL) WHERE i.SITPLA <> 'Planejado' AND i.SITPLA <> ''
UNION ALL
SELECT p.*, i.DATAPL, i.TRADEF, i.DESDEF, i.AREUTI, i.NRSAPL, i.DOSAPL, i.NRSDIA, i.CUSFER, i.SITPLA, NULL
  FROM TRL140 p JOIN TRL170 i USING (CODSFR, CODTAL, DESCUL) WHERE i.SITPLA <> 'Planejado' AND i.SITPLA <> ''
UNION ALL
SELECT p.*, i.DATAPL, i.OPRREA, i.AREUTI, i.CONLIT, i.EQPUTI, i.CUSDIE, i.SITPLA, NULL, NULL, NULL
  FROM TRL140 p JOIN TRL180 i USING (CODSFR, CODTAL, DESCUL) WHERE i.SITPLA <> 'Planejado' AND i.SITPLA <> ''
UNION ALL
SELECT p.*, h.DATCOL, h.QTDSAC, h.PERSAC, h.PERPER, NULL, NULL, NULL, NULL, NULL, NULL
  FROM TRL140 p JOIN TRL200 h USING (CODSFR, CODTAL, DESCUL)
ORDER BY 1, 2, 3, 4)";

void BM_Floor(benchmark::State &state)
{
    Farm &f = farm();
    const size_t bytes = size_t(reportBytes());
    if (bytes == 0) {
        state.SkipWithError("run the report first");
        return;
    }
    // A connection of its own on the same file, with the store's page cache: the store keeps its
    // engine's handle to itself.
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(f.store->database().path()).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    // A negative cache_size is in KiB, so -32768 gives 32 MiB.
    sqlite3_exec(db, "PRAGMA cache_size=-32768", nullptr, nullptr, nullptr);
    sqlite3_stmt *stmt = nullptr;
    // Prepared once; every iteration reruns the same statement after the reset below.
    check(sqlite3_prepare_v2(db, floorSql, -1, &stmt, nullptr), db);
    const std::string file = QFile::encodeName(f.dir.filePath(QStringLiteral("FLOOR.HTML"))).toStdString();
    std::string out;
    size_t rows = 0;
    std::vector<double> floorRuns;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        out.clear();
        out.reserve(bytes);
        rows = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            ++rows;
            const int n = sqlite3_column_count(stmt);
            // Every column's text is followed by CRLF, and a NULL column adds only the CRLF.
            for (int c = 0; c < n; ++c) {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
                if (text)
                    out.append(text, size_t(sqlite3_column_bytes(stmt, c)));
                out.append("\r\n");
            }
        }
        sqlite3_reset(stmt);
        // Pads with spaces or cuts to exactly the report's size, so both write the same number of
        // bytes. For example, 5,000,000 bytes of output against a 6,000,000-byte report gains
        // 1,000,000 spaces.
        out.resize(bytes, ' ');
        FILE *fp = std::fopen(file.c_str(), "wb");
        std::fwrite(out.data(), 1, out.size(), fp);
        std::fclose(fp);
        // The time includes writing and closing the file, as the report's time does.
        floorRuns.push_back(secondsSince(start));
    }
    sqlite3_finalize(stmt);
    sqlite3_close_v2(db);
    state.counters["rows"] = double(rows);
    // Ratio of median single runs; reportRuns holds every run of BM_SeasonResultReport in this
    // process.
    state.counters["report_over_floor"] = median(reportRuns) / median(floorRuns);
    state.counters["bytes"] = double(bytes);
}

} // namespace

// The report runs first: the floor writes as many bytes as it did.
BENCHMARK(BM_SeasonResultReport)->Unit(benchmark::kMillisecond)->MinTime(5.0);
BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond)->MinTime(5.0);
// The two halves run after the whole report and do not feed the ratio.
BENCHMARK(BM_ComposeOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SaveOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
