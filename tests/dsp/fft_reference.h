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

// cos and sin of 2 pi j / n for j < n in long double, as products of a coarse and a fine
// table (1024 steps) so that large n costs few library calls; the error stays near 1e-19.
inline void UnitCircleTable(int64_t n, std::vector<long double>& cosine,
                            std::vector<long double>& sine) {
  constexpr int64_t kFine = 1024;
  const int64_t coarseCount = (n + kFine - 1) / kFine;
  const long double step = 2.0L * std::numbers::pi_v<long double> / static_cast<long double>(n);
  std::vector<long double> fc(kFine), fs(kFine), cc(coarseCount), cs(coarseCount);
  for (int64_t j = 0; j < kFine; ++j) {
    fc[j] = std::cos(step * static_cast<long double>(j));
    fs[j] = std::sin(step * static_cast<long double>(j));
  }
  for (int64_t j = 0; j < coarseCount; ++j) {
    cc[j] = std::cos(step * static_cast<long double>(j * kFine));
    cs[j] = std::sin(step * static_cast<long double>(j * kFine));
  }
  cosine.resize(static_cast<size_t>(n));
  sine.resize(static_cast<size_t>(n));
  for (int64_t j = 0; j < n; ++j) {
    const int64_t c = j / kFine, f = j % kFine;
    cosine[j] = cc[c] * fc[f] - cs[c] * fs[f];
    sine[j] = cs[c] * fc[f] + cc[c] * fs[f];
  }
}

// X_k = sum x_n e^(-2 pi i k n / N) for k = 0 .. N/2, packed: Re X0, Re X1, Im X1, ..., Re X(N/2).
inline std::vector<long double> DirectDft(const std::vector<double>& x) {
  const int64_t n = static_cast<int64_t>(x.size());
  std::vector<long double> cosine, sine;
  UnitCircleTable(n, cosine, sine);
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

// Chosen bins X_k of the DFT by direct sums in long double.
struct Bin {
  int64_t k;
  long double re, im;
};
inline std::vector<Bin> DirectBins(const std::vector<double>& x, const std::vector<int64_t>& ks) {
  const int64_t n = static_cast<int64_t>(x.size());
  std::vector<long double> cosine, sine;
  UnitCircleTable(n, cosine, sine);
  std::vector<Bin> bins;
  for (const int64_t k : ks) {
    Bin bin{k, 0, 0};
    int64_t index = 0;
    for (int64_t t = 0; t < n; ++t) {
      bin.re += x[t] * cosine[index];
      bin.im -= x[t] * sine[index];
      index = (index + k) & (n - 1);
    }
    bins.push_back(bin);
  }
  return bins;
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
