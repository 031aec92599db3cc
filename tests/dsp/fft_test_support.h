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

#include "dsp/fft_kernel_builds.h"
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

inline std::vector<FftKernel> AvailableKernels() {
  std::vector<FftKernel> kernels;
  for (FftKernel k : {FftKernelScalar, FftKernelSse2, FftKernelAvx2}) {
    if (FftKernelAvailable(k)) kernels.push_back(k);
  }
  return kernels;
}

inline std::string KernelName(FftKernel kernel) {
  return kernel == FftKernelAvx2 ? "avx2" : kernel == FftKernelSse2 ? "sse2" : "scalar";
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
