// The grain envelope.
#include "engine/grain_envelope.h"

#include <algorithm>
#include <cmath>

#include "engine/engine_kernels.h"
#include "engine/envelope_kernel.h"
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

// The attack, the sustain and the release as three stretches (a sample belongs to the first
// whose condition it meets: before the attack's end, then before the release's start), each
// a plain loop that the compiler can vectorise; every factor is formed as in one loop.
template <typename In, typename Out>
void GrainEnvelope::Shape(int32_t from, int32_t to, const In& in, const Out& out) const noexcept {
  if (to <= from) return;
  const int32_t attackEnd = std::clamp(attack, from, to);
  const int32_t sustainEnd = std::clamp(releaseStart, attackEnd, to);
  for (int32_t i = from; i < attackEnd; ++i) out(i, in(i) * (i * gain * attackStep));
  for (int32_t i = attackEnd; i < sustainEnd; ++i) out(i, in(i)*gain);
  for (int32_t i = sustainEnd; i < to; ++i) {
    out(i, in(i) * ((1.0 - (i - releaseStart) * releaseStep) * gain));
  }
}

void GrainEnvelope::Apply(double* samples, int32_t from, int32_t to) const noexcept {
  Shape(
      from, to, [samples](int32_t i) { return samples[i]; },
      [samples](int32_t i, double shaped) { samples[i] = shaped; });
}

// The same factors as Shape forms, in vectors of samples.
void GrainEnvelope::ApplyScaled(const double* source, double scale, double* samples, int32_t from,
                                int32_t to) const noexcept {
  const EnvelopeShape shape{attack, releaseStart, attackStep, releaseStep, gain};
  ChosenEngineKernels().shapeScaled(shape, source, scale, samples, from, to);
}

void ApplyGrainEnvelope(double* samples, int32_t length, double sustain, double attackRelease,
                        double gain) noexcept {
  GrainEnvelope(length, sustain, attackRelease, gain).Apply(samples, 0, length);
}

}  // namespace sparvelune
