// The SSE2 build of the real FFT's transform kernels.
#include "dsp/dsp_kernels.h"
#if SPARVELUNE_FFT_SSE2
#include "dsp/fft_kernels.h"
#include "dsp/fft_ops_sse2.h"

namespace sparvelune {

const FftTransforms kSse2FftTransforms = {ForwardTransform<Sse2Ops>, InverseTransform<Sse2Ops>};

}  // namespace sparvelune
#endif
