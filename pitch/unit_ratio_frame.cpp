// Why the unit-ratio hop needs no transform. At ratio 1 every bin k is its own target, and its
// frequency, turned back into a phase advance, is the measured advance of its analysis phase
// less a multiple of 2 pi (the wrap takes away an even multiple of pi). So the accumulated
// synthesis phase of bin k equals its analysis phase modulo 2 pi, bins 0 and 512 keep their
// sign through the phase 0 or -pi, and the rebuilt spectrum is [X0, 2 X1, ..., 2 X511, X512],
// X the transform of the windowed frame u. With X(N-k) = conj X(k) and N = 1024 its inverse is
//   y[n] = (X0 + (-1)^n X512 + 4 Re sum(k = 1 .. 511) X(k) e^(2 pi i k n / N)) / N,
// while the frame itself is
//   u[n] = (X0 + (-1)^n X512 + 2 Re sum(k = 1 .. 511) X(k) e^(2 pi i k n / N)) / N,
// so y[n] = 2 u[n] - (X0 + (-1)^n X512) / N, with X0 the sum and X512 the alternating sum of u.
// X0 + X512 and X0 - X512 are twice the sums E and O of the even and the odd samples, so
//   y[n] = 2 u[n] - E / 512 for even n and 2 u[n] - O / 512 for odd n:
// twice the frame less the mean of the 512 samples of its parity (a constant frame c thus
// comes back as c: bin 0 is the one bin not doubled). The sums run in 16 lanes of 64 samples
// joined pairwise, so their rounding stays within about 70 ulp of the sum of magnitudes, a
// few parts in 1e15 of the level.
#include "pitch/unit_ratio_frame.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sparvelune {

namespace {

// The largest magnitude of samples[0 .. count - 1]; notFinite is set when one is not finite. One
// pass without an early exit, four pairs of doubles at a time where SSE2 is there (every x86
// build), so that it runs at the speed of the loads: a sample that is not finite fails the
// comparison with the largest double (NaN included) and marks the signal. The peak is a
// maximum, the same in any order; a NaN that reaches it is of no account, as the signal is
// then marked.
double PeakMagnitude(const double* samples, int64_t count, bool& notFinite) noexcept {
  constexpr double kLargest = std::numeric_limits<double>::max();
  double peak = 0.0;
  int64_t i = 0;
#if defined(__SSE2__)
  constexpr int kPairs = 4;
  const __m128d largest = _mm_set1_pd(kLargest);
  const __m128d magnitudeBits = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
  __m128d peaks[kPairs];
  __m128d marks = _mm_setzero_pd();
  for (__m128d& pairPeak : peaks) pairPeak = _mm_setzero_pd();
  for (; i + 2 * kPairs <= count; i += 2 * kPairs) {
    for (int p = 0; p < kPairs; ++p) {
      const __m128d magnitude = _mm_and_pd(_mm_loadu_pd(samples + i + 2 * p), magnitudeBits);
      marks = _mm_or_pd(marks, _mm_cmpnle_pd(magnitude, largest));
      peaks[p] = _mm_max_pd(peaks[p], magnitude);
    }
  }
  notFinite |= _mm_movemask_pd(marks) != 0;
  for (const __m128d& pairPeak : peaks) {
    double lanes[2];
    _mm_storeu_pd(lanes, pairPeak);
    for (double lane : lanes) peak = lane > peak ? lane : peak;
  }
#endif
  for (; i < count; ++i) {
    const double magnitude = std::fabs(samples[i]);
    notFinite |= !(magnitude <= kLargest);
    peak = magnitude > peak ? magnitude : peak;
  }
  return peak;
}

bool ScaledPeakInRange(double peak, double scale) noexcept {
  peak *= std::fabs(scale);
  return peak == 0.0 || (peak >= kUnitRatioSmallestPeak && peak <= kUnitRatioLargestPeak);
}

}  // namespace

bool UnitRatioFormHolds(const double* samples, int64_t count, double scale) noexcept {
  bool notFinite = false;
  const double peak = PeakMagnitude(samples, count, notFinite);
  return !notFinite && ScaledPeakInRange(peak, scale);
}

// Rounding keeps the order of magnitudes, so once the peak so far reaches the range's bottom
// the final peak does too, and the bound keeps it within the top. Without an early answer the
// peak is that of the whole signal, as UnitRatioFormHolds finds it.
bool UnitRatioFormHoldsWithin(const double* samples, int64_t count, double scale,
                              double bound) noexcept {
  const double magnitude = std::fabs(scale);
  if (!(bound * magnitude <= kUnitRatioLargestPeak)) {
    return UnitRatioFormHolds(samples, count, scale);
  }
  constexpr int64_t kPart = 64;
  bool notFinite = false;  // stays false for finite samples
  double peak = 0.0;
  for (int64_t at = 0; at < count; at += kPart) {
    const double part = PeakMagnitude(samples + at, std::min(kPart, count - at), notFinite);
    peak = part > peak ? part : peak;
    if (peak * magnitude >= kUnitRatioSmallestPeak) return true;
  }
  return ScaledPeakInRange(peak, scale);
}

}  // namespace sparvelune
