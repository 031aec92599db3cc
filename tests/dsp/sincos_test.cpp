// SinCosArray against std::sin and std::cos, element by element in ulp, over the ranges the
// pitch shifter's accumulated phases reach and the arguments that are hard to reduce.
#include "dsp/sincos.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "tests/dsp/ulp_distance.h"

namespace sparvelune {
namespace {

using testing_support::UlpDistance;

constexpr uint64_t kMaxUlp = 2;

// Worst ulp distance of sin and cos over the arguments, which are also checked bit for bit
// when the library gives a signed zero.
void ExpectCloseToLibrary(const std::vector<double>& x, const char* what) {
  std::vector<double> s(x.size()), c(x.size());
  SinCosArray(x.data(), s.data(), c.data(), static_cast<int32_t>(x.size()));
  uint64_t worstSin = 0, worstCos = 0;
  double worstSinAt = 0.0, worstCosAt = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const uint64_t ds = UlpDistance(s[i], std::sin(x[i]));
    const uint64_t dc = UlpDistance(c[i], std::cos(x[i]));
    if (ds > worstSin) worstSin = ds, worstSinAt = x[i];
    if (dc > worstCos) worstCos = dc, worstCosAt = x[i];
  }
  EXPECT_LE(worstSin, kMaxUlp) << what << ": sin at " << worstSinAt;
  EXPECT_LE(worstCos, kMaxUlp) << what << ": cos at " << worstCosAt;
}

std::vector<double> Uniform(double low, double high, int count, unsigned seed) {
  std::mt19937_64 generator(seed);
  std::uniform_real_distribution<double> d(low, high);
  std::vector<double> x(static_cast<std::size_t>(count));
  for (double& v : x) v = d(generator);
  return x;
}

TEST(SinCosArray, AgreesWithTheLibraryOverTheRangesOfAccumulatedPhases) {
  struct Range {
    double low, high;
    const char* what;
  };
  const Range ranges[] = {{-3.2, 3.2, "one turn"},
                          {-1e3, 1e3, "a few hundred turns"},
                          {-1e6, 1e6, "a long grain"},
                          {-6.7e7, 6.7e7, "the fast range"},
                          {6.7e7, 1e12, "beyond the fast range"},
                          {-1e-3, 1e-3, "near zero"}};
  unsigned seed = 1;
  for (const Range& r : ranges)
    ExpectCloseToLibrary(Uniform(r.low, r.high, 200000, seed++), r.what);
}

TEST(SinCosArray, AgreesWithTheLibraryOverManyScales) {
  std::mt19937_64 generator(7);
  std::uniform_real_distribution<double> exponent(-1070.0, 27.0);
  std::vector<double> x(200000);
  for (std::size_t i = 0; i < x.size(); ++i) {
    x[i] = std::exp2(exponent(generator)) * (i % 2 == 0 ? 1.0 : -1.0);
  }
  ExpectCloseToLibrary(x, "log-uniform magnitudes");
}

// Doubles next to multiples of pi/2 leave a small reduced argument whose relative accuracy
// depends on every piece of pi/2.
TEST(SinCosArray, AgreesWithTheLibraryNextToMultiplesOfHalfPi) {
  std::vector<double> x;
  for (int64_t n = -2000; n <= 2000; ++n) {
    double v = static_cast<double>(n) * 1.5707963267948966;
    for (int step = 0; step < 4; ++step) v = std::nextafter(v, -INFINITY);
    for (int step = 0; step < 9; ++step, v = std::nextafter(v, INFINITY)) x.push_back(v);
  }
  for (double big : {1e5, 3.3e6, 2.1e7, 6.6e7, 1e9}) {
    const double n = std::round(big / 1.5707963267948966);
    double v = n * 1.5707963267948966;
    for (int step = 0; step < 50; ++step, v = std::nextafter(v, INFINITY)) x.push_back(v);
  }
  ExpectCloseToLibrary(x, "next to multiples of pi/2");
}

TEST(SinCosArray, SpecialValuesAndEveryLengthOfTail) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> special = {0.0,  -0.0, 5e-324, -5e-324, 1e-310, inf,
                                       -inf, nan,  1e300,  -1e300,  0.5,    0.7853981633974483};
  ExpectCloseToLibrary(special, "special values");
  std::vector<double> s(special.size()), c(special.size());
  SinCosArray(special.data(), s.data(), c.data(), static_cast<int32_t>(special.size()));
  EXPECT_TRUE(std::signbit(s[1])) << "sin(-0.0) keeps its sign";
  for (int len = 0; len <= 9; ++len) {
    std::vector<double> x = Uniform(-10.0, 10.0, len, 40u + static_cast<unsigned>(len));
    std::vector<double> so(static_cast<std::size_t>(len) + 1, 42.0), co(so);
    SinCosArray(x.data(), so.data(), co.data(), len);
    for (int i = 0; i < len; ++i) {
      EXPECT_LE(UlpDistance(so[i], std::sin(x[i])), kMaxUlp);
      EXPECT_LE(UlpDistance(co[i], std::cos(x[i])), kMaxUlp);
    }
    EXPECT_EQ(so[len], 42.0) << "wrote past the end at length " << len;
    EXPECT_EQ(co[len], 42.0) << "wrote past the end at length " << len;
  }
}

}  // namespace
}  // namespace sparvelune
