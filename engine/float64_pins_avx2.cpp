// The four-lane build of the sample loop's conversions for 64-bit float pins, compiled with
// AVX2 enabled (and without FMA) where the build system provides that build; empty elsewhere.
#include "dsp/kernel_choice.h"

#if SPARVELUNE_KERNELS_AVX2

#include "dsp/vector_lanes.h"
#include "engine/float64_pin_kernel.h"

// Vector arguments of these inlined helpers never cross an interface.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace sparvelune {

using vectors::Quad;

void ReadFloat64Avx2(Float64Input kind, const void* data, int32_t offset, int32_t count, double* to,
                     double lineLimit) noexcept {
  if (kind == Float64Input::LineSample) {
    float64_pins::Read<Quad, Float64Input::LineSample>(data, offset, count, to, lineLimit);
  } else {
    float64_pins::Read<Quad, Float64Input::FiniteOrZero>(data, offset, count, to, lineLimit);
  }
}

void WriteFloat64MixAvx2(void* data, int32_t offset, int32_t count, const double* sums,
                         const double* dry, double mix, double divisor) noexcept {
  float64_pins::WriteMix<Quad>(data, offset, count, sums, dry, mix, divisor);
}

}  // namespace sparvelune

#endif
