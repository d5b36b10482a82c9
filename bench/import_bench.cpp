// A spreadsheet of 100,000 plantings imported as a person runs it from the command line
// (terral-db importar: start, read, judge every line, store in one transaction, exit) against the
// sqlite3 shell's .import of the same file into the same table of the same farm, which only
// splits the lines and stores their texts. Each run starts from a copy of the same farm (1,000
// plots, the crops and the season). The time measured is the child's own processor time; the
// wall clock and the child's peak memory are given beside it. The same import of 10,000 rows
// shows that memory does not grow with the file.
#include "support/benchsupport.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

QTemporaryDir g_dir;

QString path(const char *name) { return g_dir.filePath(QLatin1String(name)); }

struct ChildRun {
    bool ok = false;
    double peakMiB = 0;
    double cpuSeconds = 0;
    double wallSeconds = 0;
};

double seconds(const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

ChildRun runChild(const std::vector<std::string> &args)
{
    const QByteArray dir = QFile::encodeName(g_dir.path());
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.constData()) != 0 || !freopen("/dev/null", "w", stdout))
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

// The farm every run starts from.
void freshFarm()
{
    QFile::remove(path("TERRAL.mdb"));
    QFile::copy(path("farm.mdb"), path("TERRAL.mdb"));
}

int storedRows()
{
    QProcess p;
    p.start(QStringLiteral(SQLITE3_SHELL), {path("TERRAL.mdb"), QStringLiteral("SELECT COUNT(*) FROM TRL140")});
    p.waitForFinished();
    return p.readAllStandardOutput().trimmed().toInt();
}

void measure(benchmark::State &state, const std::vector<std::string> &args, int rows)
{
    double peak = 0, wall = 0;
    int runs = 0;
    for (auto _ : state) {
        freshFarm();
        const ChildRun r = runChild(args);
        if (!r.ok || storedRows() != rows) {
            state.SkipWithError("the import failed");
            return;
        }
        state.SetIterationTime(r.cpuSeconds);
        peak = std::max(peak, r.peakMiB);
        wall += r.wallSeconds;
        ++runs;
    }
    state.counters["peak_MiB"] = peak;
    state.counters["wall_ms"] = runs ? wall / runs * 1000 : 0;
}

std::vector<std::string> importar(const char *file) { return {TERRAL_DB_TOOL, "importar", "TRL140", file}; }

void import100k(benchmark::State &s) { measure(s, importar("plantios.csv"), 100000); }
void import10k(benchmark::State &s) { measure(s, importar("plantios10k.csv"), 10000); }
void import100kFloor(benchmark::State &s)
{
    measure(s, {SQLITE3_SHELL, "TERRAL.mdb", "-cmd", ".mode csv", "-cmd", ".separator ;", ".import --skip 1 plantios.csv TRL140"},
            100000);
}

// Plantings as a farmer's spreadsheet holds them: Brazilian dates and numbers, 1,000 plots.
bool writeSpreadsheet(const char *name, int rows)
{
    QFile f(path(name));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray out("Safra;Data Inicio;Talhão;Cultura;Data Colheita;Estimativa de Sacas Colhidas;Preço Estimado por Saca\r\n");
    for (int i = 0; i < rows; ++i) {
        const int day = 1 + (i / 1000) % 28, month = 1 + (i / 28000) % 12;
        out += QStringLiteral("2024/2025;%1/%2/2024;T%3;%4;%1/%2/2025;%5,%6;1.%7,50\r\n")
                   .arg(day, 2, 10, QLatin1Char('0'))
                   .arg(month, 2, 10, QLatin1Char('0'))
                   .arg(i % 1000, 4, 10, QLatin1Char('0'))
                   .arg(i % 2 ? QStringLiteral("Soja") : QStringLiteral("Milho"))
                   .arg(40 + i % 30)
                   .arg(i % 10)
                   .arg(100 + i % 900)
                   .toUtf8();
        if (out.size() > (1 << 20)) {
            f.write(out);
            out.clear();
        }
    }
    return f.write(out) == out.size();
}

bool makeFarm()
{
    QProcess p;
    p.setWorkingDirectory(g_dir.path());
    p.start(QStringLiteral(TERRAL_DB_TOOL), {QStringLiteral("criar")});
    if (!p.waitForFinished() || p.exitCode() != 0)
        return false;
    p.start(QStringLiteral(SQLITE3_SHELL),
            {path("TERRAL.mdb"),
             QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999) "
                            "INSERT INTO TRL080 (CODTAL) SELECT printf('T%04d', i) FROM n;"
                            "INSERT INTO TRL090 VALUES ('Soja'), ('Milho'); INSERT INTO TRL100 VALUES ('2024/2025');")});
    if (!p.waitForFinished() || p.exitCode() != 0)
        return false;
    return QFile::rename(path("TERRAL.mdb"), path("farm.mdb"));
}

} // namespace

BENCHMARK(import100k)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);
BENCHMARK(import100kFloor)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);
BENCHMARK(import10k)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(1.0);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!g_dir.isValid() || !makeFarm() || !writeSpreadsheet("plantios.csv", 100000)
        || !writeSpreadsheet("plantios10k.csv", 10000)) {
        std::fprintf(stderr, "could not prepare the farm and the spreadsheets\n");
        return 1;
    }
    bench::RatioReporter reporter({{"import100k", "import100kFloor", 2.0}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
