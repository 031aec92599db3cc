// Helpers of the real FFT tests: a plan that frees itself, the kernel builds to run, the
// scaling each flag applies, and the tested error bound.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "dsp/dsp_kernels.h"
#include "dsp/real_fft.h"
#include "dsp/real_fft_plan.h"

namespace sparvelune::testing {

class SpecHolder {
 public:
  SpecHolder(int order, int flag) { status = RealFftInit(&plan, order, flag, 0); }
  ~SpecHolder() {
    if (plan != nullptr) RealFftFree(plan);
  }
  SpecHolder(const SpecHolder&) = delete;
  SpecHolder& operator=(const SpecHolder&) = delete;
  RealFftSpec* plan = nullptr;
  Status status;
};

// Every build of the transform kernels that this build has and this processor runs.
inline std::vector<const FftTransforms*> AvailableKernels() {
  std::vector<const FftTransforms*> kernels = {&kPortableFftTransforms};
#if SPARVELUNE_FFT_SSE2
  kernels.push_back(&kSse2FftTransforms);
#endif
#if SPARVELUNE_KERNELS_AVX2
  if (UseAvx2Kernels()) kernels.push_back(kAvx2DspKernels.fft);
#endif
  return kernels;
}

inline std::string KernelName(const FftTransforms* kernel) {
#if SPARVELUNE_FFT_SSE2
  if (kernel == &kSse2FftTransforms) return "sse2";
#endif
  return kernel == &kPortableFftTransforms ? "scalar" : "avx2";
}

inline constexpr int kFlags[] = {1, 2, 4, 8};

// Factors the flag applies to the forward and to the inverse transform.
inline long double ForwardFactor(int flag, int order) {
  const long double n = std::ldexp(1.0L, order);
  return flag == 1 ? 1.0L / n : flag == 4 ? 1.0L / std::sqrt(n) : 1.0L;
}
inline long double InverseFactor(int flag, int order) {
  const long double n = std::ldexp(1.0L, order);
  return flag == 2 ? 1.0L / n : flag == 4 ? 1.0L / std::sqrt(n) : 1.0L;
}

// The tested bound on the largest error relative to the RMS of the exact result:
// kErrorFactor * machine epsilon * log2 N (log2 N taken as at least 1).
inline constexpr double kErrorFactor = 2.0;
inline double ErrorBound(int order) { return kErrorFactor * DBL_EPSILON * std::max(order, 1); }

}  // namespace sparvelune::testing
