#include "support/benchsupport.h"
#include "jetfarm.h"
#include "oldfile/conversion.h"
#include "store/schema.h"
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

// terral-db demo --escala 800: 100,000 rows in the largest table.
constexpr int scale = 800;
QString g_jet;
QString g_folder;


// The floor: an independent reader of the same file writing every table as CSV, thrown away.
void mdbExportFloor(benchmark::State &state)
{
    for (auto _ : state) {
        for (const store::Table &t : store::schema::tables()) {
            QProcess p;
            p.setStandardOutputFile(QProcess::nullDevice());
            p.start(QStringLiteral("mdb-export"), {g_jet, QLatin1String(t.name)});
            if (!p.waitForFinished(600000) || p.exitCode() != 0) {
                state.SkipWithError("mdb-export failed");
                return;
            }
        }
    }
}

// The whole conversion: read, written, synced and checked, into a new file.
void convert(benchmark::State &state)
{
    const QString destination = g_folder + QStringLiteral("/convertido.mdb");
    qint64 rows = 0;
    for (auto _ : state) {
        const oldfile::ConversionSummary summary = oldfile::convertTo(g_jet, destination);
        state.PauseTiming();
        rows = 0;
        for (const auto &table : summary.rows)
            rows += table.second;
        QFile::remove(destination);
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
    state.counters["peak_MiB"] = bench::peakMemoryMiB();
}

// Wall clock: the floor's work is done by child processes, which the CPU time does not count.
BENCHMARK(mdbExportFloor)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(convert)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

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
    g_folder = dir.path();
    g_jet = dir.filePath(QStringLiteral("anterior.mdb"));
    try {
        const int rows = jetfixture::writeFarmAsJet(dir.filePath(QStringLiteral("TERRAL.mdb")), g_jet);
        std::fprintf(stderr, "%d rows written as the earlier version's file (%lld bytes)\n", rows,
                     static_cast<long long>(QFile(g_jet).size()));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "cannot write the earlier version's file: %s\n", e.what());
        return 1;
    }

    bench::RatioReporter reporter({{"convert", "mdbExportFloor", 2.0}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
