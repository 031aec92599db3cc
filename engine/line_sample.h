// What the delay line may hold: finite samples of at most LineSampleLimit(fullScale) in
// magnitude.
//
// Every sample that enters the line (the input, and each feedback mix) passes through
// ToLineSample. A non-finite value becomes 0, so one NaN or infinity in the input, or in a
// feedback mix, cannot poison the grains cut from it or stay in the line under freeze or
// feedback. A finite value beyond the limit is held at the limit, so runaway feedback
// saturates instead of overflowing.
//
// The limit is 2^20 full scales (+120 dB): 2^35 at the 16-bit scale, about 2^51 at the 32-bit
// one. Ordinary signals stay far below it, so only a loop that runs away reaches it: measured
// over every value entering the line, the golden scenarios peak at 0.22 full scales and the
// built-in presets on full-scale square and tone inputs, in every pin format, below 2.
// What the largest line makes of every output, in full scales (L = 2^20 at the shifter's
// scale):
// - a windowed 1024-sample frame has bins of at most 1024 L, doubled 2048 L, and all 513
//   together at most 2^20 L, however the remapping gathers them;
// - the inverse transform (with its 1/1024) gives frame samples of at most 2 × 2^20 L / 1024
//   = 2^11 L, the synthesis window and the factor ratio / 4 (ratio at most 2) halve that, and
//   four frames overlap: the shifter's output is at most 2^12 L;
// - the grain gain (at most +24 dB, below 2^4) and 100 voices (below 2^7) give sums below
//   2^23 L = 2^43 full scales, and the mix is a weighted mean of such a sum and the dry input.
// With full scales of at most 2^31 every wet output stays below 2^74 (about 2e22), 2^54 below
// the largest float, so a 32-bit float output can carry it and a host can still raise it by
// hundreds of dB. Measured runaways peak at 35 times the limit with grains at 0 dB and at 560
// times with grains at +24 dB, near 2^29 full scales.
#pragma once

#include <algorithm>
#include <cmath>

namespace sparvelune {

inline constexpr double kLineLimitFullScales = 0x1p20;
// The most any wet output can reach with the line at its limit, in full scales (derived above).
inline constexpr double kWetOutputBoundFullScales = 0x1p43;

// The line's limit at the host's scale, for a host whose full scale is fullScale.
constexpr double LineSampleLimit(double fullScale) noexcept {
  return kLineLimitFullScales * fullScale;
}

inline double ToLineSample(double value, double limit) noexcept {
  if (!std::isfinite(value)) return 0.0;
  return std::clamp(value, -limit, limit);
}

// A sample read from the host as the engine uses it for the dry path: non-finite is 0.
inline double FiniteOrZero(double value) noexcept { return std::isfinite(value) ? value : 0.0; }

}  // namespace sparvelune
