// The four-lane build of the vocoder's per-bin passes: AVX2 and FMA enabled, and no
// contraction. Only the elementary functions fuse multiply-adds, where they ask for them, as
// in their own four-lane build; every other step keeps the bits of the two-lane build.
#include "pitch/vocoder_passes.h"

#if SPARVELUNE_KERNELS_AVX2

#include "pitch/vocoder_pass_loops.h"

namespace sparvelune::vocoder {

const VocoderPasses kFourLanePasses = PassesOf<lanes::Quad>();

}  // namespace sparvelune::vocoder

#endif
