// Runs the benchmarks with a reporter that also keeps each result, then prints the ratios.
#include "bench/bench_main.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace sparvelune::bench {
namespace {

// Names are matched exactly against those the benchmarks run under, arguments included, such as
// "BM_Lv2Run/64". An empty baseline means nothing is subtracted.
struct Ratio {
  std::string label, numerator, denominator, baseline;
};

// A local static, built on the first call, because benchmark files add to the list from
// initializers of their own globals, which may run before this file's globals are set up.
std::vector<Ratio>& Ratios() {
  static std::vector<Ratio> ratios;
  return ratios;
}

std::vector<std::function<void(const Results&)>>& Summaries() {
  static std::vector<std::function<void(const Results&)>> summaries;
  return summaries;
}

// Keeps the CPU time per iteration (in seconds) and the counters of every benchmark: the
// median aggregate when there are repetitions, else the single run.
class KeepingReporter : public benchmark::ConsoleReporter, public Results {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const std::string name = run.run_name.str();
      // The adjusted time is per iteration in the run's own unit: 2.5 in microseconds, with
      // multiplier 1e6, is kept as 2.5e-6. Ratios can therefore mix benchmarks that report in
      // different units.
      Kept kept{run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit), {}};
      for (const auto& [counter, value] : run.counters) kept.counters[counter] = value.value;
      // run_name has no aggregate suffix, so a median is stored under the same name as its
      // repetitions. Other aggregates, such as the mean, are not kept.
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        medians[name] = kept;
      } else if (run.run_type == Run::RT_Iteration) {
        singles[name] = kept;
      }
    }
    // The override replaces the console output, so the base class has to be called for the usual
    // table to appear.
    ConsoleReporter::ReportRuns(runs);
  }

  bool Find(const std::string& name, double& time) const { return Seconds(name, time); }

  bool Seconds(const std::string& name, double& seconds) const override {
    const Kept* kept = Lookup(name);
    if (kept == nullptr) return false;
    seconds = kept->seconds;
    return true;
  }

  bool Counter(const std::string& name, const std::string& counter, double& value) const override {
    const Kept* kept = Lookup(name);
    if (kept == nullptr) return false;
    const auto it = kept->counters.find(counter);
    if (it == kept->counters.end()) return false;
    value = it->second;
    return true;
  }

 private:
  struct Kept {
    double seconds;
    std::map<std::string, double> counters;
  };

  const Kept* Lookup(const std::string& name) const {
    // The median comes first because singles holds just the last repetition, each one having
    // overwritten the one before.
    if (auto it = medians.find(name); it != medians.end()) return &it->second;
    if (auto it = singles.find(name); it != singles.end()) return &it->second;
    return nullptr;
  }

  std::map<std::string, Kept> medians, singles;
};

void PrintRatios(const KeepingReporter& reporter) {
  if (Ratios().empty()) return;
  std::printf("\nRatios of CPU time (median of the repetitions when repeated):\n");
  for (const Ratio& ratio : Ratios()) {
    double top, bottom, base = 0.0;
    // A ratio is left out when a benchmark it names did not run, for example because of a filter.
    if (!reporter.Find(ratio.numerator, top) || !reporter.Find(ratio.denominator, bottom)) continue;
    if (!ratio.baseline.empty() && !reporter.Find(ratio.baseline, base)) continue;
    // With times 5 and 3 and a baseline of 1 this prints (5 - 1) / (3 - 1) = 2; without a
    // baseline, base stays 0.
    std::printf("  %-28s %6.3f\n", ratio.label.c_str(), (top - base) / (bottom - base));
  }
}

}  // namespace

void AddSummary(std::function<void(const Results&)> print) {
  Summaries().push_back(std::move(print));
}

void AddRatio(const std::string& label, const std::string& numerator,
              const std::string& denominator, const std::string& baseline) {
  Ratios().push_back({label, numerator, denominator, baseline});
}

}  // namespace sparvelune::bench

int main(int argc, char** argv) {
  // Initialize removes the flags it knows from argv, so whatever remains is reported as
  // unrecognized and ends the program.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  sparvelune::bench::KeepingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  sparvelune::bench::PrintRatios(reporter);
  for (const auto& print : sparvelune::bench::Summaries()) print(reporter);
  benchmark::Shutdown();
  return 0;
}
