#pragma once

// The console reporter of every benchmark here, keeping each benchmark's time and throughput so
// that main() can print the ratio to its anchor after the table. With repetitions the median
// counts.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace tova::bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred ||
                !(run.run_type == Run::RT_Iteration || run.aggregate_name == "median"))
                continue;
            const std::string& name = run.run_name.function_name;
            seconds_[name] = run.GetAdjustedRealTime();
            const auto rate = run.counters.find("bytes_per_second");
            if (rate != run.counters.end()) throughput_[name] = rate->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Zero for a benchmark that did not run (or failed).
    double time(const std::string& name) const { return find(seconds_, name); }
    double throughput(const std::string& name) const { return find(throughput_, name); }

    // "label: ratio (goal)" when both figures are there.
    static void printRatio(const char* label, double numerator, double denominator,
                           const char* goal) {
        if (numerator > 0 && denominator > 0)
            std::printf("%s: %.2f%s%s\n", label, numerator / denominator, goal ? " " : "",
                        goal ? goal : "");
    }

private:
    static double find(const std::map<std::string, double>& values, const std::string& name) {
        const auto it = values.find(name);
        return it == values.end() ? 0.0 : it->second;
    }

    std::map<std::string, double> seconds_;
    std::map<std::string, double> throughput_;
};

}  // namespace tova::bench
