// The per-bin steps of the phase vocoder on chosen values: real-bin phase, wrapping, remapping.
#include "pitch/vocoder_steps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace sparvelune {
namespace {

// Calls the three step functions directly on hand-picked inputs, with no transform or audio around
// them. The phase tests check boundaries, special values and a sweep; the remap tests trace which
// source bins land in which target. Results are compared exactly where the arithmetic is exact,
// and with a small tolerance where multiples of pi round. Each remap test works on fresh buffers,
// so the tests can run in any order.
constexpr double kPi = 3.141592653589793;
constexpr int kBins = 513;

TEST(RealBinPhase, NegativeAndNanGiveMinusPiZeroOfEitherSignGivesZero) {
  struct Case {
    double value;
    double phase;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {{-1.0, -kPi}, {-1e-300, -kPi}, {-inf, -kPi},  {nan, -kPi}, {-nan, -kPi},
                        {0.0, 0.0},   {-0.0, 0.0},     {5e-324, 0.0}, {2.5, 0.0},  {inf, 0.0}};
  for (const Case& c : cases) {
    const double phase = RealBinPhase(c.value);
    EXPECT_EQ(phase, c.phase) << "value " << c.value;
    // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign of a zero needs its own check.
    EXPECT_FALSE(std::signbit(phase) && phase == 0.0) << "value " << c.value << " gave -0.0";
  }
}

TEST(WrapPhase, OddMultiplesOfPiFlipAndTheResultStaysWithinPi) {
  struct Case {
    double in;
    double out;
  };
  const Case exact[] = {{kPi, -kPi}, {-kPi, kPi}, {0.0, 0.0}, {0.25, 0.25}, {-0.25, -0.25}};
  for (const Case& c : exact) EXPECT_EQ(WrapPhase(c.in), c.out) << "in " << c.in;
  // An odd count of whole pi is rounded away from zero to an even one, then subtracted: 3.5 pi
  // holds 3, becomes 4 and leaves -0.5 pi, while 2.5 pi holds 2 and leaves 0.5 pi.
  const Case near[] = {{1.5 * kPi, -0.5 * kPi}, {2.5 * kPi, 0.5 * kPi}, {-1.5 * kPi, 0.5 * kPi},
                       {3.5 * kPi, -0.5 * kPi}, {2.0 * kPi, 0.0},       {-2.5 * kPi, -0.5 * kPi}};
  for (const Case& c : near) EXPECT_NEAR(WrapPhase(c.in), c.out, 1e-15) << "in " << c.in;
  for (double d = -300.0; d <= 300.0; d += 0.37) {
    const double w = WrapPhase(d);
    EXPECT_LE(std::fabs(w), kPi + 1e-12) << d;
    // The remainder is near zero only if wrapping removed whole turns; the bound above alone would
    // also accept a constant 0.
    EXPECT_NEAR(std::remainder(w - d, 2 * kPi), 0.0, 1e-12) << d;
  }
}

TEST(WrapPhase, ValuesBeyondTheIntegerRangeKeepTheRuleAndNanStaysNan) {
  EXPECT_TRUE(std::isnan(WrapPhase(std::numeric_limits<double>::quiet_NaN())));
  EXPECT_TRUE(std::isnan(WrapPhase(std::numeric_limits<double>::infinity())));
  const double big = 4.0e12 * kPi;  // q would overflow a 32-bit integer
  // Doubles near 1.26e13 are about 0.002 apart, so the added 1.0 survives almost intact.
  const double w = WrapPhase(big + 1.0);
  EXPECT_LE(std::fabs(w), kPi);
}

// Source bin k carries magnitude k + 1 and frequency 1000 + k, so every target shows which
// sources reached it.
class RemapBinsTest : public ::testing::Test {
 protected:
  void Remap(double ratio) {
    for (int k = 0; k < kBins; ++k) {
      magnitude[k] = k + 1;
      frequency[k] = 1000 + k;
    }
    RemapBins(magnitude.data(), frequency.data(), ratio, targetMagnitude.data(),
              targetFrequency.data(), kBins);
  }
  std::vector<double> magnitude = std::vector<double>(kBins);
  std::vector<double> frequency = std::vector<double>(kBins);
  // Targets start at zero, so one that no source reaches still reads 0.
  std::vector<double> targetMagnitude = std::vector<double>(kBins, 0.0);
  std::vector<double> targetFrequency = std::vector<double>(kBins, 0.0);
};

TEST_F(RemapBinsTest, RatioTwoSpreadsTheLowerHalfOverEvenTargets) {
  // Source 256 lands on 512, the last target; sources from 257 up would land at 514 or beyond and
  // are dropped.
  Remap(2.0);
  for (int t = 0; t < kBins; ++t) {
    if (t % 2 == 0) {
      EXPECT_EQ(targetMagnitude[t], t / 2 + 1) << t;
      EXPECT_EQ(targetFrequency[t], 2.0 * (1000 + t / 2)) << t;
    } else {
      EXPECT_EQ(targetMagnitude[t], 0.0) << t;
      EXPECT_EQ(targetFrequency[t], 0.0) << t;
    }
  }
}

TEST_F(RemapBinsTest, RatioHalfFoldsPairsAndKeepsTheUpperFrequency) {
  Remap(0.5);
  EXPECT_EQ(targetMagnitude[0], 1.0);  // bin 0 alone: 1 * 0.5 goes up to target 1
  EXPECT_EQ(targetFrequency[0], 500.0);
  // Target t collects sources 2t - 1 and 2t. For t = 1 the magnitudes 2 and 3 add up to 5, but the
  // frequency is that of source 2 alone, 0.5 * 1002 = 501.
  for (int t = 1; t <= 256; ++t) {
    EXPECT_EQ(targetMagnitude[t], (2 * t - 1 + 1) + (2 * t + 1)) << t;
    EXPECT_EQ(targetFrequency[t], 0.5 * (1000 + 2 * t)) << t;
  }
  for (int t = 257; t < kBins; ++t) EXPECT_EQ(targetMagnitude[t] + targetFrequency[t], 0.0) << t;
}

TEST_F(RemapBinsTest, HalfwayProductsGoUpAndOutOfRangeTargetsAreDropped) {
  struct Case {
    double ratio;
    int source;
    int target;  // -1: dropped
  };
  // The target is k * ratio + 0.5 truncated, with the range judged before truncation: -1.0 gives
  // -0.5, which would truncate to a valid 0 but must be dropped, while -0.001 gives 0.499 and
  // stays at 0. 1e300 doesn't fit an int at all.
  const Case cases[] = {{0.5, 1, 1},     {0.5, 3, 2},      {1.5, 1, 2},   {1.5, 3, 5},
                        {1.0, 512, 512}, {1.001, 512, -1}, {0.25, 2, 1},  {0.25, 1, 0},
                        {-1.0, 1, -1},   {-0.001, 1, 0},   {1e300, 1, -1}};
  for (const Case& c : cases) {
    std::vector<double> m(kBins, 0.0), f(kBins, 0.0), tm(kBins, 0.0), tf(kBins, 0.0);
    m[c.source] = 1.0;
    f[c.source] = 7.0;
    RemapBins(m.data(), f.data(), c.ratio, tm.data(), tf.data(), kBins);
    for (int t = 0; t < kBins; ++t) {
      EXPECT_EQ(tm[t], t == c.target ? 1.0 : 0.0) << "ratio " << c.ratio << " target " << t;
    }
  }
}

TEST(RemapBins, NanRatioDropsEverything) {
  std::vector<double> m(kBins, 1.0), f(kBins, 1.0), tm(kBins, 0.0), tf(kBins, 0.0);
  // NaN compares false with both bounds, so a bin may be kept only when it tests as inside the
  // range, not merely when it fails to test as outside.
  RemapBins(m.data(), f.data(), std::numeric_limits<double>::quiet_NaN(), tm.data(), tf.data(),
            kBins);
  for (int t = 0; t < kBins; ++t) EXPECT_EQ(tm[t] + tf[t], 0.0) << t;
}

}  // namespace
}  // namespace sparvelune
