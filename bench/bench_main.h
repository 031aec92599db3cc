// Shared main of the benchmarks: runs the registered benchmarks and then prints, for every
// pair registered with AddRatio, the time of one benchmark divided by the other's (medians
// when --benchmark_repetitions is given).
#pragma once

#include <string>

namespace sparvelune::bench {

// Prints "label: numerator / denominator" after the run. A baseline, when given, is
// subtracted from both times first (the cost both share, such as copying the input in).
void AddRatio(const std::string& label, const std::string& numerator,
              const std::string& denominator, const std::string& baseline = "");

}  // namespace sparvelune::bench
