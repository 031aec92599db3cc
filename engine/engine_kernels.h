// The engine layer's kernels: the voices' mix, the envelope on a scaled piece of a grain and
// the sample loop's conversions for 64-bit float pins, in one table per instruction set. Each
// table is a constant filled in the source file compiled for its instruction set
// (engine/engine_kernels.cpp for the target's baseline, two doubles a step;
// engine/engine_kernels_avx2.cpp for AVX2, four), over the kernels written once in
// engine/mix_kernel.h, engine/envelope_kernel.h and engine/float64_pin_kernel.h. Every step is
// elementwise, so both tables give the same bits. Internal to engine/.
#pragma once

#include <cstdint>

#include "dsp/kernel_choice.h"

namespace sparvelune {

struct VoiceMix;
struct EnvelopeShape;
enum class Float64Input : uint8_t;

struct EngineKernels {
  // Samples from .. to - 1 of count voices that all play there, added to the sums in slot
  // order; first: the sums start from zero instead of from left and right.
  void (*mixRun)(const VoiceMix* voices, int32_t count, bool first, double* left, double* right,
                 int32_t from, int32_t to);
  // samples[i] = (source[i - from] × scale) × the envelope's factor of sample i, for i = from
  // .. to - 1.
  void (*shapeScaled)(const EnvelopeShape& shape, const double* source, double scale,
                      double* samples, int32_t from, int32_t to);
  // to[i] = the conversion of 64-bit float sample offset + i of data, for i = 0 .. count - 1,
  // lineLimit the delay line's limit.
  void (*readFloat64)(Float64Input kind, const void* data, int32_t offset, int32_t count,
                      double* to, double lineLimit);
  // Output sample offset + i of data = ToFloat64Sample((sums[i] + mix × dry[i]) / divisor),
  // the division left out when divisor is 1.
  void (*writeFloat64Mix)(void* data, int32_t offset, int32_t count, const double* sums,
                          const double* dry, double mix, double divisor);
};

extern const EngineKernels kBaselineEngineKernels;
#if SPARVELUNE_KERNELS_AVX2
extern const EngineKernels kAvx2EngineKernels;
#endif

// The table this processor runs, with the same choice as the dsp layer's.
inline const EngineKernels& ChosenEngineKernels() noexcept {
#if SPARVELUNE_KERNELS_AVX2
  if (UseAvx2Kernels()) return kAvx2EngineKernels;
#endif
  return kBaselineEngineKernels;
}

}  // namespace sparvelune
