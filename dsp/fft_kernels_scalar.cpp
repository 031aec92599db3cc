// The portable build of the real FFT's transform kernels.
#include "dsp/dsp_kernels.h"
#include "dsp/fft_kernels.h"
#include "dsp/fft_ops_scalar.h"

namespace sparvelune {

const FftTransforms kPortableFftTransforms = {ForwardTransform<ScalarOps>,
                                              InverseTransform<ScalarOps>};

}  // namespace sparvelune
