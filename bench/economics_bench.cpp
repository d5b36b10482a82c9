// Season economics on the demo farm at `terral-db demo --escala 800` (45,600 plantings): the
// composer, against a floor measured in the same run that reads the same rows with one grouped
// join through SQLite's C API; the economics page opening (in the person's hands, the figures
// following from their own thread), and until its table and charts are drawn.
#include "support/benchsupport.h"
#include "economics/economicspage.h"
#include "economics/seasoneconomics.h"
#include "core/services.h"
#include "store/store.h"
#include "core/error.h"
#include "store/value.h"
#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <QFile>
#include <sqlite3.h>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int scale = 800;
std::unique_ptr<store::Store> g_store;

// Every planting with a start date, with its plot's area and, through the planting-key indexes,
// its input costs summed by situation and its harvest: what the composer reads, in one statement
// of grouped joins.
const char *floorSql = R"(
SELECT p.rowid, -1, p.DATINI, TOTAL(p.ESTSAC * p.PERSAC), TOTAL(t.ARETAL)
  FROM TRL140 p LEFT JOIN TRL080 t ON t.CODTAL = p.CODTAL WHERE p.DATINI IS NOT NULL GROUP BY p.rowid
UNION ALL
SELECT p.rowid, 0, i.SITPLA, TOTAL(i.CUSSEM), 0 FROM TRL140 p JOIN TRL150 i USING (CODSFR, CODTAL, DESCUL)
 WHERE p.DATINI IS NOT NULL GROUP BY p.rowid, i.SITPLA
UNION ALL
SELECT p.rowid, 1, i.SITPLA, TOTAL(i.CUSFER), 0 FROM TRL140 p JOIN TRL160 i USING (CODSFR, CODTAL, DESCUL)
 WHERE p.DATINI IS NOT NULL GROUP BY p.rowid, i.SITPLA
UNION ALL
SELECT p.rowid, 2, i.SITPLA, TOTAL(i.CUSFER), 0 FROM TRL140 p JOIN TRL170 i USING (CODSFR, CODTAL, DESCUL)
 WHERE p.DATINI IS NOT NULL GROUP BY p.rowid, i.SITPLA
UNION ALL
SELECT p.rowid, 3, i.SITPLA, TOTAL(i.CUSDIE), 0 FROM TRL140 p JOIN TRL180 i USING (CODSFR, CODTAL, DESCUL)
 WHERE p.DATINI IS NOT NULL GROUP BY p.rowid, i.SITPLA
UNION ALL
SELECT p.rowid, 4, NULL, TOTAL(h.QTDSAC * h.PERSAC), TOTAL(h.QTDSAC) FROM TRL140 p
  JOIN TRL200 h USING (CODSFR, CODTAL, DESCUL) WHERE p.DATINI IS NOT NULL GROUP BY p.rowid)";

void BM_EconomicsComposer(benchmark::State &state)
{
    size_t lines = 0;
    for (auto _ : state)
        lines = terral::economics::compose(*g_store, {}).size();
    state.counters["lines"] = double(lines);
}

void BM_GroupedJoinFloor(benchmark::State &state)
{
    // A connection of its own on the same file, with the store's page cache: the store keeps its
    // engine's handle to itself.
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(g_store->database().path()).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_exec(db, "PRAGMA cache_size=-32768", nullptr, nullptr, nullptr);
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, floorSql, -1, &stmt, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_close_v2(db);
        return;
    }
    size_t rows = 0;
    double sum = 0;
    for (auto _ : state) {
        rows = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            ++rows;
            benchmark::DoNotOptimize(sqlite3_column_text(stmt, 2));
            for (int c = 3; c < 5; ++c)
                sum += sqlite3_column_double(stmt, c);
        }
        sqlite3_reset(stmt);
    }
    benchmark::DoNotOptimize(sum);
    sqlite3_finalize(stmt);
    sqlite3_close_v2(db);
    state.counters["rows"] = double(rows);
}

// From the menu's click to the page drawn and in the person's hands: the filter lists filled, the
// figures started on their own thread, the page painted once into a picture of the window.
// The page shown at the size of the program's window.
std::unique_ptr<terral::EconomicsPage> shownPage()
{
    auto page = std::make_unique<terral::EconomicsPage>(*g_store);
    page->resize(1000, 700);
    page->show();
    QApplication::processEvents();
    return page;
}

void BM_PageOpens(benchmark::State &state)
{
    const auto shown = shownPage();
    terral::EconomicsPage &page = *shown;
    for (auto _ : state) {
        page.enter();
        benchmark::DoNotOptimize(page.grab());
        state.PauseTiming();
        page.waitForFigures();
        state.ResumeTiming();
    }
}

// From the click to the figures shown: the table and the four charts drawn.
void BM_PageShowsFigures(benchmark::State &state)
{
    const auto shown = shownPage();
    terral::EconomicsPage &page = *shown;
    for (auto _ : state) {
        page.enter();
        page.waitForFigures();
        benchmark::DoNotOptimize(page.grab());
    }
}

class QuietMessages : public terral::Messages
{
public:
    void error(const QString &text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
    void inform(const QString &) override {}
    bool confirm(const QString &, const QString &) override { return false; }
    Answer ask(const QString &) override { return Cancel; }
};

} // namespace

BENCHMARK(BM_EconomicsComposer)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_GroupedJoinFloor)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_PageOpens)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_PageShowsFigures)->Unit(benchmark::kMillisecond)->MinTime(3.0);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    store::valuetext::setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    terral::services().messages = std::make_unique<QuietMessages>();

    QTemporaryDir dir;
    if (!bench::makeDemoFarm(QStringLiteral(TERRAL_DB_TOOL), dir.path(), scale))
        return 1;
    try {
        g_store = store::Store::open(dir.filePath(QStringLiteral("TERRAL.mdb")));
    } catch (const terral::Error &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }

    bench::RatioReporter reporter({{"BM_EconomicsComposer", "BM_GroupedJoinFloor", 1.5}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    g_store.reset();
    return 0;
}
