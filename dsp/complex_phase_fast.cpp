// ComplexPhaseFast: the argument checks of ComplexPhase, then the loop of the dsp layer's
// kernel table that the processor runs (dsp/dsp_kernels.h), over the kernel of
// dsp/fast_trig_kernels.h.
#include "dsp/complex_phase_fast.h"

#include "dsp/dsp_kernels.h"

namespace sparvelune {

Status ComplexPhaseFast(const double* src, double* dst, int32_t len) {
  if (src == nullptr || dst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadSize;
  ChosenDspKernels().complexPhase(src, dst, len);
  return StatusOk;
}

}  // namespace sparvelune
