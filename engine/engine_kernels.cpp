// The baseline build of the engine layer's kernels: two doubles a step (an SSE2 register on
// x86).
#include "engine/engine_kernels.h"

#include "dsp/vector_lanes.h"
#include "engine/engine_kernel_builds.h"

namespace sparvelune {

const EngineKernels kBaselineEngineKernels = engine_kernels::KernelsOf<vectors::Pair>();

}  // namespace sparvelune
