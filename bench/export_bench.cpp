// The search exports as a person runs them from the command line, each a whole process (start,
// open, export, exit), against the sqlite3 shell writing the same rows in the same order as CSV or
// as an HTML table: the pesticide context at escala 800, and the history export at escala 80 and
// 800 to show that it grows with its rows. The time measured is the child's own processor time
// (user and system), steadier on a shared machine than the wall clock, which is given beside it;
// so is each child's peak memory.
#include "support/benchsupport.h"
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Farm {
    QTemporaryDir dir;
    int scale = 0;
};
Farm g_small, g_large;

struct ChildRun {
    bool ok = false;
    double peakMiB = 0;
    double cpuSeconds = 0;
    double wallSeconds = 0;
};

double seconds(const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

// Runs the program in `folder` with standard output into `output` (or nowhere) and waits for it.
ChildRun runChild(const QString &folder, const std::vector<std::string> &args, const QString &output = {})
{
    const QByteArray dir = QFile::encodeName(folder);
    const QByteArray out = output.isEmpty() ? QByteArray("/dev/null") : QFile::encodeName(output);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.constData()) != 0)
            _exit(127);
        const int fd = open(out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0)
            _exit(127);
        std::vector<char *> argv;
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
        return {};
    return {WIFEXITED(status) && WEXITSTATUS(status) == 0, double(usage.ru_maxrss) / 1024.0,
            seconds(usage.ru_utime) + seconds(usage.ru_stime),
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
}

void measure(benchmark::State &state, const Farm &farm, const std::vector<std::string> &args,
             const QString &output = {})
{
    double peak = 0, wall = 0;
    int runs = 0;
    for (auto _ : state) {
        const ChildRun r = runChild(farm.dir.path(), args, output);
        if (!r.ok) {
            state.SkipWithError("the program failed");
            return;
        }
        state.SetIterationTime(r.cpuSeconds);
        peak = std::max(peak, r.peakMiB);
        wall += r.wallSeconds;
        ++runs;
    }
    state.counters["peak_MiB"] = peak;
    state.counters["wall_ms"] = runs ? wall / runs * 1000 : 0;
    const QString written = output.isEmpty() ? QString() : output;
    if (!written.isEmpty())
        state.counters["bytes"] = double(QFileInfo(written).size());
}

std::vector<std::string> cli(const char *context, const char *format)
{
    return {TERRAL_CLI_TOOL, "pesquisa", "--contexto", context, "--formato", format};
}

std::vector<std::string> shell(const Farm &farm, const char *mode, const char *table)
{
    return {SQLITE3_SHELL, mode, QFile::encodeName(farm.dir.filePath(QStringLiteral("TERRAL.mdb"))).toStdString(),
            std::string("SELECT * FROM ") + table + " ORDER BY 1"};
}

QString floorFile(const Farm &farm) { return farm.dir.filePath(QStringLiteral("floor.out")); }

void pesticideCsv(benchmark::State &s) { measure(s, g_large, cli("TDefensivo", "csv")); }
void pesticideCsvFloor(benchmark::State &s) { measure(s, g_large, shell(g_large, "-csv", "TRL170"), floorFile(g_large)); }
void pesticideWeb(benchmark::State &s) { measure(s, g_large, cli("TDefensivo", "html")); }
void pesticideWebFloor(benchmark::State &s) { measure(s, g_large, shell(g_large, "-html", "TRL170"), floorFile(g_large)); }
void historyCsvSmall(benchmark::State &s) { measure(s, g_small, cli("THistorico", "csv")); }
void historyCsvLarge(benchmark::State &s) { measure(s, g_large, cli("THistorico", "csv")); }

} // namespace

BENCHMARK(pesticideCsv)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);
BENCHMARK(pesticideCsvFloor)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);
BENCHMARK(pesticideWeb)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);
BENCHMARK(pesticideWebFloor)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);
BENCHMARK(historyCsvSmall)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(historyCsvLarge)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    g_small.scale = 80;
    g_large.scale = 800;
    for (Farm *f : {&g_small, &g_large})
        if (!bench::makeDemoFarm(QStringLiteral(TERRAL_DB_TOOL), f->dir.path(), f->scale))
            return 1;
    bench::RatioReporter reporter({{"pesticideCsv", "pesticideCsvFloor", 1.5},
                                   {"pesticideWeb", "pesticideWebFloor", 1.5},
                                   {"historyCsvLarge", "historyCsvSmall", 12.0}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
