// The portable build of the real FFT's transform kernels.
#include "dsp/fft_kernel_builds.h"
#include "dsp/fft_kernels.h"
#include "dsp/fft_ops_scalar.h"

namespace sparvelune {

void ForwardTransformScalar(const RealFftSpec& plan, double* x, double* work) {
  ForwardTransform<ScalarOps>(plan, x, work);
}

void InverseTransformScalar(const RealFftSpec& plan, double* x, double* work) {
  InverseTransform<ScalarOps>(plan, x, work);
}

}  // namespace sparvelune
