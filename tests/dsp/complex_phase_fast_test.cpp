// ComplexPhaseFast against atan2 in quadruple precision: every result one of the two doubles
// next to the exact phase, on random values of every scale and octant, at the borders of its
// expansions and next to the axes and diagonals; and bit for bit with ComplexPhase (the
// library's atan2 with the zero rule) on the special cases.
#include "dsp/complex_phase_fast.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "dsp/vector_ops.h"
#include "tests/dsp/quad_ulp_error.h"
#include "tests/dsp/ulp_distance.h"

namespace sparvelune {
namespace {

using testing_support::UlpDistance;
using testing_support::UlpError;

// Both the library's atan2 and the fast one lie within an ulp of the exact phase.
constexpr uint64_t kMaxLibraryUlp = 2;

// The worst error against the exact phase, in ulp, and where it is.
double WorstError(const std::vector<double>& pairs, std::size_t* at) {
  const auto len = static_cast<int32_t>(pairs.size() / 2);
  std::vector<double> fast(static_cast<std::size_t>(len));
  EXPECT_EQ(ComplexPhaseFast(pairs.data(), fast.data(), len), StatusOk);
  double worst = 0.0;
  for (std::size_t i = 0; i < fast.size(); ++i) {
    const __float128 exact = atan2q(pairs[2 * i + 1], pairs[2 * i]);
    const double e = UlpError(fast[i], exact);
    if (e > worst) worst = e, *at = i;
  }
  return worst;
}

void ExpectWithinAnUlp(const std::vector<double>& pairs, const char* what) {
  std::size_t at = 0;
  const double worst = WorstError(pairs, &at);
  EXPECT_LT(worst, 1.0) << what << " at (" << pairs[2 * at] << ", " << pairs[2 * at + 1] << ")";
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", worst);
  ::testing::Test::RecordProperty(std::string(what) + ": worst error (ulp)", text);
}

TEST(ComplexPhaseFast, IsWithinAnUlpOnEveryScaleAndOctant) {
  std::mt19937_64 generator(11);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::uniform_real_distribution<double> exponent(-300.0, 300.0);
  std::vector<double> pairs;
  for (int i = 0; i < 400000; ++i) {
    pairs.push_back(unit(generator));
    pairs.push_back(unit(generator));
  }
  ExpectWithinAnUlp(pairs, "unit square");
  pairs.clear();
  for (int i = 0; i < 200000; ++i) {
    pairs.push_back(unit(generator) * std::exp2(exponent(generator)));
    pairs.push_back(unit(generator) * std::exp2(exponent(generator)));
  }
  ExpectWithinAnUlp(pairs, "every scale");
  // Ratios whose phase falls just below a power of two while the ratio is just above it,
  // where the rounding of a plain quotient alone comes close to an ulp.
  pairs.clear();
  std::uniform_real_distribution<double> justAbove(1.0, 1.03);
  for (int i = 0; i < 200000; ++i) {
    const double ratio = justAbove(generator) * std::exp2(-2 - (i % 4));
    const double re = (i & 4) ? -1.0 : 1.0, im = (i & 8) ? -ratio : ratio;
    if (i & 16) {
      pairs.insert(pairs.end(), {im, re});
    } else {
      pairs.insert(pairs.end(), {re, im});
    }
  }
  ExpectWithinAnUlp(pairs, "ratios just above powers of two");
}

// Ratios right at the borders between the three expansions, on the diagonals, next to the
// axes, and with one part zero or subnormal.
TEST(ComplexPhaseFast, IsWithinAnUlpAtTheBordersOfItsExpansionsAndNextToTheAxes) {
  std::vector<double> pairs;
  for (double ratio : {7.0 / 16.0, 11.0 / 16.0, 1.0, 0.5, 1e-20}) {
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
  for (double part : {1.0, 1e-300, 1e300, 0x1p-960, 0x1p960}) {
    for (double other : {0.0, -0.0, 5e-324, -5e-324, 1e-310, -1e-310}) {
      pairs.insert(pairs.end(), {part, other, -part, other, other, part, other, -part});
    }
  }
  ExpectWithinAnUlp(pairs, "borders and axes");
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
  for (int i = 0; i < 4; ++i) EXPECT_LE(UlpDistance(value[i], expected[i]), kMaxLibraryUlp) << i;
}

}  // namespace
}  // namespace sparvelune
