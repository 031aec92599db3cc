// The per-bin steps of the phase vocoder that are not whole-array primitives: the phase of the
// two real bins, the wrapping of a phase deviation and the bin remapping. Kept apart from
// PitchShifter so that each can be checked on its own values.
#pragma once

#include <cmath>
#include <cstdint>

namespace sparvelune {

inline constexpr double kVocoderPi = 3.141592653589793;
inline constexpr double kVocoderHalfPi = 1.5707963267948966;
inline constexpr double kVocoderTwoOverPi = 0.6366197723675814;

// Phase of bin 0 or bin N/2, whose value is real: -pi when the value is negative or NaN, 0 for
// zero of either sign and for positive values (never +pi).
inline double RealBinPhase(double value) { return value >= 0.0 ? 0.0 : -kVocoderPi; }

// Brings a phase deviation into [-pi, pi]: q = d / pi truncated toward zero, an odd q moved one
// step away from zero, then d - q pi. So pi gives -pi, -pi gives pi, 1.5 pi gives -0.5 pi.
// A NaN stays NaN; values too large for an int keep the same rule in floating point.
inline double WrapPhase(double d) {
  const double x = d / kVocoderPi;
  if (std::fabs(x) < 1.0e9) {
    // n % 2 is 1 or -1 for odd n, with the sign of n: adding it moves n away from zero. No
    // branch on the parity, which is as good as random from bin to bin.
    const auto n = static_cast<int32_t>(x);
    return d - static_cast<double>(n + n % 2) * kVocoderPi;
  }
  double q = std::trunc(x);
  if (std::fmod(q, 2.0) != 0.0) q += q > 0.0 ? 1.0 : -1.0;
  return d - q * kVocoderPi;
}

// A bin's true frequency times the ratio, from its phase now and in the previous hop (which
// then takes the phase now): the advance less the bin's centre advance bin pi / 2, wrapped, is
// its deviation; the frequency is (bin + deviation 2 / pi) spacing. The vectorised passes give
// every bin these operations.
inline double EstimateFrequency(double phase, double& previous, double bin, double spacing,
                                double ratio) {
  const double advance = phase - previous;
  previous = phase;
  const double deviation = WrapPhase(bin * -kVocoderHalfPi + advance);
  return (bin * spacing + deviation * kVocoderTwoOverPi * spacing) * ratio;
}

// The move to target bins in its plain form, source by source (the shifter gathers target by
// target through a TargetBins table, with the same values bit for bit).
// Moves every source bin k to target floor(k * ratio + 0.5): magnitudes landing on one target
// add up, the frequency (times ratio) of the last source written stays. Targets outside
// 0 ... binCount - 1 are dropped, and so is a NaN product. The target arrays must be zeroed.
//
// The targets never decrease with k (a rounded product, a rounded sum and the truncation are
// all monotonic, and for a ratio that is not positive only target 0 is ever reached), so the
// sources of one target are consecutive and a target not seen before still holds its zero:
// the running sum stays in a register and starts from +0.0 at each new target, with no read
// of the element just stored or just zeroed.
inline void RemapBins(const double* magnitude, const double* frequency, double ratio,
                      double* targetMagnitude, double* targetFrequency, int32_t binCount) {
  const double limit = binCount;
  int32_t previous = -1;
  double sum = 0.0;
  double bin = 0.0;  // k as a double, counted rather than converted (exact far beyond 2^31)
  for (int32_t k = 0; k < binCount; ++k, bin += 1.0) {
    // For a value that is not negative, truncation is the floor.
    const double position = bin * ratio + 0.5;
    if (!(position >= 0.0 && position < limit)) {
      if (ratio > 0.0 && position >= limit) break;  // targets only grow from here
      continue;
    }
    const auto t = static_cast<int32_t>(position);
    sum = magnitude[k] + (t == previous ? sum : 0.0);
    previous = t;
    targetMagnitude[t] = sum;
    targetFrequency[t] = frequency[k] * ratio;
  }
}

}  // namespace sparvelune
