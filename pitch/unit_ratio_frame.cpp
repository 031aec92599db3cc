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
// comes back as c: bin 0 is the one bin not doubled). The two sums are compensated
// (each addition's rounding error is recovered exactly and added back), so the result is as
// accurate as the few roundings per sample allow, whatever cancels in the sums.
#include "pitch/unit_ratio_frame.h"

#include <cmath>
#include <limits>

namespace sparvelune {
namespace {

constexpr int32_t kFrameLength = 1024;
constexpr int32_t kLanes = 8;  // even lanes sum the even samples, odd lanes the odd ones

// sum + x = s + e exactly (s the rounded sum, e its rounding error).
inline void TwoSum(double sum, double x, double& s, double& e) {
  s = sum + x;
  const double b = s - sum;
  e = (sum - (s - b)) + (x - b);
}

// The compensated sum of one parity's lanes (lanes first, first + 2, ...).
double ParitySum(const double* sums, const double* errors, int32_t first) {
  double total = 0.0, error = 0.0;
  for (int32_t l = first; l < kLanes; l += 2) {
    double e;
    TwoSum(total, sums[l], total, e);
    error += e + errors[l];
  }
  return total + error;
}

}  // namespace

void AddUnitRatioFrame(const double* window, const double* inputFrame, double outputGain,
                       double* accumulator) noexcept {
  double u[kFrameLength];
  double sums[kLanes] = {}, errors[kLanes] = {};
  for (int32_t n = 0; n < kFrameLength; n += kLanes) {
    for (int32_t l = 0; l < kLanes; ++l) {
      const double x = window[n + l] * inputFrame[n + l];
      u[n + l] = x;
      double e;
      TwoSum(sums[l], x, sums[l], e);
      errors[l] += e;
    }
  }
  // y[n] = 2 (u[n] - halfMean) with halfMean the parity's mean over 2, that is its sum over
  // 1024; the step-by-step hop scales by ratio * gain / 4, and the factor 2 joins it exactly.
  const double halfMean[2] = {ParitySum(sums, errors, 0) * (1.0 / 1024.0),
                              ParitySum(sums, errors, 1) * (1.0 / 1024.0)};
  const double scale = outputGain * 0.5;
  for (int32_t n = 0; n < kFrameLength; n += 2) {
    accumulator[n] += window[n] * (u[n] - halfMean[0]) * scale;
    accumulator[n + 1] += window[n + 1] * (u[n + 1] - halfMean[1]) * scale;
  }
}

bool UnitRatioFormHolds(const double* samples, int64_t count, double scale) noexcept {
  double peak = 0.0;
  for (int64_t i = 0; i < count; ++i) {
    const double magnitude = std::fabs(samples[i]);
    // Fails for infinities and NaNs as well.
    if (!(magnitude <= std::numeric_limits<double>::max())) return false;
    peak = magnitude > peak ? magnitude : peak;
  }
  peak *= std::fabs(scale);
  return peak == 0.0 || (peak >= kUnitRatioSmallestPeak && peak <= kUnitRatioLargestPeak);
}

}  // namespace sparvelune
