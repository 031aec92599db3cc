// The four-lane build of the unit-ratio hop, compiled with AVX2 enabled (and without FMA)
// where the build system provides that build; empty elsewhere.
#include "dsp/kernel_choice.h"

#if SPARVELUNE_KERNELS_AVX2

#include "dsp/vector_lanes.h"
#include "pitch/unit_ratio_kernel.h"

// Vector arguments of these inlined helpers never cross an interface.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace sparvelune {

void UnitRatioHopAvx2(const double* window, double* history, int32_t start, const double* in,
                      int32_t inCount, double inScale, double outputGain, UnitRatioFrames& frames,
                      double* hopOut, int32_t outputCount) noexcept {
  unit_ratio::Hop<vectors::Quad>(window, history, start, in, inCount, inScale, outputGain, frames,
                                 hopOut, outputCount);
}

}  // namespace sparvelune

#endif
