/*
 * Keeps the times and counters of finished runs in two maps while the usual console output goes
 * on, and prints figures and ratios from them. The library fills the maps through ReportRuns(), so
 * the lookups and ratios are of use only after the benchmarks have run. A name that was not
 * measured reads as 0, and the ratio methods then print nothing.
 */
#include "RunFigures.h"

#include <cstdio>

namespace {

double valueOf(const std::map<std::string, double> &values, const std::string &key)
{
    const auto found = values.find(key);
    return found == values.end() ? 0 : found->second;
}

} // namespace

void RunFigures::ReportRuns(const std::vector<Run> &runs)
{
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs) {
        std::string key;
        // Repetitions of one benchmark share a full name, so the last overwrites the others; means
        // and deviations are skipped.
        if (run.run_type == Run::RT_Iteration)
            key = run.benchmark_name();
        else if (run.aggregate_name == "median")
            key = run.run_name.function_name;
        else
            continue;
        // The adjusted time is per iteration in the run's own unit, and the multiplier is that
        // unit's count in a second: 2.5 ms gives 2.5 * 1e9 / 1e3 = 2,500,000.
        m_nanoseconds[key]
            = run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
        for (const auto &[name, value] : run.counters)
            m_counters[key + '/' + name] = value.value;
    }
}

double RunFigures::nanoseconds(const std::string &run) const
{
    return valueOf(m_nanoseconds, run);
}

double RunFigures::counter(const std::string &run, const std::string &name) const
{
    return valueOf(m_counters, run + '/' + name);
}

void RunFigures::printFigure(const char *what, double value, const char *unit, std::optional<double> atMost)
{
    const std::string space = *unit ? " " : "";
    std::printf("%s: %.2f%s%s", what, value, space.c_str(), unit);
    if (atMost)
        std::printf(" (target: at most %.2f%s%s; %s)\n", *atMost, space.c_str(), unit,
            value <= *atMost ? "met" : "missed");
    else
        std::printf(" (no target)\n");
}

void RunFigures::printRatio(const char *what, const std::string &measured, const std::string &baseline,
    std::optional<double> atMost) const
{
    const double m = nanoseconds(measured);
    const double b = nanoseconds(baseline);
    if (m > 0 && b > 0)
        printFigure(what, m / b, "", atMost);
}

void RunFigures::printCounterRatio(const char *what, const std::string &measured, const std::string &baseline,
    const std::string &name, std::optional<double> atMost) const
{
    const double m = counter(measured, name);
    const double b = counter(baseline, name);
    if (m > 0 && b > 0)
        printFigure(what, m / b, "", atMost);
}
