// The four-lane build of the vectorised elementary functions, compiled with AVX2 enabled where
// the build system provides that build (SPARVELUNE_KERNELS_AVX2=1); empty elsewhere.
#include "dsp/fast_trig_builds.h"

#if SPARVELUNE_KERNELS_AVX2

#include "dsp/fast_trig_kernels.h"

namespace sparvelune {

void SinCosArrayAvx2(const double* x, double* sinOut, double* cosOut, int32_t len) {
  lanes::SinCosKernel<lanes::Quad>(x, sinOut, cosOut, len);
}

void ComplexPhaseAvx2(const double* src, double* dst, int32_t len) {
  lanes::ComplexPhaseKernel<lanes::Quad>(src, dst, len);
}

}  // namespace sparvelune

#endif
