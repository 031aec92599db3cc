// Comparisons of rendered samples that plug-in tests share.
#pragma once

#include <cstddef>
#include <cstring>
#include <vector>

namespace sparvelune::testing {

// Bit for bit the same samples.
inline bool Identical(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// The sum of squares of samples[from, to), as far as there are samples.
inline double Energy(const std::vector<float>& samples, size_t from, size_t to) {
  double sum = 0.0;
  for (size_t i = from; i < to && i < samples.size(); ++i) sum += double(samples[i]) * samples[i];
  return sum;
}

}  // namespace sparvelune::testing
