// Orders 25 to 27 (arrays of up to 1 GiB): inverse of forward for every flag with the kernel
// RealFftInit chooses, and the forward transform of an impulse against the unit roots.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "tests/dsp/real_fft_round_trip.h"

namespace sparvelune {
namespace {

class RealFftLarge : public ::testing::TestWithParam<int> {};

TEST_P(RealFftLarge, RoundTripEveryFlag) {
  testing::SpecHolder probe(GetParam(), 2);
  testing::ExpectRoundTripEveryFlag(GetParam(), {probe.plan->transforms});
}

// The impulse at n = 1 gives X_k = e^(-2 pi i k / N): every twiddle of every level shows.
TEST_P(RealFftLarge, ImpulseGivesTheUnitRoots) {
  const int order = GetParam();
  const int64_t n = int64_t{1} << order;
  testing::SpecHolder holder(order, 2);
  std::vector<double> x(static_cast<size_t>(n), 0.0);
  x[1] = 1.0;
  ASSERT_EQ(RealFftForwardInPlace(x.data(), holder.plan, nullptr), StatusOk);
  EXPECT_EQ(x[0], 1.0);
  EXPECT_NEAR(x[n - 1], -1.0, 1e-15);
  double worst = 0.0;
  for (int64_t k = 1; k < n / 2; k += 997) {  // a prime stride visits every row and column
    const long double angle = 2.0L * std::numbers::pi_v<long double> * k / n;
    worst = std::max(worst, double(std::fabs(x[2 * k - 1] - std::cos(angle))));
    worst = std::max(worst, double(std::fabs(x[2 * k] + std::sin(angle))));
  }
  EXPECT_LE(worst, testing::ErrorBound(order));
}

INSTANTIATE_TEST_SUITE_P(Orders, RealFftLarge, ::testing::Values(25, 26, 27));

}  // namespace
}  // namespace sparvelune
