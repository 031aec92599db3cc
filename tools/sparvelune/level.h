// The output level: a gain after the effect, a soft limiter, and peak normalisation.
#pragma once

#include <optional>

namespace sparvelune::tools {

struct LevelOptions {
  double gainDb = 0.0;                  // --gain, applied to both outputs after the effect
  bool limit = false;                   // --limit
  std::optional<double> normalizeDbfs;  // --normalize: the peak the whole render is scaled to
};

// The soft limiter of --limit: samples up to kLimitKnee (-6 dBFS) pass unchanged; above it they
// bend smoothly (a tanh curve, continuous in value and slope) towards kLimitCeiling (-0.1 dBFS),
// which they never pass. Nothing clips; loud peaks are rounded off, not cut.
inline constexpr double kLimitKnee = 0.5;
inline constexpr double kLimitCeiling = 0.98855309465693886;  // 10^(-0.1/20)
double SoftLimit(double sample);

// The factor of a level in dB.
double DbToFactor(double db);

}  // namespace sparvelune::tools
