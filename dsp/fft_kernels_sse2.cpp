// The SSE2 build of the real FFT's transform kernels.
#include "dsp/fft_kernel_builds.h"
#if SPARVELUNE_FFT_SSE2
#include "dsp/fft_kernels.h"
#include "dsp/fft_ops_sse2.h"

namespace sparvelune {

void ForwardTransformSse2(const RealFftSpec& plan, double* x, double* work) {
  ForwardTransform<Sse2Ops>(plan, x, work);
}

void InverseTransformSse2(const RealFftSpec& plan, double* x, double* work) {
  InverseTransform<Sse2Ops>(plan, x, work);
}

}  // namespace sparvelune
#endif
