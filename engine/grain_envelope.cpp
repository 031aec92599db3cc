// The grain envelope and hop count.
#include "engine/grain_envelope.h"

#include <cmath>

#include "engine/sizes.h"

namespace sparvelune {

int32_t GrainHopCount(int32_t length) noexcept {
  return TruncateToInt32(std::ceil(static_cast<double>(length) * 0.00390625)) + 3;
}

// A part of no samples needs no slope: its reciprocal is never formed, so no division by zero
// happens for a fully sustained grain (A = 0, R = 0) or a grain of one or two samples.
void ApplyGrainEnvelope(double* samples, int32_t length, double sustain, double attackRelease,
                        double gain) noexcept {
  const double len = static_cast<double>(length);
  const int32_t attack = TruncateToInt32(std::ceil((1.0 - sustain) * len * attackRelease));
  const int32_t releaseStart = TruncateToInt32(std::ceil(attack + len * sustain));
  const int32_t release = length - releaseStart;
  const double attackStep = attack > 0 ? 1.0 / attack : 0.0;
  const double releaseStep = release > 0 ? 1.0 / release : 0.0;
  for (int32_t i = 0; i < length; ++i) {
    if (i < attack) {
      samples[i] *= i * gain * attackStep;
    } else if (i < releaseStart) {
      samples[i] *= gain;
    } else {
      samples[i] *= (1.0 - (i - releaseStart) * releaseStep) * gain;
    }
  }
}

}  // namespace sparvelune
