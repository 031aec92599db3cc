// The AVX2 build of the real FFT's transform kernels.
#include "dsp/fft_kernel_builds.h"
#if SPARVELUNE_KERNELS_AVX2
#include "dsp/fft_kernels.h"
#include "dsp/fft_ops_avx2.h"

namespace sparvelune {

void ForwardTransformAvx2(const RealFftSpec& plan, double* x, double* work) {
  ForwardTransform<Avx2Ops>(plan, x, work);
}

void InverseTransformAvx2(const RealFftSpec& plan, double* x, double* work) {
  InverseTransform<Avx2Ops>(plan, x, work);
}

}  // namespace sparvelune
#endif
