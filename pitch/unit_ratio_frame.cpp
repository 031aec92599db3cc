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

#include <cmath>
#include <cstring>
#include <limits>

namespace sparvelune {
namespace {

constexpr int32_t kFrameLength = 1024;
constexpr int32_t kLanes = 16;  // lane l sums the samples n with n % 16 == l

// Two doubles, an even and an odd sample, in the compiler's vector extension (an SSE2
// register on x86). Multiplies and adds stay apart, as everywhere in the module.
typedef double Pair __attribute__((vector_size(16)));

inline Pair LoadPair(const double* p) {
  Pair v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void StorePair(double* p, Pair v) { std::memcpy(p, &v, sizeof v); }

}  // namespace

void AddUnitRatioFrame(const double* window, const double* inputFrame, double outputGain,
                       double* accumulator) noexcept {
  // Each of the 16 lanes sums 64 samples; the lanes of a parity are then added pairwise.
  Pair sums[kLanes / 2] = {};
  for (int32_t n = 0; n < kFrameLength; n += kLanes) {
    for (int32_t l = 0; l < kLanes / 2; ++l) {
      sums[l] += LoadPair(window + n + 2 * l) * LoadPair(inputFrame + n + 2 * l);
    }
  }
  for (int32_t width = kLanes / 4; width >= 1; width /= 2) {
    for (int32_t l = 0; l < width; ++l) sums[l] += sums[l + width];
  }
  // y[n] = 2 (u[n] - halfMean) with halfMean the parity's mean over 2, that is its sum over
  // 1024; the step-by-step hop scales by ratio * gain / 4, and the factor 2 joins it exactly.
  // u[n] = window[n] * inputFrame[n] is formed again, with the same rounding.
  const Pair halfMean = sums[0] * (1.0 / 1024.0);
  const double s = outputGain * 0.5;
  const Pair scale = {s, s};
  for (int32_t n = 0; n < kFrameLength; n += 2) {
    const Pair w = LoadPair(window + n);
    const Pair u = w * LoadPair(inputFrame + n);
    StorePair(accumulator + n, LoadPair(accumulator + n) + w * (u - halfMean) * scale);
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
