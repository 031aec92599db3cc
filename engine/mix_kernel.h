// The voices' mix over a run of samples (engine/mix_voices.cpp), written once over a vector of
// two or four doubles in the compiler's vector extension, for the engine layer's kernel tables
// (engine/engine_kernels.h). Every step is elementwise, so both builds give the same bits.
// Internal to engine/.
#pragma once

#include <cstdint>

#include "dsp/vector_memory.h"
#include "engine/voice_mix.h"

namespace sparvelune {

namespace mix {
namespace {

using vectors::LoadVector;
using vectors::StoreVector;

// Each sum of a sample takes the voices one after the other, as when they are mixed one voice
// at a time, but is loaded and stored once.
template <class V>
inline void Run(const VoiceMix* voices, int32_t count, bool first, double* left, double* right,
                int32_t from, int32_t to) {
  constexpr int32_t kWidth = sizeof(V) / sizeof(double);
  int32_t i = from;
  for (; i + kWidth <= to; i += kWidth) {
    V l = first ? V{} : LoadVector<V>(left + i);
    V r = first ? V{} : LoadVector<V>(right + i);
    for (int32_t v = 0; v < count; ++v) {
      const V x = LoadVector<V>(voices[v].x + i);
      l += voices[v].toLeft * x;
      r += voices[v].toRight * x;
    }
    StoreVector<V>(left + i, l);
    StoreVector<V>(right + i, r);
  }
  for (; i < to; ++i) {
    double l = first ? 0.0 : left[i];
    double r = first ? 0.0 : right[i];
    for (int32_t v = 0; v < count; ++v) {
      l += voices[v].toLeft * voices[v].x[i];
      r += voices[v].toRight * voices[v].x[i];
    }
    left[i] = l;
    right[i] = r;
  }
}

}  // namespace
}  // namespace mix

}  // namespace sparvelune
