// The test signal and the comparisons of rendered samples that plug-in tests share.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

namespace sparvelune::testing {

// A decaying sine over a slowly gliding one, so that no two stretches of it are alike; phase
// shifts the first (another channel's signal).
inline std::vector<float> TestSignal(size_t length, double phase = 0.0) {
  std::vector<float> signal(length);
  for (size_t i = 0; i < length; ++i) {
    const double t = static_cast<double>(i);
    signal[i] = static_cast<float>(0.5 * std::sin(0.031 * t + phase) * std::exp(-1e-5 * t) +
                                   0.2 * std::sin(0.0071 * t * (1.0 + 1e-5 * t)));
  }
  return signal;
}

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
