// The round-trip check shared by the ordinary and the large-order tests: the inverse of the
// forward transform returns the input (N times it with flag 8) within the tested bound.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "tests/dsp/fft_reference.h"
#include "tests/dsp/fft_test_support.h"

namespace sparvelune::testing {

inline void ExpectRoundTrip(int order, int flag, const std::vector<FftKernel>& kernels) {
  const int64_t n = int64_t{1} << order;
  const std::vector<double> x = RandomSignal(n, 1000 + order);
  SpecHolder holder(order, flag);
  ASSERT_EQ(holder.status, StatusOk);
  std::vector<double> y(static_cast<size_t>(n));
  for (const FftKernel kernel : kernels) {
    SCOPED_TRACE(::testing::Message()
                 << "order " << order << " flag " << flag << " kernel " << KernelName(kernel));
    holder.spec->kernel = kernel;
    y = x;
    ASSERT_EQ(RealFftForwardInPlace(y.data(), holder.spec, nullptr), StatusOk);
    ASSERT_EQ(RealFftInverseInPlace(y.data(), holder.spec, nullptr), StatusOk);
    const long double factor =
        ForwardFactor(flag, order) * InverseFactor(flag, order) * static_cast<long double>(n);
    EXPECT_LE(RelativeError(y, 1.0L / factor, x), ErrorBound(order));
  }
}

}  // namespace sparvelune::testing
