// SinCosArray against sine and cosine in quadruple precision, element by element in ulp, over
// the ranges the pitch shifter's accumulated phases reach and the arguments that are hard to
// reduce: every result within the kernel's own range must be one of the two doubles next to
// the exact value. Beyond that range the elements are the standard library's, and are checked
// against it (where the library itself is inaccurate, MinGW's, agreeing with an accurate one
// counts as well).
#include "dsp/sincos.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "dsp/kernel_choice.h"
#include "tests/dsp/accurate_trig.h"
#include "tests/dsp/quad_ulp_error.h"
#include "tests/dsp/ulp_distance.h"

namespace sparvelune {
namespace {

using testing_support::AccurateCos;
using testing_support::AccurateSin;
using testing_support::UlpDistance;
using testing_support::UlpError;

// Below this magnitude the kernel computes every element itself.
constexpr double kKernelRange = 6.7e7;

// Distance to the library's value, or to the accurate one where that is closer.
uint64_t SinError(double s, double x) {
  return std::min(UlpDistance(s, std::sin(x)), UlpDistance(s, AccurateSin(x)));
}
uint64_t CosError(double c, double x) {
  return std::min(UlpDistance(c, std::cos(x)), UlpDistance(c, AccurateCos(x)));
}

constexpr uint64_t kMaxLibraryUlp = 2;

// Whether the builds without fused multiply-add hand x to the library: within 2^-50 of a
// nonzero multiple of pi/2 (judged in quadruple precision, with a margin).
bool NextToAMultipleOfHalfPi(double x) {
  const __float128 halfPi = 2 * atanq(1);
  const __float128 q = x / halfPi;
  return std::fabs(x) > 0.5 && fabsq((q - roundq(q)) * halfPi) < 0x1p-49;
}

// Worst error of sin and cos over the arguments: below 1 ulp of the exact value inside the
// kernel's range, within kMaxLibraryUlp of the library beyond it. Next to multiples of pi/2
// the builds without fused multiply-add give the library's values, and those count too
// where they are not as accurate (MinGW's).
void ExpectAccurate(const std::vector<double>& x, const char* what) {
  std::vector<double> s(x.size()), c(x.size());
  SinCosArray(x.data(), s.data(), c.data(), static_cast<int32_t>(x.size()));
  double worstSin = 0.0, worstCos = 0.0;
  double worstSinAt = 0.0, worstCosAt = 0.0;
  uint64_t worstLibrary = 0;
  double worstLibraryAt = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (!(std::fabs(x[i]) <= kKernelRange)) {
      const uint64_t d = std::max(SinError(s[i], x[i]), CosError(c[i], x[i]));
      if (d > worstLibrary) worstLibrary = d, worstLibraryAt = x[i];
      continue;
    }
    double ds = UlpError(s[i], sinq(x[i]));
    double dc = UlpError(c[i], cosq(x[i]));
    if (!UseAvx2Kernels() && NextToAMultipleOfHalfPi(x[i])) {
      if (SinError(s[i], x[i]) <= kMaxLibraryUlp) ds = std::min(ds, 0.0);
      if (CosError(c[i], x[i]) <= kMaxLibraryUlp) dc = std::min(dc, 0.0);
    }
    if (ds > worstSin) worstSin = ds, worstSinAt = x[i];
    if (dc > worstCos) worstCos = dc, worstCosAt = x[i];
  }
  EXPECT_LT(worstSin, 1.0) << what << ": sin at " << worstSinAt;
  EXPECT_LT(worstCos, 1.0) << what << ": cos at " << worstCosAt;
  EXPECT_LE(worstLibrary, kMaxLibraryUlp)
      << what << ": beyond the kernel's range at " << worstLibraryAt;
  char worst[64];
  std::snprintf(worst, sizeof worst, "%.3f, %.3f", worstSin, worstCos);
  ::testing::Test::RecordProperty(std::string(what) + ": worst sin, cos error (ulp)", worst);
}

std::vector<double> Uniform(double low, double high, int count, unsigned seed) {
  std::mt19937_64 generator(seed);
  std::uniform_real_distribution<double> d(low, high);
  std::vector<double> x(static_cast<std::size_t>(count));
  for (double& v : x) v = d(generator);
  return x;
}

TEST(SinCosArray, IsWithinAnUlpOverTheRangesOfAccumulatedPhases) {
  struct Range {
    double low, high;
    const char* what;
  };
  const Range ranges[] = {{-3.2, 3.2, "one turn"},
                          {-1e3, 1e3, "a few hundred turns"},
                          {-1e6, 1e6, "a long grain"},
                          {-6.7e7, 6.7e7, "the fast range"},
                          {6.7e7, 1e12, "beyond the fast range"},
                          {-1e-3, 1e-3, "near zero"},
                          {0.78, 0.79, "next to pi/4, where sine and cosine swap"}};
  unsigned seed = 1;
  for (const Range& r : ranges) ExpectAccurate(Uniform(r.low, r.high, 200000, seed++), r.what);
}

TEST(SinCosArray, IsWithinAnUlpOverManyScales) {
  std::mt19937_64 generator(7);
  std::uniform_real_distribution<double> exponent(-1070.0, 27.0);
  std::vector<double> x(200000);
  for (std::size_t i = 0; i < x.size(); ++i) {
    x[i] = std::exp2(exponent(generator)) * (i % 2 == 0 ? 1.0 : -1.0);
  }
  ExpectAccurate(x, "log-uniform magnitudes");
}

// Doubles next to multiples of pi/2 leave a small reduced argument whose relative accuracy
// depends on every piece of pi/2.
TEST(SinCosArray, IsWithinAnUlpNextToMultiplesOfHalfPi) {
  std::vector<double> x;
  for (int64_t n = -2000; n <= 2000; ++n) {
    double v = static_cast<double>(n) * 1.5707963267948966;
    for (int step = 0; step < 4; ++step) v = std::nextafter(v, -INFINITY);
    for (int step = 0; step < 9; ++step, v = std::nextafter(v, INFINITY)) x.push_back(v);
  }
  // Among the doubles below 2^26, the ones closest to a multiple of pi/2 (found from the
  // continued fraction of pi/2): within 6e-19 to 3.4e-18 of 29, 58, 9206271 and 18412542 times
  // pi/2.
  for (double close : {6411027962775774.0 * 0x1p-47, 6411027962775774.0 * 0x1p-46,
                       7763785107565477.0 * 0x1p-29, 7763785107565477.0 * 0x1p-28}) {
    x.push_back(close);
    x.push_back(-close);
  }
  for (double big : {1e5, 3.3e6, 2.1e7, 6.6e7, 1e9}) {
    const double n = std::round(big / 1.5707963267948966);
    double v = n * 1.5707963267948966;
    for (int step = 0; step < 50; ++step, v = std::nextafter(v, INFINITY)) x.push_back(v);
  }
  ExpectAccurate(x, "next to multiples of pi/2");
}

TEST(SinCosArray, SpecialValuesAndEveryLengthOfTail) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> special = {0.0,  -0.0, 5e-324, -5e-324, 1e-310, inf,
                                       -inf, nan,  1e300,  -1e300,  0.5,    0.7853981633974483};
  ExpectAccurate(special, "special values");
  std::vector<double> s(special.size()), c(special.size());
  SinCosArray(special.data(), s.data(), c.data(), static_cast<int32_t>(special.size()));
  EXPECT_TRUE(std::signbit(s[1])) << "sin(-0.0) keeps its sign";
  EXPECT_FALSE(std::signbit(s[0])) << "sin(+0.0)";
  EXPECT_EQ(c[0], 1.0);
  EXPECT_EQ(c[1], 1.0);
  EXPECT_EQ(s[2], 5e-324) << "sin of the smallest subnormal is itself";
  EXPECT_EQ(s[3], -5e-324);
  for (int i = 5; i <= 7; ++i) {
    EXPECT_TRUE(std::isnan(s[static_cast<std::size_t>(i)]) &&
                std::isnan(c[static_cast<std::size_t>(i)]))
        << "infinities and NaN give NaN, at " << special[static_cast<std::size_t>(i)];
  }
  for (int len = 0; len <= 9; ++len) {
    std::vector<double> x = Uniform(-10.0, 10.0, len, 40u + static_cast<unsigned>(len));
    std::vector<double> so(static_cast<std::size_t>(len) + 1, 42.0), co(so);
    SinCosArray(x.data(), so.data(), co.data(), len);
    for (int i = 0; i < len; ++i) {
      EXPECT_LT(UlpError(so[i], sinq(x[i])), 1.0);
      EXPECT_LT(UlpError(co[i], cosq(x[i])), 1.0);
    }
    EXPECT_EQ(so[len], 42.0) << "wrote past the end at length " << len;
    EXPECT_EQ(co[len], 42.0) << "wrote past the end at length " << len;
  }
}

}  // namespace
}  // namespace sparvelune
