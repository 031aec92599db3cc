// What the delay line may hold: finite samples of at most kLineSampleLimit in magnitude.
//
// Every sample that enters the line (the input, and each feedback mix) passes through
// ToLineSample. A non-finite value becomes 0, so one NaN or infinity in the input, or in a
// feedback mix, cannot poison the grains cut from it or stay in the line under freeze or
// feedback. A finite value beyond the limit is held at the limit, so runaway feedback
// saturates instead of overflowing.
//
// The limit, 2^400 (about 2.6e120 at the host's scale), is far above any signal a host
// carries (2^31 for 32-bit integers, about 3.4e38 for 32-bit floats), so ordinary input is
// never changed. Divided by the full scale (2^15 or just under 2^31) it is at most 2^385 at
// the pitch shifter's scale. There the 1024-point transform of a windowed frame reaches at
// most 2^395 per bin, and its square 2^790 is well inside the double range; the shifter's
// output, the grain gain (up to 24 dB), the voices (up to 100) and the mix add fewer than
// 2^40 more, so every sum in the sample loop stays finite.
#pragma once

#include <algorithm>
#include <cmath>

namespace sparvelune {

inline constexpr double kLineSampleLimit = 0x1p400;

inline double ToLineSample(double value) noexcept {
  if (!std::isfinite(value)) return 0.0;
  return std::clamp(value, -kLineSampleLimit, kLineSampleLimit);
}

// A sample read from the host as the engine uses it for the dry path: non-finite is 0.
inline double FiniteOrZero(double value) noexcept { return std::isfinite(value) ? value : 0.0; }

}  // namespace sparvelune
