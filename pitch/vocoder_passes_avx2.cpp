// The four-lane build of the vocoder's per-bin passes: AVX2 enabled, FMA not, and no
// contraction, so that every element keeps the bits of the two-lane and scalar builds.
#include "pitch/vocoder_passes.h"

#if SPARVELUNE_KERNELS_AVX2

#include "pitch/vocoder_pass_loops.h"

namespace sparvelune::vocoder {

const VocoderPasses kFourLanePasses = PassesOf<lanes::Quad>();

}  // namespace sparvelune::vocoder

#endif
