// The linear attack-sustain-release envelope of a grain.
#pragma once

#include <cstdint>

namespace sparvelune {

// The envelope of a grain of length samples: a linear rise from 0 over the attack, the gain
// over the sustain, a linear fall from the gain to gain / R over the release of R samples.
// The attack takes the share attackRelease of the unsustained part, rounded up. Its shape is
// computed once per grain, so that the grain can be shaped piece by piece as it is rendered
// with the same factor for every sample as when shaped at once.
class GrainEnvelope {
 public:
  GrainEnvelope() = default;
  GrainEnvelope(int32_t length, double sustain, double attackRelease, double level) noexcept;

  // Multiplies samples[from .. to - 1] of the grain (samples points to its first sample).
  void Apply(double* samples, int32_t from, int32_t to) const noexcept;
  // samples[i] = (source[i - from] × scale) × the factor of sample i, for i = from .. to - 1:
  // the same bits as storing source × scale first and applying the envelope then.
  void ApplyScaled(const double* source, double scale, double* samples, int32_t from,
                   int32_t to) const noexcept;

  int32_t attackLength() const noexcept { return attack; }
  int32_t releaseBegin() const noexcept { return releaseStart; }
  double level() const noexcept { return gain; }

 private:
  // in(i) is the sample before shaping and out(i) receives it shaped, i = from .. to - 1.
  template <typename In, typename Out>
  void Shape(int32_t from, int32_t to, const In& in, const Out& out) const noexcept;

  int32_t attack = 0;        // samples of the rise
  int32_t releaseStart = 0;  // first sample of the fall
  double attackStep = 0.0;   // 1 / attack, or 0 without an attack
  double releaseStep = 0.0;  // 1 / release, or 0 without a release
  double gain = 0.0;
};

// The envelope applied to the whole grain, samples[0 .. length - 1].
void ApplyGrainEnvelope(double* samples, int32_t length, double sustain, double attackRelease,
                        double gain) noexcept;

}  // namespace sparvelune
