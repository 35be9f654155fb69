#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

// A console reporter that also keeps what every run measured, so that a benchmark program can print
// its figures as ratios against baselines measured in the same run. A repeated benchmark is kept by
// its median under its function name ("BM_Fill"), a single run under its full name
// ("BM_Send/iterations:5/real_time").
//
// Every figure is printed in one form, "what: value[ unit] (target: at most N[ unit]; met)" (or
// "missed", or "(no target)" for a figure shown for its own sake), which scripts/bench.sh gathers
// into one table.
class RunFigures : public benchmark::ConsoleReporter
{
public:
    explicit RunFigures(OutputOptions options = OO_Defaults) : ConsoleReporter(options) { }

    void ReportRuns(const std::vector<Run> &runs) override;

    // Real time per iteration in nanoseconds; 0 for a run that was not measured.
    double nanoseconds(const std::string &run) const;
    // A user counter of the run; 0 when it was not reported.
    double counter(const std::string &run, const std::string &name) const;

    // Prints a figure against the bound it is to stay within (`unit`, "ms" or "KiB" say, empty for a
    // ratio), or without one.
    static void printFigure(const char *what, double value, const char *unit, std::optional<double> atMost);

    // Prints the ratio of the two runs' times when both were measured.
    void printRatio(const char *what, const std::string &measured, const std::string &baseline,
        std::optional<double> atMost) const;

    // The same for a user counter of the two runs.
    void printCounterRatio(const char *what, const std::string &measured, const std::string &baseline,
        const std::string &name, std::optional<double> atMost) const;

private:
    std::map<std::string, double> m_nanoseconds;
    std::map<std::string, double> m_counters;
};
