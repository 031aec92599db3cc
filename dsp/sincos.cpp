// SinCosArray: the kernel of dsp/fast_trig_kernels.h in its widest build the processor runs.
#include "dsp/sincos.h"

#include "dsp/fast_trig_builds.h"
#include "dsp/fast_trig_kernels.h"

namespace sparvelune {

void SinCosArray(const double* x, double* sinOut, double* cosOut, int32_t len) {
#if SPARVELUNE_KERNELS_AVX2
  if (UseAvx2Kernels()) {
    SinCosArrayAvx2(x, sinOut, cosOut, len);
    return;
  }
#endif
  lanes::SinCosKernel<lanes::Pair>(x, sinOut, cosOut, len);
}

}  // namespace sparvelune
