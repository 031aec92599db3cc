// Vectorised sine and cosine: the argument is reduced by the nearest multiple of pi/2, kept as
// an unevaluated sum hi + lo, and both functions come from one minimax polynomial pair on
// [-pi/4, pi/4]; the quadrant then swaps and negates them.
#include "dsp/sincos.h"

#include <cmath>

#include "dsp/simd_double.h"

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"  // vectors stay inside this file
#endif

namespace sparvelune {
namespace {

using simd::Bits;
using simd::Doubles;

constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
// pi/2 in four pieces; the first three have at most 27 significant bits, so n times each is
// exact for |n| < 2^26.
constexpr double kHalfPi1 = 0x1.921fb54000000p+0;
constexpr double kHalfPi2 = 0x1.10b4610000000p-30;
constexpr double kHalfPi3 = 0x1.a626330000000p-58;
constexpr double kHalfPi4 = 0x1.45c06e0e68948p-86;
constexpr double kFastLimit = 6.7e7;         // n = round(x 2/pi) stays below 2^26
constexpr double kRoundingShift = 0x1.8p52;  // adding and subtracting it rounds to an integer
constexpr double kCancelled = 0x1p-30;       // reduced values this small are left to the library

// Minimax coefficients of sin(x) = x + x^3 (S1 + x^2 S2 + ...) and of
// cos(x) = 1 - x^2/2 + x^4 (C1 + x^2 C2 + ...) on [-pi/4, pi/4].
constexpr double S1 = -1.66666666666666324348e-01;
constexpr double S2 = 8.33333333332248946124e-03;
constexpr double S3 = -1.98412698298579493134e-04;
constexpr double S4 = 2.75573137070700676789e-06;
constexpr double S5 = -2.50507602534068634195e-08;
constexpr double S6 = 1.58969099521155010221e-10;
constexpr double C1 = 4.16666666666666019037e-02;
constexpr double C2 = -1.38888888888741095749e-03;
constexpr double C3 = 2.48015872894767294178e-05;
constexpr double C4 = -2.75573143513906633035e-07;
constexpr double C5 = 2.08757232129817482790e-09;
constexpr double C6 = -1.13596475577881948265e-11;

// sin and cos of x given as hi + lo with |hi| <= pi/4 and |lo| far below ulp(hi).
void KernelSinCos(Doubles x, Doubles y, Doubles& s, Doubles& c) {
  const Doubles z = x * x;
  const Doubles w = z * z;
  const Doubles rs = S2 + z * (S3 + z * S4) + z * w * (S5 + z * S6);
  const Doubles v = z * x;
  s = x - ((z * (0.5 * y - v * rs) - y) - v * S1);
  const Doubles rc = z * (C1 + z * (C2 + z * C3)) + w * w * (C4 + z * (C5 + z * C6));
  const Doubles hz = 0.5 * z;
  const Doubles one = simd::Splat(1.0);
  const Doubles oneLessHz = one - hz;
  c = oneLessHz + (((one - oneLessHz) - hz) + (z * rc - x * y));
}

// Lanes that need the library are flagged in the returned mask.
Bits SinCosLanes(Doubles x, Doubles& sinOut, Doubles& cosOut) {
  const Doubles shifted = x * kTwoOverPi + kRoundingShift;
  const Doubles n = shifted - kRoundingShift;
  const Bits quadrant = simd::AsBits(shifted);  // low bits are n modulo 4
  Doubles hi, lo;
  simd::TwoSum(x - n * kHalfPi1, -(n * kHalfPi2), hi, lo);
  simd::TwoSum(hi, lo - n * kHalfPi3, hi, lo);
  lo = lo - n * kHalfPi4;
  // Without a multiple to remove, x is used as it is (this also keeps the sign of -0.0).
  const Bits unreduced = n == 0.0;
  hi = simd::Select(unreduced, x, hi);
  lo = simd::Select(unreduced, simd::Splat(0.0), lo);
  Doubles s, c;
  KernelSinCos(hi, lo, s, c);
  const Bits swap = -(quadrant & 1);
  const Doubles sinValue = simd::Select(swap, c, s);
  const Doubles cosValue = simd::Select(swap, s, c);
  sinOut = simd::AsDoubles(simd::AsBits(sinValue) ^ ((quadrant & 2) << 62));
  cosOut = simd::AsDoubles(simd::AsBits(cosValue) ^ (((quadrant + 1) & 2) << 62));
  const Doubles ax = simd::Abs(x);
  return ~(ax <= kFastLimit) | ((simd::Abs(hi) < kCancelled) & (ax > 0.5));
}

}  // namespace

void SinCosArray(const double* x, double* sinOut, double* cosOut, int32_t len) {
  constexpr int kLanes = simd::kLanes;
  int32_t i = 0;
  for (; i + kLanes <= len; i += kLanes) {
    Doubles s, c;
    const Bits library = SinCosLanes(simd::Load(x + i), s, c);
    simd::Store(sinOut + i, s);
    simd::Store(cosOut + i, c);
    if (simd::Any(library)) {
      for (int j = 0; j < kLanes; ++j) {
        if (library[j] != 0) {
          sinOut[i + j] = std::sin(x[i + j]);
          cosOut[i + j] = std::cos(x[i + j]);
        }
      }
    }
  }
  if (i < len) {
    // The tail goes through the same lanes, padded with zeros.
    double in[kLanes] = {}, s[kLanes], c[kLanes];
    const int32_t rest = len - i;
    for (int32_t j = 0; j < rest; ++j) in[j] = x[i + j];
    SinCosArray(in, s, c, kLanes);
    for (int32_t j = 0; j < rest; ++j) {
      sinOut[i + j] = s[j];
      cosOut[i + j] = c[j];
    }
  }
}

}  // namespace sparvelune
