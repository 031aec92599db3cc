// The round-trip check shared by the ordinary and the large-order tests: the inverse of the
// forward transform returns the input (N times it with flag 8) within the tested bound, for
// every flag and the given kernel builds. One input and one buffer serve all of them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/dsp/fft_reference.h"
#include "tests/dsp/fft_test_support.h"

namespace sparvelune::testing {

// Largest |y[i] - factor x[i]| over the RMS of factor x, in double (the arrays may be 1 GiB).
inline double ScaledError(const std::vector<double>& y, double factor,
                          const std::vector<double>& x) {
  double worst = 0.0, sum = 0.0;
  for (size_t i = 0; i < x.size(); ++i) {
    worst = std::max(worst, std::fabs(y[i] - factor * x[i]));
    sum += x[i] * x[i];
  }
  return worst / (std::fabs(factor) * std::sqrt(sum / static_cast<double>(x.size())));
}

inline void ExpectRoundTripEveryFlag(int order, const std::vector<const FftTransforms*>& kernels) {
  const int64_t n = int64_t{1} << order;
  const std::vector<double> x = RandomSignal(n, 1000 + order);
  std::vector<double> y(static_cast<size_t>(n));
  for (const int flag : kFlags) {
    SpecHolder holder(order, flag);
    ASSERT_EQ(holder.status, StatusOk);
    for (const FftTransforms* kernel : kernels) {
      SCOPED_TRACE(::testing::Message()
                   << "order " << order << " flag " << flag << " kernel " << KernelName(kernel));
      holder.plan->transforms = kernel;
      std::copy(x.begin(), x.end(), y.begin());
      ASSERT_EQ(RealFftForwardInPlace(y.data(), holder.plan, nullptr), StatusOk);
      ASSERT_EQ(RealFftInverseInPlace(y.data(), holder.plan, nullptr), StatusOk);
      const long double factor =
          ForwardFactor(flag, order) * InverseFactor(flag, order) * static_cast<long double>(n);
      EXPECT_LE(ScaledError(y, static_cast<double>(factor), x), ErrorBound(order));
    }
  }
}

}  // namespace sparvelune::testing
