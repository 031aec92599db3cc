// The four-lane build of the pitch layer's kernels: AVX2 and FMA enabled, and no contraction.
// Only the elementary functions fuse multiply-adds, where they ask for them, as in their own
// four-lane build; every other step, the unit-ratio hop included, keeps the bits of the
// two-lane build.
#include "pitch/pitch_kernels.h"

#if SPARVELUNE_KERNELS_AVX2

#include "pitch/vocoder_pass_loops.h"

namespace sparvelune {

const PitchKernels kFourLanePitchKernels = vocoder::KernelsOf<lanes::Quad>();

}  // namespace sparvelune

#endif
