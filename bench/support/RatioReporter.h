#pragma once

// Every benchmark here reports ratios to an anchor measured in the same run, never bare times:
// the machines are shared and noisy, and only a ratio of figures taken side by side means much.
//
// Plugging a benchmark in: write bench/<name>.cpp (it becomes bench_<name>), register the subject
// and its anchor with BENCHMARK(...), and end main() with
//
//     int main(int argc, char** argv) {
//         return tova::bench::runRatios(argc, argv, {
//             {"what it is, subject / anchor time", "BM_Subject", "BM_Anchor", "", "(goal <= 2)"},
//             {"throughput, ours / plain", "BM_Ours", "BM_Plain", "bytes_per_second", ""},
//             {"p99 latency, ms", "BM_Load/50", "", "p99_ms", "(goal < 10)"},
//         });
//     }
//
// runRatios runs the named benchmarks in rounds (at least five): each round runs every one of
// them once, in the order they are first named, so a subject and its anchor alternate and share
// whatever the machine was doing at the time. Each ratio is taken within a round, and its median
// over the rounds is printed with the minimum and maximum. A ratio compares the time per
// iteration when its counter is empty (CPU time, or real time for a benchmark that asks for it
// with UseRealTime), otherwise the counter (state.counters[...] or
// "bytes_per_second" / "items_per_second"); without an anchor it prints the figure itself.
// Benchmarks are named as google-benchmark prints them, with their arguments ("BM_Lookup/8000")
// but without the "/real_time" suffix. A benchmark that no ratio names does not run.
//
// Options besides google-benchmark's own: --rounds=N (more rounds; never fewer than five). A
// --benchmark_filter runs only the named benchmarks that it matches. The exit status is non-zero
// when a benchmark fails or a ratio cannot be taken; a missed goal is printed, not failed on.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace tova::bench {

struct Ratio {
    std::string label;
    std::string subject;
    std::string anchor;   // empty: the subject's figure alone
    std::string counter;  // empty: seconds per iteration (real time)
    std::string goal;     // printed after the figures, e.g. "(goal <= 1.3)"
};

constexpr int kMinRounds = 5;

// The console table of google-benchmark, printed once for all rounds, keeping the figures of the
// benchmark that ran last.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    struct Sample {
        bool measured = false;
        double seconds = 0;  // per iteration
        std::map<std::string, double> counters;
    };

    explicit RatioReporter(size_t nameWidth)
        : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular),
          nameWidth_(nameWidth) {}

    bool ReportContext(const Context& context) override {
        if (!printedContext_) {
            printedContext_ = true;
            ConsoleReporter::ReportContext(context);
        }
        // Each round runs one benchmark at a time; keep the columns of the widest name.
        name_field_width_ = std::max({name_field_width_, context.name_field_width, nameWidth_});
        return true;
    }

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) {
                failed_ = true;
                continue;
            }
            // With --benchmark_repetitions a round's figure is the median of its repetitions.
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (!single && run.aggregate_name != "median") continue;
            Sample sample;
            sample.measured = true;
            // CPU time (system time included: the benchmark's thread, or every thread of the
            // process with MeasureProcessCPUTime) unless the benchmark measures real time
            // (UseRealTime, for work spread over threads): on a shared machine the wall clock of
            // a single thread counts the other processes' turns as well.
            const bool realTime = run.run_name.time_type.find("real_time") != std::string::npos;
            const double seconds = realTime ? run.real_accumulated_time : run.cpu_accumulated_time;
            if (run.iterations > 0) sample.seconds = seconds / static_cast<double>(run.iterations);
            for (const auto& [name, counter] : run.counters) sample.counters[name] = counter.value;
            last_[nameOf(run)] = sample;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Takes the figures of `name` from the benchmark that just ran; false if there are none.
    bool take(const std::string& name, Sample& out) {
        const auto it = last_.find(name);
        if (it == last_.end()) return false;
        out = it->second;
        last_.erase(it);
        return true;
    }

    bool failed() const { return failed_; }

protected:
    // Once per set of columns, not again each time the rounds alternate between benchmarks.
    void PrintHeader(const Run& run) override {
        std::string columns;
        for (const auto& counter : run.counters) columns += counter.first + '\n';
        if (headers_.insert(columns).second) ConsoleReporter::PrintHeader(run);
    }

    static std::string nameOf(const Run& run) {
        const benchmark::BenchmarkName& n = run.run_name;
        return n.args.empty() ? n.function_name : n.function_name + "/" + n.args;
    }

private:
    size_t nameWidth_;
    bool printedContext_ = false;
    bool failed_ = false;
    std::map<std::string, Sample> last_;
    std::set<std::string> headers_;
};

namespace detail {

// Takes --rounds=N out of the arguments (google-benchmark refuses flags it does not know).
inline int takeRounds(int& argc, char** argv, int rounds) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::atoi(argv[i] + 9);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return std::max(rounds, kMinRounds);
}

inline std::string escapeRegex(const std::string& text) {
    static const std::string special = R"(\^$.|?*+()[]{})";
    std::string out;
    for (char c : text) {
        if (special.find(c) != std::string::npos) out += '\\';
        out += c;
    }
    return out;
}

inline std::optional<double> figure(const RatioReporter::Sample& sample,
                                    const std::string& counter) {
    if (!sample.measured) return std::nullopt;
    if (counter.empty()) return sample.seconds;
    const auto it = sample.counters.find(counter);
    if (it == sample.counters.end()) return std::nullopt;
    return it->second;
}

}  // namespace detail

// The median of some figures (0 for none), for the rounds here and for a benchmark's own counters.
inline double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Runs the benchmarks the ratios name in interleaved rounds and prints each ratio's median with
// its range; returns main()'s exit status.
inline int runRatios(int argc, char** argv, const std::vector<Ratio>& ratios,
                     int rounds = kMinRounds) {
    rounds = detail::takeRounds(argc, argv, rounds);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    const std::string filter = benchmark::GetBenchmarkFilter();
    const bool everything = filter.empty() || filter == "." || filter == "all";
    const std::regex selected(everything ? "." : filter);
    std::vector<std::string> names;
    size_t width = 10;
    for (const Ratio& ratio : ratios)
        for (const std::string* name : {&ratio.subject, &ratio.anchor})
            if (!name->empty() && std::find(names.begin(), names.end(), *name) == names.end() &&
                std::regex_search(*name, selected)) {
                names.push_back(*name);
                width = std::max(width, name->size() + 24);  // room for "/min_time:0.500/real_time"
            }

    RatioReporter reporter(width);
    std::map<std::string, std::vector<RatioReporter::Sample>> samples;
    bool complete = true;
    for (int round = 0; round < rounds; ++round) {
        for (const std::string& name : names) {
            benchmark::RunSpecifiedBenchmarks(&reporter, "^" + detail::escapeRegex(name) + "(/|$)");
            RatioReporter::Sample sample;
            // A failed round keeps its place so that the rounds stay paired.
            if (!reporter.take(name, sample)) complete = false;
            samples[name].push_back(sample);
        }
    }
    benchmark::Shutdown();

    std::ostream& out = reporter.GetOutputStream();
    out << "\n" << rounds << " interleaved rounds; median (min .. max) of the per-round figures\n";
    for (const Ratio& ratio : ratios) {
        auto ran = [&](const std::string& name) {
            return std::find(names.begin(), names.end(), name) != names.end();
        };
        if (!ran(ratio.subject) || (!ratio.anchor.empty() && !ran(ratio.anchor)))
            continue;  // filtered out
        const std::vector<RatioReporter::Sample>& top = samples[ratio.subject];
        const std::vector<RatioReporter::Sample>& bottom = samples[ratio.anchor];
        // Pairs within a round only: a round where either side failed counts for nothing.
        std::vector<double> values;
        for (size_t i = 0; i < top.size(); ++i) {
            const std::optional<double> value = detail::figure(top[i], ratio.counter);
            if (!value) continue;
            if (ratio.anchor.empty()) {
                values.push_back(*value);
            } else if (i < bottom.size()) {
                const std::optional<double> base = detail::figure(bottom[i], ratio.counter);
                if (base && *base > 0) values.push_back(*value / *base);
            }
        }
        if (values.empty()) {
            out << ratio.label << ": not measured\n";
            complete = false;
            continue;
        }
        char figures[96];
        std::snprintf(figures, sizeof figures, "%.3g (%.3g .. %.3g)", median(values),
                      *std::min_element(values.begin(), values.end()),
                      *std::max_element(values.begin(), values.end()));
        out << ratio.label << ": " << figures << (ratio.goal.empty() ? "" : " ") << ratio.goal
            << "\n";
    }
    out.flush();
    return complete && !reporter.failed() ? 0 : 1;
}

}  // namespace tova::bench
