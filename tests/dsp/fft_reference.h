// A plain reference for the real FFT tests: the direct DFT of a real sequence in long double,
// returned in the packed layout, and a few helpers to compare spectra.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace sparvelune::testing {

inline std::vector<double> RandomSignal(int64_t n, uint32_t seed) {
  std::mt19937 generator(seed);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  std::vector<double> x(static_cast<size_t>(n));
  for (double& v : x) v = uniform(generator);
  return x;
}

// X_k = sum x_n e^(-2 pi i k n / N) for k = 0 .. N/2, packed: Re X0, Re X1, Im X1, ..., Re X(N/2).
inline std::vector<long double> DirectDft(const std::vector<double>& x) {
  const int64_t n = static_cast<int64_t>(x.size());
  std::vector<long double> cosine(static_cast<size_t>(n)), sine(static_cast<size_t>(n));
  for (int64_t j = 0; j < n; ++j) {
    const long double angle = 2.0L * std::numbers::pi_v<long double> * static_cast<long double>(j) /
                              static_cast<long double>(n);
    cosine[j] = std::cos(angle);
    sine[j] = std::sin(angle);
  }
  std::vector<long double> packed(static_cast<size_t>(n));
  for (int64_t k = 0; k <= n / 2; ++k) {
    long double re = 0, im = 0;
    int64_t index = 0;
    for (int64_t t = 0; t < n; ++t) {
      re += x[t] * cosine[index];
      im -= x[t] * sine[index];
      index += k;
      if (index >= n) index -= n;
    }
    if (k == 0) {
      packed[0] = re;
    } else if (2 * k == n) {
      packed[n - 1] = re;
    } else {
      packed[2 * k - 1] = re;
      packed[2 * k] = im;
    }
  }
  return packed;
}

inline long double Rms(const std::vector<long double>& v) {
  long double sum = 0;
  for (long double e : v) sum += e * e;
  return std::sqrt(sum / static_cast<long double>(v.size()));
}

// Largest |a[i] * factor - b[i]| relative to the RMS of b.
template <class A, class B>
double RelativeError(const std::vector<A>& a, long double factor, const std::vector<B>& b) {
  long double worst = 0, sum = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    worst = std::max(worst, std::fabs(static_cast<long double>(a[i]) * factor - b[i]));
    sum += static_cast<long double>(b[i]) * b[i];
  }
  return static_cast<double>(worst / std::sqrt(sum / static_cast<long double>(b.size())));
}

}  // namespace sparvelune::testing
