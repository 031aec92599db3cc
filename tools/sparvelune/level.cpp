// Gain and soft limiting.
#include "tools/sparvelune/level.h"

#include <cmath>

namespace sparvelune::tools {

double SoftLimit(double sample) {
  const double magnitude = std::fabs(sample);
  // Written as a negation so that NaN, which fails the comparison, is returned unchanged.
  if (!(magnitude > kLimitKnee)) return sample;
  const double room = kLimitCeiling - kLimitKnee;
  // A sample of 1.0 comes out at about 0.877.
  const double bent = kLimitKnee + room * std::tanh((magnitude - kLimitKnee) / room);
  return std::copysign(bent, sample);
}

double DbToFactor(double db) { return std::pow(10.0, db / 20.0); }

}  // namespace sparvelune::tools
