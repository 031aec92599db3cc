// The grain envelope.
#include "engine/grain_envelope.h"

#include <cmath>

#include "engine/sizes.h"

namespace sparvelune {

// A part of no samples needs no slope: its reciprocal is never formed, so no division by zero
// happens for a fully sustained grain (A = 0, R = 0) or a grain of one or two samples.
GrainEnvelope::GrainEnvelope(int32_t length, double sustain, double attackRelease,
                             double level) noexcept
    : gain(level) {
  const double len = static_cast<double>(length);
  attack = TruncateToInt32(std::ceil((1.0 - sustain) * len * attackRelease));
  releaseStart = TruncateToInt32(std::ceil(attack + len * sustain));
  const int32_t release = length - releaseStart;
  attackStep = attack > 0 ? 1.0 / attack : 0.0;
  releaseStep = release > 0 ? 1.0 / release : 0.0;
}

void GrainEnvelope::Apply(double* samples, int32_t from, int32_t to) const noexcept {
  for (int32_t i = from; i < to; ++i) {
    if (i < attack) {
      samples[i] *= i * gain * attackStep;
    } else if (i < releaseStart) {
      samples[i] *= gain;
    } else {
      samples[i] *= (1.0 - (i - releaseStart) * releaseStep) * gain;
    }
  }
}

void ApplyGrainEnvelope(double* samples, int32_t length, double sustain, double attackRelease,
                        double gain) noexcept {
  GrainEnvelope(length, sustain, attackRelease, gain).Apply(samples, 0, length);
}

}  // namespace sparvelune
