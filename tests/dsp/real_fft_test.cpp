// Real FFT: results against a direct DFT in long double, the packed layout on hand-made
// cases, scaling flags, statuses and the work buffer rules.
#include "dsp/real_fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "dsp/aligned_alloc.h"
#include "tests/dsp/fft_reference.h"
#include "tests/dsp/fft_test_support.h"

namespace sparvelune {
namespace {

using testing::SpecHolder;

// Forward against the direct DFT for every order up to 14, every flag and every kernel build;
// the inverse of the exact spectrum (rounded to double) against the input.
TEST(RealFft, MatchesDirectDftForOrdersUpTo14) {
  for (int order = 0; order <= 14; ++order) {
    const int64_t n = int64_t{1} << order;
    const std::vector<double> x = testing::RandomSignal(n, 100 + order);
    const std::vector<long double> exact = testing::DirectDft(x);
    std::vector<double> spectrum(exact.begin(), exact.end());
    for (const int flag : testing::kFlags) {
      SpecHolder holder(order, flag);
      ASSERT_EQ(holder.status, StatusOk);
      for (const FftTransforms* kernel : testing::AvailableKernels()) {
        SCOPED_TRACE(::testing::Message() << "order " << order << " flag " << flag << " kernel "
                                          << testing::KernelName(kernel));
        holder.plan->transforms = kernel;
        std::vector<double> y = x;
        ASSERT_EQ(RealFftForwardInPlace(y.data(), holder.plan, nullptr), StatusOk);
        const long double forward = testing::ForwardFactor(flag, order);
        EXPECT_LE(testing::RelativeError(y, 1.0L / forward, exact), testing::ErrorBound(order));
        std::vector<double> z = spectrum;
        ASSERT_EQ(RealFftInverseInPlace(z.data(), holder.plan, nullptr), StatusOk);
        const long double inverse =
            testing::InverseFactor(flag, order) * static_cast<long double>(n);
        EXPECT_LE(testing::RelativeError(z, 1.0L / inverse, x), testing::ErrorBound(order));
      }
    }
  }
}

struct SmallCase {
  int order;
  std::vector<double> input, forward;
};

// Orders 0 to 2 exactly, with flag 8 (no scaling); the inverse gives N times the input.
TEST(RealFft, SmallOrdersByHand) {
  const SmallCase cases[] = {
      {0, {3.5}, {3.5}},
      {1, {2, 5}, {7, -3}},
      {2, {1, 2, 4, 8}, {15, -3, 6, -5}},
      {2, {-1.5, 0.25, 3, 7}, {8.75, -4.5, 6.75, -5.75}},
  };
  for (const SmallCase& c : cases) {
    SpecHolder holder(c.order, 8);
    std::vector<double> x = c.input;
    ASSERT_EQ(RealFftForwardInPlace(x.data(), holder.plan, nullptr), StatusOk);
    EXPECT_EQ(x, c.forward) << "order " << c.order;
    ASSERT_EQ(RealFftInverseInPlace(x.data(), holder.plan, nullptr), StatusOk);
    for (size_t i = 0; i < x.size(); ++i) EXPECT_EQ(x[i], c.input[i] * double(x.size()));
  }
}

TEST(RealFft, OrderZeroScaledByOneOverOne) {
  for (const int flag : testing::kFlags) {
    SpecHolder holder(0, flag);
    double x = -2.25;
    ASSERT_EQ(RealFftForwardInPlace(&x, holder.plan, nullptr), StatusOk);
    ASSERT_EQ(RealFftInverseInPlace(&x, holder.plan, nullptr), StatusOk);
    EXPECT_EQ(x, -2.25);
  }
}

// The unit impulse at n = 1 shows the sign of the exponent and the slot of every value:
// X_k = e^(-2 pi i k / N).
TEST(RealFft, ImpulseAtOneGivesTheRootsInPackedOrder) {
  for (const FftTransforms* kernel : testing::AvailableKernels()) {
    SpecHolder holder(10, 2);
    holder.plan->transforms = kernel;
    std::vector<double> x(1024, 0.0);
    x[1] = 1.0;
    ASSERT_EQ(RealFftForwardInPlace(x.data(), holder.plan, nullptr), StatusOk);
    EXPECT_EQ(x[0], 1.0);
    EXPECT_NEAR(x[1], std::cos(2 * std::numbers::pi / 1024), 1e-15);
    EXPECT_NEAR(x[2], -std::sin(2 * std::numbers::pi / 1024), 1e-15);
    EXPECT_NEAR(x[1023], -1.0, 1e-15);
    for (int k = 1; k < 512; ++k) {
      EXPECT_NEAR(x[2 * k - 1], std::cos(2 * std::numbers::pi * k / 1024), 1e-15) << k;
      EXPECT_NEAR(x[2 * k], -std::sin(2 * std::numbers::pi * k / 1024), 1e-15) << k;
    }
  }
}

// A constant concentrates in element 0, the alternating sequence in element N - 1.
TEST(RealFft, ConstantAndAlternatingInputs) {
  for (int order = 0; order <= 16; ++order) {
    const int64_t n = int64_t{1} << order;
    SpecHolder holder(order, 2);
    for (const FftTransforms* kernel : testing::AvailableKernels()) {
      holder.plan->transforms = kernel;
      SCOPED_TRACE(::testing::Message() << "order " << order << " " << testing::KernelName(kernel));
      std::vector<double> constant(n, 0.75), alternating(n);
      for (int64_t i = 0; i < n; ++i) alternating[i] = i % 2 == 0 ? 1.0 : -1.0;
      ASSERT_EQ(RealFftForwardInPlace(constant.data(), holder.plan, nullptr), StatusOk);
      ASSERT_EQ(RealFftForwardInPlace(alternating.data(), holder.plan, nullptr), StatusOk);
      const double tolerance = 1e-15 * n * std::max(order, 1);
      EXPECT_NEAR(constant[0], 0.75 * n, tolerance);
      if (n > 1) {
        EXPECT_NEAR(alternating[n - 1], double(n), tolerance);
      }
      for (int64_t i = 1; i < n; ++i) ASSERT_NEAR(constant[i], 0.0, tolerance) << i;
      for (int64_t i = 0; i < n - 1; ++i) ASSERT_NEAR(alternating[i], 0.0, tolerance) << i;
    }
  }
}

// Order 10, as the pitch shifter uses it: flag 2 returns the input, flag 8 N times it, flags 1
// and 4 the input.
TEST(RealFft, Order10RoundTripPerFlag) {
  const std::vector<double> x = testing::RandomSignal(1024, 5);
  for (const int flag : testing::kFlags) {
    SpecHolder holder(10, flag);
    std::vector<double> y = x;
    ASSERT_EQ(RealFftForwardInPlace(y.data(), holder.plan, nullptr), StatusOk);
    ASSERT_EQ(RealFftInverseInPlace(y.data(), holder.plan, nullptr), StatusOk);
    const double factor = flag == 8 ? 1024.0 : 1.0;
    for (int i = 0; i < 1024; ++i) ASSERT_NEAR(y[i], factor * x[i], 1e-13 * factor) << flag;
  }
}

struct InitCase {
  int order, flag;
  Status expected;
};

TEST(RealFftInit, StatusesInCheckOrder) {
  const InitCase cases[] = {
      {28, 2, StatusBadOrder}, {-1, 2, StatusBadOrder}, {10, 3, StatusBadFlag},
      {31, 3, StatusBadOrder}, {28, 3, StatusBadFlag},  {-5, 0, StatusBadOrder},
      {30, 8, StatusBadOrder}, {27, 16, StatusBadFlag}, {0, 0, StatusBadFlag},
      {10, -2, StatusBadFlag},
  };
  RealFftSpec unused{};
  RealFftSpec* const sentinel = &unused;
  for (const InitCase& c : cases) {
    RealFftSpec* out = sentinel;
    EXPECT_EQ(RealFftInit(&out, c.order, c.flag, 0), c.expected) << c.order << " " << c.flag;
    EXPECT_EQ(out, sentinel) << "a failed RealFftInit leaves *out alone";
    EXPECT_EQ(RealFftInit(nullptr, c.order, c.flag, 0), StatusNullPointer);
  }
  EXPECT_EQ(RealFftInit(nullptr, 10, 2, 0), StatusNullPointer);
}

TEST(RealFftInit, FillsTheHeader) {
  struct Expected {
    int flag, forward, inverse;
    double scale;
  };
  const Expected cases[] = {
      {1, 1, 0, 1.0 / 256}, {2, 0, 1, 1.0 / 256}, {4, 1, 1, 1.0 / 16}, {8, 0, 0, 0.0}};
  for (const Expected& c : cases) {
    RealFftSpec* plan = nullptr;
    ASSERT_EQ(RealFftInit(&plan, 8, c.flag, 77), StatusOk);
    EXPECT_EQ(plan->tag, 9);
    EXPECT_EQ(plan->order, 8);
    EXPECT_EQ(plan->scaleForward, c.forward);
    EXPECT_EQ(plan->scaleInverse, c.inverse);
    EXPECT_EQ(plan->scale, c.scale);
    EXPECT_EQ(plan->hint, 77);
    EXPECT_EQ(plan->owned, 1);
    EXPECT_EQ(plan->block, static_cast<void*>(plan));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(plan) % 64, 0u);
    EXPECT_EQ(RealFftFree(plan), StatusOk);
  }
}

TEST(RealFftWorkSize, ZeroUpToOrder12ThenPositive) {
  for (int order = 0; order <= 27; ++order) {
    SpecHolder holder(order, 2);
    ASSERT_EQ(holder.status, StatusOk) << order;
    int size = -1;
    ASSERT_EQ(RealFftWorkSize(holder.plan, &size), StatusOk);
    if (order <= 12) {
      EXPECT_EQ(size, 0) << order;
    } else {
      EXPECT_EQ(size, holder.plan->workSize + 64) << order;
      EXPECT_GT(holder.plan->workSize, 0) << order;
    }
  }
}

// Every call that takes a plan: null plan -8, a tag other than 9 -17, then a null array -8.
TEST(RealFft, NullAndTagChecks) {
  SpecHolder holder(13, 2);
  RealFftSpec stale = *holder.plan;
  stale.tag = 0;
  RealFftSpec other = *holder.plan;
  other.tag = 10;
  std::vector<double> x(8192, 1.0);
  int size = -1;
  for (RealFftSpec* bad : {&stale, &other}) {
    EXPECT_EQ(RealFftForwardInPlace(x.data(), bad, nullptr), StatusWrongContext);
    EXPECT_EQ(RealFftInverseInPlace(x.data(), bad, nullptr), StatusWrongContext);
    EXPECT_EQ(RealFftForwardInPlace(nullptr, bad, nullptr), StatusWrongContext);
    EXPECT_EQ(RealFftWorkSize(bad, &size), StatusWrongContext);
    EXPECT_EQ(RealFftFree(bad), StatusWrongContext);
  }
  EXPECT_EQ(size, -1);
  EXPECT_EQ(RealFftForwardInPlace(x.data(), nullptr, nullptr), StatusNullPointer);
  EXPECT_EQ(RealFftInverseInPlace(x.data(), nullptr, nullptr), StatusNullPointer);
  EXPECT_EQ(RealFftForwardInPlace(nullptr, holder.plan, nullptr), StatusNullPointer);
  EXPECT_EQ(RealFftInverseInPlace(nullptr, holder.plan, nullptr), StatusNullPointer);
  EXPECT_EQ(RealFftWorkSize(nullptr, &size), StatusNullPointer);
  EXPECT_EQ(RealFftWorkSize(holder.plan, nullptr), StatusNullPointer);
  EXPECT_EQ(RealFftFree(nullptr), StatusNullPointer);
  for (double v : x) ASSERT_EQ(v, 1.0);
}

TEST(RealFftFree, ClearsTheTagAndReleasesOnlyOwnedBlocks) {
  RealFftSpec* plan = nullptr;
  ASSERT_EQ(RealFftInit(&plan, 6, 2, 0), StatusOk);
  RealFftSpec borrowed = *plan;
  borrowed.owned = 0;
  EXPECT_EQ(RealFftFree(&borrowed), StatusOk);  // must not release the block it points to
  EXPECT_EQ(borrowed.tag, 0);
  EXPECT_EQ(plan->tag, 9);
  EXPECT_EQ(RealFftFree(plan), StatusOk);  // the sanitizer build sees a double release
}

// A caller's work buffer is used from its first 64-byte boundary, whatever its start and
// contents; a null buffer makes the transform use its own. All give the same result.
TEST(RealFft, WorkBufferAtAnyAlignment) {
  for (const int order : {13, 15, 18}) {
    const int64_t n = int64_t{1} << order;
    SpecHolder holder(order, 4);
    int size = 0;
    ASSERT_EQ(RealFftWorkSize(holder.plan, &size), StatusOk);
    const std::vector<double> x = testing::RandomSignal(n, 9);
    std::vector<double> expected = x;
    ASSERT_EQ(RealFftForwardInPlace(expected.data(), holder.plan, nullptr), StatusOk);
    std::vector<double> expectedBack = expected;
    ASSERT_EQ(RealFftInverseInPlace(expectedBack.data(), holder.plan, nullptr), StatusOk);
    for (const int offset : {0, 1, 8, 37, 63}) {
      // The buffer ends exactly at the end of the allocation, so an overrun shows under ASan.
      std::vector<uint8_t> storage(static_cast<size_t>(size + offset), 0xFF);
      uint8_t* work = storage.data() + offset;
      std::vector<double> y = x;
      ASSERT_EQ(RealFftForwardInPlace(y.data(), holder.plan, work), StatusOk);
      EXPECT_EQ(y, expected) << order << " " << offset;
      ASSERT_EQ(RealFftInverseInPlace(y.data(), holder.plan, work), StatusOk);
      EXPECT_EQ(y, expectedBack) << order << " " << offset;
    }
  }
}

// Large orders run through the tiled reversal, rows and columns: a few bins against direct sums.
TEST(RealFft, LargeOrdersMatchDirectSumsAtChosenBins) {
  for (const int order : {15, 16, 17, 18, 19, 20, 22}) {
    const int64_t n = int64_t{1} << order;
    const std::vector<double> x = testing::RandomSignal(n, 300 + order);
    SpecHolder holder(order, 2);
    std::vector<double> y = x;
    ASSERT_EQ(RealFftForwardInPlace(y.data(), holder.plan, nullptr), StatusOk);
    const long double rms = std::sqrt(static_cast<long double>(n) / 3.0L);  // E|X_k|^2 = N/3
    const std::vector<int64_t> ks = {0,         1,     3,         n / 4 - 1, n / 4, n / 4 + 5,
                                     n / 2 - 1, n / 2, n / 3 + 1, 1023,      1024,  1025};
    for (const testing::Bin& bin : testing::DirectBins(x, ks)) {
      const int64_t k = bin.k;
      const double gotRe = k == 0 ? y[0] : k == n / 2 ? y[n - 1] : y[2 * k - 1];
      const double gotIm = (k == 0 || k == n / 2) ? 0.0 : y[2 * k];
      EXPECT_LE(std::fabs(gotRe - bin.re) / rms, testing::ErrorBound(order)) << order << " " << k;
      EXPECT_LE(std::fabs(gotIm - bin.im) / rms, testing::ErrorBound(order)) << order << " " << k;
    }
  }
}

}  // namespace
}  // namespace sparvelune
