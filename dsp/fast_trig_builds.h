// The builds of the vectorised elementary functions: pairs of lanes everywhere, and four
// lanes where the build system compiles the AVX2 file (SPARVELUNE_TRIG_AVX2=1), chosen at run
// time when the processor has AVX2. Internal to dsp/.
#pragma once

#include <cstdint>

#ifndef SPARVELUNE_TRIG_AVX2
#define SPARVELUNE_TRIG_AVX2 0
#endif

namespace sparvelune {

#if SPARVELUNE_TRIG_AVX2
void SinCosArrayAvx2(const double* x, double* sinOut, double* cosOut, int32_t len);
void ComplexPhaseAvx2(const double* src, double* dst, int32_t len);
#endif

// True when the four-lane build exists and the processor can run it.
inline bool UseTrigAvx2() {
#if SPARVELUNE_TRIG_AVX2
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

}  // namespace sparvelune
