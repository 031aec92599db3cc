// Shared main of the benchmarks: runs the registered benchmarks and then prints, for every
// pair registered with AddRatio, the time of one benchmark divided by the other's (medians
// when --benchmark_repetitions is given).
#pragma once

#include <functional>
#include <string>

namespace sparvelune::bench {

// The results of a run, for summaries printed after it: medians of the repetitions when
// repeated, else the single run. Both return false for a benchmark or counter not run.
class Results {
 public:
  virtual ~Results() = default;
  // CPU seconds per iteration.
  virtual bool Seconds(const std::string& name, double& seconds) const = 0;
  // A user counter's value.
  virtual bool Counter(const std::string& name, const std::string& counter,
                       double& value) const = 0;
};

// Calls print with the results after the run (after the ratios).
void AddSummary(std::function<void(const Results&)> print);

// Prints "label: numerator / denominator" after the run. A baseline, when given, is
// subtracted from both times first (the cost both share, such as copying the input in).
void AddRatio(const std::string& label, const std::string& numerator,
              const std::string& denominator, const std::string& baseline = "");

}  // namespace sparvelune::bench
