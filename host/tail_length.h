// How long an effect's output rings on after its input stops: the longest delay plus the
// longest grain, once for the grains themselves and once more for every feedback pass until
// the level has fallen by 40 dB (each pass through the delay line keeps f / (1 + f) of the
// grains' level), at most a minute. The renderer's default tail and the plug-ins' tail length
// both come from here.
#pragma once

#include <algorithm>
#include <cmath>

namespace sparvelune::host {

inline constexpr double kLongestTailSeconds = 60.0;

inline double TailSeconds(double delayHighMs, double durationLowMs, double durationHighMs,
                          double feedback) {
  const double pass = (delayHighMs + std::max(durationHighMs, durationLowMs)) / 1000.0;
  double passes = 1.0;
  if (feedback > 0.0) passes += std::ceil(std::log(0.01) / std::log(feedback / (1.0 + feedback)));
  const double seconds = pass * passes;
  return std::isfinite(seconds) ? std::clamp(seconds, 0.0, kLongestTailSeconds)
                                : kLongestTailSeconds;
}

}  // namespace sparvelune::host
