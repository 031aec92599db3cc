// The per-bin steps of the phase vocoder that are not whole-array primitives: the phase of the
// two real bins, the wrapping of a phase deviation and the bin remapping. Kept apart from
// PitchShifter so that each can be checked on its own values.
#pragma once

#include <cmath>
#include <cstdint>

namespace sparvelune {

inline constexpr double kVocoderPi = 3.141592653589793;

// Phase of bin 0 or bin N/2, whose value is real: -pi when the value is negative or NaN, 0 for
// zero of either sign and for positive values (never +pi).
inline double RealBinPhase(double value) { return value >= 0.0 ? 0.0 : -kVocoderPi; }

// Brings a phase deviation into [-pi, pi]: q = d / pi truncated toward zero, an odd q moved one
// step away from zero, then d - q pi. So pi gives -pi, -pi gives pi, 1.5 pi gives -0.5 pi.
// A NaN stays NaN.
//
// Written without branches or integer conversions so that a loop over the bins vectorises:
// adding and removing 2^52 rounds a magnitude below 2^52 to a whole number (one less when that
// went up gives the truncation, in any rounding mode); larger magnitudes are whole already.
// A whole number is odd when its half is not whole (halves are exact below 2^53; above, every
// double is even). q keeps the sign of d / pi, except that a q of zero is always +0.0, so that
// d - q pi gives d itself (-0.0 included).
inline double WholePart(double magnitude) {
  constexpr double kTwo52 = 4503599627370496.0;
  const double rounded = (magnitude + kTwo52) - kTwo52;
  const double floor = rounded > magnitude ? rounded - 1.0 : rounded;
  return magnitude < kTwo52 ? floor : magnitude;  // NaN stays NaN
}

inline double WrapPhase(double d) {
  const double x = d / kVocoderPi;
  const double whole = WholePart(std::fabs(x));
  const double half = whole * 0.5;
  const double q = whole + (WholePart(half) != half ? 1.0 : 0.0);
  return d - (x < 0.0 ? -q : q) * kVocoderPi;
}

// Moves every source bin k to target floor(k * ratio + 0.5): magnitudes landing on one target
// add up, the frequency (times ratio) of the last source written stays. Targets outside
// 0 ... binCount - 1 are dropped, and so is a NaN product. The target arrays must be zeroed.
//
// The sources of one target are consecutive (targets never decrease with k), so while the
// target repeats its running sum stays in a register instead of being read back from the
// element just stored; the value is the same either way, so any order stays correct.
inline void RemapBins(const double* magnitude, const double* frequency, double ratio,
                      double* targetMagnitude, double* targetFrequency, int32_t binCount) {
  const double limit = binCount;
  int32_t previous = -1;
  double sum = 0.0;
  for (int32_t k = 0; k < binCount; ++k) {
    // For a value that is not negative, truncation is the floor.
    const double position = k * ratio + 0.5;
    if (!(position >= 0.0 && position < limit)) {
      if (ratio > 0.0 && position >= limit) break;  // targets only grow from here
      continue;
    }
    const auto t = static_cast<int32_t>(position);
    sum = magnitude[k] + (t == previous ? sum : targetMagnitude[t]);
    previous = t;
    targetMagnitude[t] = sum;
    targetFrequency[t] = frequency[k] * ratio;
  }
}

}  // namespace sparvelune
