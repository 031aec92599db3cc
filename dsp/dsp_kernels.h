// The dsp layer's kernels: the loops behind the vector primitives, the vectorised elementary
// functions and the real FFT's transforms, in one table per instruction set. Each table is a
// constant filled in the source file compiled for its instruction set (dsp/dsp_kernels.cpp for
// the target's baseline, dsp/dsp_kernels_avx2.cpp for AVX2 and FMA), so no code runs at load
// time; ChosenDspKernels picks one for this processor. The argument checks and the exact-value
// cases stay with the primitives that call the table. Internal to dsp/.
#pragma once

#include <cstdint>

#include "dsp/kernel_choice.h"
#include "dsp/real_fft_plan.h"

// SSE2 is part of every x86-64 target and of 32-bit x86 builds made with it; the portable
// FFT kernels serve the other targets (and the tests on every target).
#ifndef SPARVELUNE_FFT_SSE2
#if defined(__SSE2__) || defined(_M_X64)
#define SPARVELUNE_FFT_SSE2 1
#else
#define SPARVELUNE_FFT_SSE2 0
#endif
#endif

namespace sparvelune {

struct DspKernels {
  // dst[i] = a[i] * b[i], a[i] + b[i], a[i] - b[i] and src[i] * value, ascending, one rounding
  // each; dst may start at the address of an input.
  void (*multiply)(const double* a, const double* b, double* dst, int32_t len);
  void (*add)(const double* a, const double* b, double* dst, int32_t len);
  void (*subtract)(const double* a, const double* b, double* dst, int32_t len);
  void (*multiplyConst)(const double* src, double value, double* dst, int32_t len);
  // dst[i] = sqrt(re * re + im * im) of complex value i of src; dst may be src.
  void (*complexMagnitude)(const double* src, double* dst, int32_t len);
  // The loops of SinCosArray (dsp/sincos.h) and ComplexPhaseFast (dsp/complex_phase_fast.h).
  void (*sinCos)(const double* x, double* sinOut, double* cosOut, int32_t len);
  void (*complexPhase)(const double* src, double* dst, int32_t len);
  // The transforms of orders 3 and above; RealFftInit stores them in the plan it builds.
  const FftTransforms* fft;
};

// The target's own instruction set: SSE2 on x86 (every x86-64 target and the 32-bit builds
// made with it), plain scalar code elsewhere.
extern const DspKernels kBaselineDspKernels;
#if SPARVELUNE_KERNELS_AVX2
// AVX2 and FMA, where the build system compiles dsp/dsp_kernels_avx2.cpp.
extern const DspKernels kAvx2DspKernels;
#endif

// The table this processor runs: AVX2 where it was built and the processor has AVX2 and FMA.
inline const DspKernels& ChosenDspKernels() noexcept {
#if SPARVELUNE_KERNELS_AVX2
  if (UseAvx2Kernels()) return kAvx2DspKernels;
#endif
  return kBaselineDspKernels;
}

// The builds of the FFT's transforms. The portable one exists in every build, for targets
// without SSE2 and for the tests, which run every build the processor can.
extern const FftTransforms kPortableFftTransforms;
#if SPARVELUNE_FFT_SSE2
extern const FftTransforms kSse2FftTransforms;
#endif

}  // namespace sparvelune
