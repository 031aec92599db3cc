// The two-lane build of the pitch layer's kernels (SSE2 on x86).
#include "pitch/pitch_kernels.h"

#include "pitch/vocoder_pass_loops.h"

namespace sparvelune {

const PitchKernels kTwoLanePitchKernels = vocoder::KernelsOf<lanes::Pair>();

}  // namespace sparvelune
