// Vector primitives: results on small literal arrays, the exact cases of VecMulConst and
// VecSqrtInPlace, the zero rule of ComplexPhase, the Hann window, and the argument checks.
#include "dsp/vector_ops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace sparvelune {
namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

uint64_t Bits(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

// Compares bit patterns, so that signed zeros and NaN payloads count.
void ExpectSameBits(const std::vector<double>& got, const std::vector<double>& expected) {
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(Bits(got[i]), Bits(expected[i]))
        << "element " << i << ": " << got[i] << " vs " << expected[i];
  }
}

TEST(VectorOps, ElementwiseArithmetic) {
  const std::vector<double> a = {1, 2, 3, -0.5}, b = {-1, 3, -4.5, 8};
  std::vector<double> dst(4, 99.0);
  ASSERT_EQ(VecMul(a.data(), b.data(), dst.data(), 4), StatusOk);
  ExpectSameBits(dst, {-1, 6, -13.5, -4});
  std::vector<double> srcDst = b;
  ASSERT_EQ(VecMulInPlace(a.data(), srcDst.data(), 4), StatusOk);
  ExpectSameBits(srcDst, {-1, 6, -13.5, -4});
  srcDst = b;
  ASSERT_EQ(VecAddInPlace(a.data(), srcDst.data(), 4), StatusOk);
  ExpectSameBits(srcDst, {0, 5, -1.5, 7.5});
  std::vector<double> minuend = {5, 7};
  const std::vector<double> ones = {1, 1};
  ASSERT_EQ(VecSubInPlace(ones.data(), minuend.data(), 2), StatusOk);  // srcDst - src
  ExpectSameBits(minuend, {4, 6});
  ASSERT_EQ(VecMulConst(a.data(), -2.0, dst.data(), 4), StatusOk);
  ExpectSameBits(dst, {-2, -4, -6, 1});
  srcDst = a;
  ASSERT_EQ(VecMulConstInPlace(0.5, srcDst.data(), 4), StatusOk);
  ExpectSameBits(srcDst, {0.5, 1, 1.5, -0.25});
}

// An output may start at the address of an input.
TEST(VectorOps, OutputMayBeTheInput) {
  std::vector<double> v = {1, -2, 3};
  ASSERT_EQ(VecMul(v.data(), v.data(), v.data(), 3), StatusOk);
  ExpectSameBits(v, {1, 4, 9});
  ASSERT_EQ(VecMulConst(v.data(), 3.0, v.data(), 3), StatusOk);
  ExpectSameBits(v, {3, 12, 27});
  std::vector<double> complex = {3, 4, 0, -2};
  ASSERT_EQ(ComplexMagnitude(complex.data(), complex.data(), 2), StatusOk);
  EXPECT_EQ(complex[0], 5.0);
  EXPECT_EQ(complex[1], 2.0);
}

TEST(VectorOps, MulConstByOneAndByZero) {
  const std::vector<double> src = {kNan, -kInf, -0.0, 2.5, -3.0};
  std::vector<double> dst(5, 7.0);
  ASSERT_EQ(VecMulConst(src.data(), 1.0, dst.data(), 5), StatusOk);
  ExpectSameBits(dst, src);  // a copy, bit for bit
  ASSERT_EQ(VecMulConst(src.data(), 0.0, dst.data(), 5), StatusOk);
  ExpectSameBits(dst, {0.0, 0.0, 0.0, 0.0, 0.0});  // +0.0 even for NaN, infinity and -x
  ASSERT_EQ(VecMulConst(src.data(), -0.0, dst.data(), 5), StatusOk);
  ExpectSameBits(dst, {0.0, 0.0, 0.0, 0.0, 0.0});  // -0.0 compares equal to 0
  std::vector<double> srcDst = src;
  ASSERT_EQ(VecMulConstInPlace(1.0, srcDst.data(), 5), StatusOk);
  ExpectSameBits(srcDst, src);
  ASSERT_EQ(VecMulConstInPlace(0.0, srcDst.data(), 5), StatusOk);
  ExpectSameBits(srcDst, {0.0, 0.0, 0.0, 0.0, 0.0});
  // A NaN factor matches neither case and is multiplied.
  srcDst = {1.0, 2.0};
  ASSERT_EQ(VecMulConstInPlace(kNan, srcDst.data(), 2), StatusOk);
  EXPECT_TRUE(std::isnan(srcDst[0]) && std::isnan(srcDst[1]));
}

TEST(VectorOps, SetStoresTheBitPattern) {
  uint64_t payload = 0x7FF4000000000123ull;  // a signalling NaN with a payload
  double value;
  std::memcpy(&value, &payload, sizeof value);
  std::vector<double> dst(3, 0.0);
  ASSERT_EQ(VecSet(value, dst.data(), 3), StatusOk);
  for (double v : dst) EXPECT_EQ(Bits(v), payload);
  ASSERT_EQ(VecSet(-0.0, dst.data(), 3), StatusOk);
  ExpectSameBits(dst, {-0.0, -0.0, -0.0});
}

TEST(VectorOps, SqrtMarksNegativesAndNans) {
  std::vector<double> v = {4, -1, kNan, -0.0, kInf, 0.0, -kInf};
  EXPECT_EQ(VecSqrtInPlace(v.data(), 7), StatusSqrtNegative);
  double negativeNan;
  const uint64_t bits = 0xFFF8000000000000ull;
  std::memcpy(&negativeNan, &bits, sizeof negativeNan);
  ExpectSameBits(v, {2, negativeNan, negativeNan, -0.0, kInf, 0.0, negativeNan});
  std::vector<double> fine = {0, 1, 9};
  EXPECT_EQ(VecSqrtInPlace(fine.data(), 3), StatusOk);
  ExpectSameBits(fine, {0, 1, 3});
}

TEST(VectorOps, MagnitudeAndPhase) {
  const std::vector<double> src = {3, 4, 0, 0, 0, 1, -1, 0.0, -1, -0.0, -0.0, -0.0, 0, -2};
  std::vector<double> dst(7);
  ASSERT_EQ(ComplexMagnitude(src.data(), dst.data(), 7), StatusOk);
  ExpectSameBits(dst, {5, 0, 1, 1, 1, 0, 2});
  ASSERT_EQ(ComplexPhase(src.data(), dst.data(), 7), StatusOk);
  const double pi = std::numbers::pi;
  // (0, 0) and (-0, -0) give +0.0; the sign of a zero imaginary part picks +pi or -pi.
  ExpectSameBits(dst, {std::atan2(4.0, 3.0), 0.0, pi / 2, pi, -pi, 0.0, -pi / 2});
}

TEST(HannWindow, SmallLengths) {
  std::vector<double> three = {5, 6, 7};
  ASSERT_EQ(HannWindowInPlace(three.data(), 3), StatusOk);
  ExpectSameBits(three, {0, 6, 0});
  std::vector<double> four = {1, 1, 1, 1};
  ASSERT_EQ(HannWindowInPlace(four.data(), 4), StatusOk);
  EXPECT_EQ(four[0], 0.0);
  EXPECT_EQ(four[3], 0.0);
  EXPECT_NEAR(four[1], 0.75, 1e-15);
  EXPECT_EQ(four[1], four[2]);
  std::vector<double> two = {1, 1};
  EXPECT_EQ(HannWindowInPlace(two.data(), 2), StatusBadSize);
  ExpectSameBits(two, {1, 1});
}

// Mirrored halves, exact zeros at the ends, and closeness to the formula, for even and odd
// lengths including the pitch shifter's 1024. The step's sine, sqrt(1 - c c), loses about
// 12 bits to cancellation at these lengths, and the recurrence carries that error along, so
// weights agree with the formula to about 1e-12.
TEST(HannWindow, MirroredAndCloseToTheFormula) {
  for (const int len : {5, 6, 513, 1024, 1025}) {
    std::vector<double> w(static_cast<size_t>(len), 1.0);
    ASSERT_EQ(HannWindowInPlace(w.data(), len), StatusOk);
    EXPECT_EQ(w[0], 0.0);
    EXPECT_EQ(w[len - 1], 0.0);
    for (int k = 0; k < len; ++k) {
      ASSERT_EQ(Bits(w[k]), Bits(w[len - 1 - k])) << len << " " << k;
      const double exact = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * k / (len - 1));
      ASSERT_NEAR(w[k], exact, 1e-11) << len << " " << k;
    }
    if (len % 2 == 1) {
      EXPECT_EQ(w[(len - 1) / 2], 1.0);  // the middle weight is exactly 1
    }
  }
  std::vector<double> w(1024, 1.0);
  HannWindowInPlace(w.data(), 1024);
  EXPECT_LT(w[511], 1.0);
  EXPECT_EQ(w[511], w[512]);
  for (int k = 0; k < 1024; ++k) EXPECT_LE(w[k], w[511]);
}

// Every operation: a null pointer gives -8 even with length 0, then a bad length -6, and in
// both cases nothing is written. Operations taking one array ignore the first argument here.
TEST(VectorOps, ArgumentChecks) {
  using Call = std::function<Status(double*, double*, int32_t)>;
  struct Operation {
    std::string name;
    Call call;
    bool usesFirst;
    int32_t smallestLength;
  };
  const std::vector<Operation> operations = {
      {"VecMul", [](double* p, double* q, int32_t n) { return VecMul(p, p, q, n); }, true, 1},
      {"VecMulInPlace", [](double* p, double* q, int32_t n) { return VecMulInPlace(p, q, n); },
       true, 1},
      {"VecMulConst", [](double* p, double* q, int32_t n) { return VecMulConst(p, 3, q, n); }, true,
       1},
      {"VecMulConstInPlace",
       [](double*, double* q, int32_t n) { return VecMulConstInPlace(3, q, n); }, false, 1},
      {"VecAddInPlace", [](double* p, double* q, int32_t n) { return VecAddInPlace(p, q, n); },
       true, 1},
      {"VecSubInPlace", [](double* p, double* q, int32_t n) { return VecSubInPlace(p, q, n); },
       true, 1},
      {"VecSet", [](double*, double* q, int32_t n) { return VecSet(3, q, n); }, false, 1},
      {"VecSqrtInPlace", [](double*, double* q, int32_t n) { return VecSqrtInPlace(q, n); }, false,
       1},
      {"ComplexMagnitude",
       [](double* p, double* q, int32_t n) { return ComplexMagnitude(p, q, n); }, true, 1},
      {"ComplexPhase", [](double* p, double* q, int32_t n) { return ComplexPhase(p, q, n); }, true,
       1},
      {"HannWindowInPlace", [](double*, double* q, int32_t n) { return HannWindowInPlace(q, n); },
       false, 3},
      {"VecCopy", [](double* p, double* q, int32_t n) { return VecCopy(p, q, n); }, true, 1},
      {"VecZero", [](double*, double* q, int32_t n) { return VecZero(q, n); }, false, 1},
  };
  std::vector<double> a(8, 1.0), b(8, 2.0);
  for (const Operation& op : operations) {
    SCOPED_TRACE(op.name);
    for (const int32_t len : {0, -1, 4}) {
      EXPECT_EQ(op.call(a.data(), nullptr, len), StatusNullPointer);
      if (op.usesFirst) {
        EXPECT_EQ(op.call(nullptr, b.data(), len), StatusNullPointer);
      }
    }
    for (const int32_t len : {-2147483647 - 1, -2, -1, 0, op.smallestLength - 1}) {
      if (len < op.smallestLength) {
        EXPECT_EQ(op.call(a.data(), b.data(), len), StatusBadSize) << len;
      }
    }
    for (double v : b) ASSERT_EQ(v, 2.0);
    for (double v : a) ASSERT_EQ(v, 1.0);
  }
}

}  // namespace
}  // namespace sparvelune
