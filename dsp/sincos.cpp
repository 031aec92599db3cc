// SinCosArray: the loop of the dsp layer's kernel table that the processor runs
// (dsp/dsp_kernels.h), over the kernel of dsp/fast_trig_kernels.h.
#include "dsp/sincos.h"

#include "dsp/dsp_kernels.h"

namespace sparvelune {

void SinCosArray(const double* x, double* sinOut, double* cosOut, int32_t len) {
  ChosenDspKernels().sinCos(x, sinOut, cosOut, len);
}

}  // namespace sparvelune
