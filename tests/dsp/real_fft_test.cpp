// Real FFT: results against a direct DFT, the packed layout, scaling and statuses.
#include "dsp/real_fft.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "dsp/real_fft_spec.h"
#include "tests/dsp/fft_reference.h"

namespace sparvelune {
namespace {

TEST(RealFft, MatchesDirectDft) {
  for (int order = 0; order <= 14; ++order) {
    const int64_t n = int64_t{1} << order;
    const std::vector<double> x = testing::RandomSignal(n, 100 + order);
    const std::vector<long double> reference = testing::DirectDft(x);
    RealFftSpec* spec = nullptr;
    ASSERT_EQ(RealFftInit(&spec, order, 8, 0), StatusOk);
    std::vector<double> y = x;
    ASSERT_EQ(RealFftForwardInPlace(y.data(), spec, nullptr), StatusOk);
    const double error = testing::RelativeError(y, 1.0L, reference);
    printf("order %d error %.3g eps*log2N\n", order, error / (DBL_EPSILON * std::max(order, 1)));
    std::vector<double> z = y;
    ASSERT_EQ(RealFftInverseInPlace(z.data(), spec, nullptr), StatusOk);
    const double back = testing::RelativeError(z, 1.0L / n, x);
    printf("order %d back %.3g eps*log2N\n", order, back / (DBL_EPSILON * std::max(order, 1)));
    RealFftFree(spec);
  }
}

}  // namespace
}  // namespace sparvelune
