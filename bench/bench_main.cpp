// Runs the benchmarks with a reporter that also keeps each result, then prints the ratios.
#include "bench/bench_main.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace sparvelune::bench {
namespace {

struct Ratio {
  std::string label, numerator, denominator, baseline;
};

std::vector<Ratio>& Ratios() {
  static std::vector<Ratio> ratios;
  return ratios;
}

// Keeps the CPU time per iteration of every benchmark: the median aggregate when there are
// repetitions, else the single run.
class KeepingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const std::string name = run.run_name.str();
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        medians[name] = run.GetAdjustedCPUTime();
      } else if (run.run_type == Run::RT_Iteration) {
        singles[name] = run.GetAdjustedCPUTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  bool Find(const std::string& name, double& time) const {
    if (auto it = medians.find(name); it != medians.end()) {
      time = it->second;
      return true;
    }
    if (auto it = singles.find(name); it != singles.end()) {
      time = it->second;
      return true;
    }
    return false;
  }

 private:
  std::map<std::string, double> medians, singles;
};

void PrintRatios(const KeepingReporter& reporter) {
  if (Ratios().empty()) return;
  std::printf("\nRatios of CPU time (median of the repetitions when repeated):\n");
  for (const Ratio& ratio : Ratios()) {
    double top, bottom, base = 0.0;
    if (!reporter.Find(ratio.numerator, top) || !reporter.Find(ratio.denominator, bottom)) continue;
    if (!ratio.baseline.empty() && !reporter.Find(ratio.baseline, base)) continue;
    std::printf("  %-28s %6.3f\n", ratio.label.c_str(), (top - base) / (bottom - base));
  }
}

}  // namespace

void AddRatio(const std::string& label, const std::string& numerator,
              const std::string& denominator, const std::string& baseline) {
  Ratios().push_back({label, numerator, denominator, baseline});
}

}  // namespace sparvelune::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  sparvelune::bench::KeepingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  sparvelune::bench::PrintRatios(reporter);
  benchmark::Shutdown();
  return 0;
}
