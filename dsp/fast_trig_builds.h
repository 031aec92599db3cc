// The builds of the vectorised elementary functions: pairs of lanes everywhere, and four
// lanes where the build system compiles the AVX2 file, chosen by UseAvx2Kernels
// (dsp/kernel_choice.h). Internal to dsp/.
#pragma once

#include <cstdint>

#include "dsp/kernel_choice.h"

namespace sparvelune {

#if SPARVELUNE_KERNELS_AVX2
void SinCosArrayAvx2(const double* x, double* sinOut, double* cosOut, int32_t len);
void ComplexPhaseAvx2(const double* src, double* dst, int32_t len);
#endif

}  // namespace sparvelune
