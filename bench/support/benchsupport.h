#pragma once
// What every benchmark shares: the usual table followed by each measured step against its floor,
// and a demo farm made by terral-db in a folder of its own.
#include <QProcess>
#include <QString>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace bench {

// The process's peak resident memory so far.
inline double peakMemoryMiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0; // kilobytes on Linux
}

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    struct Ratio {
        std::string step;
        std::string floor;
        double target = 0; // 0: none to print
    };

    explicit RatioReporter(std::vector<Ratio> ratios)
        : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular), m_ratios(std::move(ratios))
    {
    }
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred) {
                Times &t = m_times[r.run_name.function_name];
                t.real += r.GetAdjustedRealTime();
                t.cpu += r.GetAdjustedCPUTime();
                ++t.runs;
            }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const Ratio &r : m_ratios) {
            const auto s = m_times.find(r.step), f = m_times.find(r.floor);
            if (s == m_times.end() || f == m_times.end())
                continue;
            // CPU time as well: on a busy machine the wall clock also measures the neighbours.
            std::printf("%s / %s = %.2f real, %.2f CPU", r.step.c_str(), r.floor.c_str(),
                        s->second.real / s->second.runs / (f->second.real / f->second.runs),
                        s->second.cpu / s->second.runs / (f->second.cpu / f->second.runs));
            if (r.target > 0)
                std::printf(" (target: at most %.2f)", r.target);
            std::printf("\n");
        }
    }

private:
    struct Times {
        double real = 0;
        double cpu = 0;
        int runs = 0;
    };
    std::vector<Ratio> m_ratios;
    std::map<std::string, Times> m_times;
};

// Runs `terral-db demo --escala scale` in folder and prints what it says; false, with the reason
// on standard error, when it fails.
inline bool makeDemoFarm(const QString &tool, const QString &folder, int scale)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(tool, {QStringLiteral("demo"), QStringLiteral("--escala"), QString::number(scale)});
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "terral-db demo --escala %d failed: %s\n", scale, p.readAllStandardError().constData());
        return false;
    }
    std::printf("%s", p.readAllStandardOutput().constData());
    return true;
}

} // namespace bench
