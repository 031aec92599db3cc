// The AVX2 build of the engine layer's kernels, four doubles a step, where the build system
// provides it; empty elsewhere. Compiled without FMA: the same bits as the baseline build.
#include "engine/engine_kernels.h"

#if SPARVELUNE_KERNELS_AVX2

#include "dsp/vector_lanes.h"
#include "engine/engine_kernel_builds.h"

// Vector arguments of these inlined helpers never cross an interface.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace sparvelune {

const EngineKernels kAvx2EngineKernels = engine_kernels::KernelsOf<vectors::Quad>();

}  // namespace sparvelune

#endif
