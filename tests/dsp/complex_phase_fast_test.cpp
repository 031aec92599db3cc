// ComplexPhaseFast against ComplexPhase (the library's atan2 with the zero rule): within 2 ulp
// on random values of every scale and octant, and bit for bit on the special cases.
#include "dsp/complex_phase_fast.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "dsp/vector_ops.h"
#include "tests/dsp/ulp_distance.h"

namespace sparvelune {
namespace {

using testing_support::UlpDistance;

constexpr uint64_t kMaxUlp = 2;

uint64_t WorstUlp(const std::vector<double>& pairs, std::size_t* at) {
  const auto len = static_cast<int32_t>(pairs.size() / 2);
  std::vector<double> fast(static_cast<std::size_t>(len)), plain(fast);
  EXPECT_EQ(ComplexPhaseFast(pairs.data(), fast.data(), len), StatusOk);
  ComplexPhase(pairs.data(), plain.data(), len);
  uint64_t worst = 0;
  for (std::size_t i = 0; i < fast.size(); ++i) {
    const uint64_t d = UlpDistance(fast[i], plain[i]);
    if (d > worst) worst = d, *at = i;
  }
  return worst;
}

TEST(ComplexPhaseFast, AgreesWithComplexPhaseOnEveryScaleAndOctant) {
  std::mt19937_64 generator(11);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::uniform_real_distribution<double> exponent(-300.0, 300.0);
  std::vector<double> pairs;
  for (int i = 0; i < 200000; ++i) {
    pairs.push_back(unit(generator));
    pairs.push_back(unit(generator));
  }
  for (int i = 0; i < 200000; ++i) {
    pairs.push_back(unit(generator) * std::exp2(exponent(generator)));
    pairs.push_back(unit(generator) * std::exp2(exponent(generator)));
  }
  std::size_t at = 0;
  const uint64_t worst = WorstUlp(pairs, &at);
  EXPECT_LE(worst, kMaxUlp) << "at (" << pairs[2 * at] << ", " << pairs[2 * at + 1] << ")";
}

// Ratios right at the borders between the three expansions, and on the diagonals.
TEST(ComplexPhaseFast, AgreesAtTheBordersOfItsExpansions) {
  std::vector<double> pairs;
  for (double ratio : {7.0 / 16.0, 11.0 / 16.0, 1.0, 0.5}) {
    double r = ratio;
    for (int step = 0; step < 20; ++step) r = std::nextafter(r, 0.0);
    for (int step = 0; step < 41; ++step, r = std::nextafter(r, 2.0)) {
      for (double sx : {1.0, -1.0}) {
        for (double sy : {1.0, -1.0}) {
          pairs.insert(pairs.end(), {sx * 3.0, sy * 3.0 * r});
          pairs.insert(pairs.end(), {sx * 3.0 * r, sy * 3.0});
        }
      }
    }
  }
  std::size_t at = 0;
  EXPECT_LE(WorstUlp(pairs, &at), kMaxUlp)
      << "at (" << pairs[2 * at] << ", " << pairs[2 * at + 1] << ")";
}

TEST(ComplexPhaseFast, SpecialValuesMatchBitForBit) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> pairs = {
      0.0, 0.0,  -0.0, 0.0,    0.0, -0.0, -0.0,   -0.0, -1.0,   0.0,   -1.0,   -0.0,   1.0,
      0.0, 1.0,  -0.0, 0.0,    1.0, 0.0,  -1.0,   -0.0, 2.0,    inf,   inf,    -inf,   inf,
      inf, -inf, -inf, -inf,   inf, 1.0,  -inf,   1.0,  1.0,    inf,   1.0,    -inf,   nan,
      1.0, 1.0,  nan,  5e-324, 1.0, 1.0,  5e-324, -1.0, 5e-324, 1e308, 1e-308, -1e308, -1e-308};
  const auto len = static_cast<int32_t>(pairs.size() / 2);
  std::vector<double> fast(static_cast<std::size_t>(len)), plain(fast);
  ComplexPhaseFast(pairs.data(), fast.data(), len);
  ComplexPhase(pairs.data(), plain.data(), len);
  for (int32_t i = 0; i < len; ++i) {
    if (std::isnan(plain[i])) {
      EXPECT_TRUE(std::isnan(fast[i])) << i;
    } else {
      EXPECT_EQ(std::memcmp(&fast[i], &plain[i], sizeof(double)), 0)
          << "(" << pairs[2 * i] << ", " << pairs[2 * i + 1] << "): " << fast[i] << " vs "
          << plain[i];
    }
  }
}

TEST(ComplexPhaseFast, ChecksArgumentsLikeComplexPhaseAndWorksInPlace) {
  double value[8] = {1, 2, -3, 4, 5, -6, -7, -8};
  EXPECT_EQ(ComplexPhaseFast(nullptr, value, 0), StatusNullPointer);
  EXPECT_EQ(ComplexPhaseFast(value, nullptr, 1), StatusNullPointer);
  EXPECT_EQ(ComplexPhaseFast(value, value, 0), StatusBadSize);
  double expected[4];
  ComplexPhase(value, expected, 4);
  EXPECT_EQ(ComplexPhaseFast(value, value, 4), StatusOk);
  for (int i = 0; i < 4; ++i) EXPECT_LE(UlpDistance(value[i], expected[i]), kMaxUlp) << i;
}

}  // namespace
}  // namespace sparvelune
