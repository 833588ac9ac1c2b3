// Runs every benchmark and prints one table: figure, value, unit, goal.

#include "goals.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace telvora::bench {

std::map<std::string, std::string> &goals()
{
    static std::map<std::string, std::string> table;
    return table;
}

namespace {

struct Row {
    std::string figure, value, unit, goal;
};

class TableReporter : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context &) override { return true; }

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.error_occurred) {
                m_rows.push_back({run.benchmark_name(), "failed", "", run.error_message});
                continue;
            }
            const std::string name = run.benchmark_name();
            auto goal = goals().find(run.run_name.function_name);
            char value[64];
            std::snprintf(value, sizeof value, "%.3f", run.GetAdjustedRealTime());
            m_rows.push_back({name, value, benchmark::GetTimeUnitString(run.time_unit),
                              goal == goals().end() ? "-" : goal->second});
            for (const auto &[counterName, counter] : run.counters) {
                std::snprintf(value, sizeof value, "%.3f", double(counter));
                auto counterGoal = goals().find(run.run_name.function_name + "/" + counterName);
                m_rows.push_back({name + " " + counterName, value, counterName,
                                  counterGoal == goals().end() ? "-" : counterGoal->second});
            }
        }
    }

    void Finalize() override
    {
        size_t widths[4] = {6, 5, 4, 4};
        for (const Row &row : m_rows) {
            widths[0] = std::max(widths[0], row.figure.size());
            widths[1] = std::max(widths[1], row.value.size());
            widths[2] = std::max(widths[2], row.unit.size());
            widths[3] = std::max(widths[3], row.goal.size());
        }
        auto line = [&](const Row &row) {
            std::printf("%-*s  %*s  %-*s  %s\n", int(widths[0]), row.figure.c_str(), int(widths[1]),
                        row.value.c_str(), int(widths[2]), row.unit.c_str(), row.goal.c_str());
        };
        line({"figure", "value", "unit", "goal"});
        for (const Row &row : m_rows)
            line(row);
        std::fflush(stdout);
    }

private:
    std::vector<Row> m_rows;
};

} // namespace
} // namespace telvora::bench

int main(int argc, char **argv)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Corvanta"));
    QCoreApplication::setApplicationName(QStringLiteral("TelvoraBench"));
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    telvora::bench::TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
