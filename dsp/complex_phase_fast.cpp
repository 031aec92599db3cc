// ComplexPhaseFast: the argument checks of ComplexPhase, then the kernel of
// dsp/fast_trig_kernels.h in its widest build the processor runs.
#include "dsp/complex_phase_fast.h"

#include "dsp/fast_trig_builds.h"
#include "dsp/fast_trig_kernels.h"

namespace sparvelune {

Status ComplexPhaseFast(const double* src, double* dst, int32_t len) {
  if (src == nullptr || dst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadSize;
#if SPARVELUNE_KERNELS_AVX2
  if (UseAvx2Kernels()) {
    ComplexPhaseAvx2(src, dst, len);
    return StatusOk;
  }
#endif
  lanes::ComplexPhaseKernel<lanes::Pair>(src, dst, len);
  return StatusOk;
}

}  // namespace sparvelune
