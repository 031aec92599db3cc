// The grain envelope applied to a scaled piece of a grain (GrainEnvelope::ApplyScaled), written
// once over a vector of two or four doubles in the compiler's vector extension, for the
// engine layer's kernel tables (engine/engine_kernels.h). Every factor is formed from the
// sample's index as in the plain loops (an index and its difference from the release's start
// are whole numbers, exact in double), so both builds give the same bits. Internal to engine/.
#pragma once

#include <algorithm>
#include <cstdint>

#include "dsp/vector_memory.h"

namespace sparvelune {

// What the envelope's stretches need: attack samples of rise, the fall from releaseStart on.
struct EnvelopeShape {
  int32_t attack;
  int32_t releaseStart;
  double attackStep;
  double releaseStep;
  double gain;
};

namespace envelope {
namespace {

using vectors::LoadVector;
using vectors::StoreVector;

// The attack, the sustain and the release as three stretches (a sample belongs to the first
// whose condition it meets: before the attack's end, then before the release's start).
template <class V>
inline void ShapeScaled(const EnvelopeShape& e, const double* source, double scale, double* samples,
                        int32_t from, int32_t to) {
  constexpr int32_t kWidth = sizeof(V) / sizeof(double);
  if (to <= from) return;
  const int32_t attackEnd = std::clamp(e.attack, from, to);
  const int32_t sustainEnd = std::clamp(e.releaseStart, attackEnd, to);
  V lane;
  for (int32_t l = 0; l < kWidth; ++l) lane[l] = l;
  int32_t i = from;
  for (; i + kWidth <= attackEnd; i += kWidth) {
    const V index = static_cast<double>(i) + lane;
    StoreVector<V>(samples + i,
                   LoadVector<V>(source + (i - from)) * scale * (index * e.gain * e.attackStep));
  }
  for (; i < attackEnd; ++i) samples[i] = source[i - from] * scale * (i * e.gain * e.attackStep);
  for (; i + kWidth <= sustainEnd; i += kWidth) {
    StoreVector<V>(samples + i, LoadVector<V>(source + (i - from)) * scale * e.gain);
  }
  for (; i < sustainEnd; ++i) samples[i] = source[i - from] * scale * e.gain;
  for (; i + kWidth <= to; i += kWidth) {
    const V sinceStart = static_cast<double>(i - e.releaseStart) + lane;
    StoreVector<V>(samples + i, LoadVector<V>(source + (i - from)) * scale *
                                    ((1.0 - sinceStart * e.releaseStep) * e.gain));
  }
  for (; i < to; ++i) {
    samples[i] = source[i - from] * scale * ((1.0 - (i - e.releaseStart) * e.releaseStep) * e.gain);
  }
}

}  // namespace
}  // namespace envelope

}  // namespace sparvelune
