// The two-lane build of the vocoder's per-bin passes (SSE2 on x86), and the choice of build.
#include "pitch/vocoder_passes.h"

#include "dsp/vector_ops_builds.h"
#include "pitch/vocoder_pass_loops.h"

namespace sparvelune::vocoder {
namespace {

const VocoderPasses kTwoLanePasses = PassesOf<lanes::Pair>();

}  // namespace

const VocoderPasses& ChooseVocoderPasses() {
#if SPARVELUNE_KERNELS_AVX2
  if (UseAvx2Kernels()) return kFourLanePasses;
#endif
  return kTwoLanePasses;
}

}  // namespace sparvelune::vocoder
