// Runs every benchmark (or those matching --benchmark_filter) several times and prints one
// table: figure, min, median, max, unit, goal. The goal is judged on the median: one run cannot
// tell a regression from the noise of a shared machine.

#include "fixtures.h"
#include "goals.h"

#include <QGuiApplication>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace telvora::bench {

std::map<std::string, std::string> &goals()
{
    static std::map<std::string, std::string> table;
    return table;
}

namespace {

std::vector<std::function<void()>> &fixtureReleases()
{
    static std::vector<std::function<void()>> releases;
    return releases;
}

} // namespace

void addFixtureRelease(std::function<void()> release)
{
    fixtureReleases().push_back(std::move(release));
}

void releaseFixtures()
{
    auto &releases = fixtureReleases();
    while (!releases.empty()) {
        std::function<void()> release = std::move(releases.back());
        releases.pop_back();
        release();
    }
}

namespace {

constexpr int kDefaultRepetitions = 3;

// One figure over its repetitions, in the order the figures first came.
struct Figure {
    std::string name, unit, goal;
    std::vector<double> values;
};

class TableReporter : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context &) override { return true; }

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Aggregate)
                continue;
            const std::string name = run.benchmark_name();
            if (run.error_occurred) {
                m_failures.push_back(name + ": " + run.error_message);
                continue;
            }
            const std::string function = run.run_name.function_name;
            add(name, benchmark::GetTimeUnitString(run.time_unit), function, run.GetAdjustedRealTime());
            for (const auto &[counterName, counter] : run.counters)
                add(name + " " + counterName, counterName, function + "/" + counterName, double(counter));
        }
    }

    void Finalize() override
    {
        struct Row {
            std::string cells[6];
        };
        std::vector<Row> rows{{{"figure", "min", "median", "max", "unit", "goal"}}};
        for (Figure &figure : m_figures) {
            std::vector<double> &v = figure.values;
            std::sort(v.begin(), v.end());
            // The lower median for an even count: a figure never reads better than one run did.
            const double median = v[(v.size() - 1) / 2];
            rows.push_back({{figure.name, format(v.front()), format(median), format(v.back()), figure.unit, figure.goal}});
        }
        size_t widths[6] = {};
        for (const Row &row : rows) {
            for (int i = 0; i < 6; ++i)
                widths[i] = std::max(widths[i], row.cells[i].size());
        }
        for (const Row &row : rows) {
            std::printf("%-*s  %*s  %*s  %*s  %-*s  %s\n", int(widths[0]), row.cells[0].c_str(), int(widths[1]),
                        row.cells[1].c_str(), int(widths[2]), row.cells[2].c_str(), int(widths[3]),
                        row.cells[3].c_str(), int(widths[4]), row.cells[4].c_str(), row.cells[5].c_str());
        }
        for (const std::string &failure : m_failures)
            std::printf("failed: %s\n", failure.c_str());
        std::fflush(stdout);
    }

    bool failed() const { return !m_failures.empty(); }

private:
    static std::string format(double value)
    {
        char text[64];
        std::snprintf(text, sizeof text, "%.3f", value);
        return text;
    }

    void add(const std::string &name, const std::string &unit, const std::string &goalKey, double value)
    {
        auto it = std::find_if(m_figures.begin(), m_figures.end(), [&](const Figure &f) { return f.name == name; });
        if (it == m_figures.end()) {
            const auto goal = goals().find(goalKey);
            m_figures.push_back({name, unit, goal == goals().end() ? "-" : goal->second, {}});
            it = m_figures.end() - 1;
        }
        it->values.push_back(value);
    }

    std::vector<Figure> m_figures;
    std::vector<std::string> m_failures;
};

} // namespace
} // namespace telvora::bench

int main(int argc, char **argv)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Corvanta"));
    QCoreApplication::setApplicationName(QStringLiteral("TelvoraBench"));
    QStandardPaths::setTestModeEnabled(true);
    // A window of the screens' benchmarks needs the GUI (offscreen: scripts/bench sets it).
    QGuiApplication app(argc, argv);

    // Repeated by default; --benchmark_repetitions=N given on the command line wins.
    std::vector<char *> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=" + std::to_string(telvora::bench::kDefaultRepetitions);
    if (std::none_of(args.begin(), args.end(), [](const char *a) { return std::strncmp(a, "--benchmark_repetitions", 23) == 0; }))
        args.insert(args.begin() + 1, repetitions.data());
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    telvora::bench::TableReporter reporter;
    const size_t ran = benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Before the application object goes: the fixtures own connections, threads and timers.
    telvora::bench::releaseFixtures();
    if (ran == 0)
        std::fprintf(stderr, "No benchmark matches the filter.\n");
    return reporter.failed() || ran == 0 ? 1 : 0;
}
