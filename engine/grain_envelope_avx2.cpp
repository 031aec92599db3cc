// The four-lane build of the grain envelope on a scaled piece of a grain, compiled with AVX2
// enabled (and without FMA) where the build system provides that build; empty elsewhere.
#include "dsp/kernel_choice.h"

#if SPARVELUNE_KERNELS_AVX2

#include "dsp/vector_lanes.h"
#include "engine/envelope_kernel.h"

// Vector arguments of these inlined helpers never cross an interface.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace sparvelune {

void ShapeScaledAvx2(const EnvelopeShape& shape, const double* source, double scale,
                     double* samples, int32_t from, int32_t to) noexcept {
  envelope::ShapeScaled<vectors::Quad>(shape, source, scale, samples, from, to);
}

}  // namespace sparvelune

#endif
