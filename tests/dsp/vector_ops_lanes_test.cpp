// The vectorised loops of the vector primitives against plain one-element-at-a-time loops,
// bit for bit: every length up to a few vectors (so that every tail is taken), arrays that
// start off any vector boundary, output separate from the inputs and output at the address of
// an input. Values include zeros of both signs, subnormals, infinities and a NaN, so that a
// fused or reordered operation would show. Where both operands are NaN the lanes may keep
// either one, so there only NaN-ness is compared.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "dsp/vector_ops.h"

namespace sparvelune {
namespace {

uint64_t Bits(double x) {
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

void ExpectSame(const std::vector<double>& expected, const double* actual, int32_t len,
                const char* what) {
  for (int32_t i = 0; i < len; ++i) {
    const double e = expected[static_cast<size_t>(i)];
    if (std::isnan(e) && std::isnan(actual[i])) continue;
    ASSERT_EQ(Bits(actual[i]), Bits(e)) << what << " element " << i << " of " << len;
  }
}

std::vector<double> Values(std::mt19937_64& random, size_t count) {
  const double special[] = {0.0,
                            -0.0,
                            5e-324,
                            -2.2e-308,
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN(),
                            1.0,
                            1e308};
  std::uniform_real_distribution<double> spread(-3.0, 3.0);
  std::vector<double> v(count);
  for (double& x : v) {
    x = random() % 8 == 0 ? special[random() % 9] : std::ldexp(spread(random), random() % 40 - 20);
  }
  return v;
}

TEST(VectorOpsLanes, EveryLengthOffsetAndAliasingGivesThePlainLoopsBits) {
  std::mt19937_64 random(2024);
  for (int32_t len = 1; len <= 37; ++len) {
    for (int32_t offset = 0; offset < 4; ++offset) {
      const size_t n = static_cast<size_t>(len + offset);
      const std::vector<double> a = Values(random, 2 * n), b = Values(random, 2 * n);
      const double* pa = a.data() + offset;
      const double* pb = b.data() + offset;
      const double value = std::ldexp(std::uniform_real_distribution<double>(-2, 2)(random), 3);
      std::vector<double> expected(static_cast<size_t>(len));
      std::vector<double> out(n), inPlace(2 * n);

      for (int32_t i = 0; i < len; ++i) expected[size_t(i)] = pa[i] * pb[i];
      ASSERT_EQ(VecMul(pa, pb, out.data() + offset, len), StatusOk);
      ExpectSame(expected, out.data() + offset, len, "VecMul");
      inPlace = b;
      ASSERT_EQ(VecMul(pa, inPlace.data() + offset, inPlace.data() + offset, len), StatusOk);
      ExpectSame(expected, inPlace.data() + offset, len, "VecMul, dst = b");
      inPlace = b;
      ASSERT_EQ(VecMulInPlace(pa, inPlace.data() + offset, len), StatusOk);
      ExpectSame(expected, inPlace.data() + offset, len, "VecMulInPlace");

      for (int32_t i = 0; i < len; ++i) expected[size_t(i)] = pa[i] + pb[i];
      inPlace = b;
      ASSERT_EQ(VecAddInPlace(pa, inPlace.data() + offset, len), StatusOk);
      ExpectSame(expected, inPlace.data() + offset, len, "VecAddInPlace");

      for (int32_t i = 0; i < len; ++i) expected[size_t(i)] = pb[i] - pa[i];
      inPlace = b;
      ASSERT_EQ(VecSubInPlace(pa, inPlace.data() + offset, len), StatusOk);
      ExpectSame(expected, inPlace.data() + offset, len, "VecSubInPlace");

      for (int32_t i = 0; i < len; ++i) expected[size_t(i)] = pa[i] * value;
      ASSERT_EQ(VecMulConst(pa, value, out.data() + offset, len), StatusOk);
      ExpectSame(expected, out.data() + offset, len, "VecMulConst");
      inPlace = a;
      ASSERT_EQ(VecMulConstInPlace(value, inPlace.data() + offset, len), StatusOk);
      ExpectSame(expected, inPlace.data() + offset, len, "VecMulConstInPlace");

      for (int32_t i = 0; i < len; ++i) {
        const double re = pa[2 * i], im = pa[2 * i + 1];
        expected[size_t(i)] = std::sqrt(re * re + im * im);
      }
      ASSERT_EQ(ComplexMagnitude(pa, out.data() + offset, len), StatusOk);
      ExpectSame(expected, out.data() + offset, len, "ComplexMagnitude");
      inPlace = a;
      ASSERT_EQ(ComplexMagnitude(inPlace.data() + offset, inPlace.data() + offset, len), StatusOk);
      ExpectSame(expected, inPlace.data() + offset, len, "ComplexMagnitude, dst = src");

      inPlace = a;
      ASSERT_EQ(VecCopy(inPlace.data() + offset, inPlace.data() + offset, len), StatusOk);
      for (size_t i = 0; i < inPlace.size(); ++i) ASSERT_EQ(Bits(inPlace[i]), Bits(a[i]));
    }
  }
}

}  // namespace
}  // namespace sparvelune
