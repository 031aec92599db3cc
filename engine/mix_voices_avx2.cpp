// The four-lane build of the voices' mix, compiled with AVX2 enabled (and without FMA) where
// the build system provides that build; empty elsewhere.
#include "dsp/kernel_choice.h"

#if SPARVELUNE_KERNELS_AVX2

#include "dsp/vector_lanes.h"
#include "engine/mix_kernel.h"

// Vector arguments of these inlined helpers never cross an interface.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace sparvelune {

void MixRunAvx2(const VoiceMix* voices, int32_t count, bool first, double* left, double* right,
                int32_t from, int32_t to) noexcept {
  mix::Run<vectors::Quad>(voices, count, first, left, right, from, to);
}

}  // namespace sparvelune

#endif
