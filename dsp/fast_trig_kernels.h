// The kernels of SinCosArray and ComplexPhaseFast, written once over a lane type (see
// dsp/fast_trig_lanes.h) and instantiated by each build. No fused multiply-add is formed (the
// build keeps floating-point contraction off), so every build gives the same bits.
// Internal to dsp/.
#pragma once

#include <cmath>
#include <cstdint>

#include "dsp/fast_trig_lanes.h"

namespace sparvelune::lanes {
namespace {

// --- sine and cosine -------------------------------------------------------------------------
// The argument is reduced by the nearest multiple n of pi/2 and kept as hi + lo; both functions
// come from one polynomial pair on [-pi/4, pi/4]; n modulo 4 then swaps and negates them.

constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
// pi/2 in four pieces; the first three have at most 27 significant bits, so n times each is
// exact for |n| < 2^26.
constexpr double kHalfPi1 = 0x1.921fb54000000p+0;
constexpr double kHalfPi2 = 0x1.10b4610000000p-30;
constexpr double kHalfPi3 = 0x1.a626330000000p-58;
constexpr double kHalfPi4 = 0x1.45c06e0e68948p-86;
constexpr double kSinCosLimit = 6.7e7;       // keeps |n| below 2^26
constexpr double kRoundingShift = 0x1.8p52;  // adding and subtracting it rounds to an integer
constexpr double kCancelled = 0x1p-50;       // reduced values this small go to the library

// Minimax coefficients of sin x = x + x^3 (S1 + x^2 S2 + ...) and of
// cos x = 1 - x^2/2 + x^4 (C1 + x^2 C2 + ...) on [-pi/4, pi/4].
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

// Lanes that need the library are flagged in the returned mask.
template <class L>
SPARVELUNE_INLINE typename L::Bits SinCosLanes(typename L::Doubles x, typename L::Doubles& sinOut,
                                               typename L::Doubles& cosOut) {
  using D = typename L::Doubles;
  using B = typename L::Bits;
  const D shifted = x * kTwoOverPi + kRoundingShift;
  const D n = shifted - kRoundingShift;
  const B quadrant = AsBits<L>(shifted);  // its low bits are n modulo 4
  // Each piece is removed by an exact two-sum, so that hi + lo keeps its relative accuracy
  // (about 2^-112 absolute) even when x lies very close to a multiple of pi/2.
  D hi, lo1, lo2;
  TwoSum<L>(x - n * kHalfPi1, -(n * kHalfPi2), hi, lo1);
  TwoSum<L>(hi, -(n * kHalfPi3), hi, lo2);
  D lo = (lo1 + lo2) - n * kHalfPi4;
  const D sum = hi + lo;
  lo = lo - (sum - hi);
  hi = sum;
  // Without a multiple to remove, x is used as it is (which keeps the sign of -0.0).
  const B unreduced = n == 0.0;
  hi = L::Select(unreduced, x, hi);
  lo = L::Select(unreduced, Splat<L>(0.0), lo);

  const D z = hi * hi;
  const D w = z * z;
  const D rs = S2 + z * (S3 + z * S4) + z * w * (S5 + z * S6);
  const D v = z * hi;
  const D s = hi - ((z * (0.5 * lo - v * rs) - lo) - v * S1);
  const D rc = z * (C1 + z * (C2 + z * C3)) + w * w * (C4 + z * (C5 + z * C6));
  const D hz = 0.5 * z;
  const D one = Splat<L>(1.0);
  const D oneLessHz = one - hz;
  const D c = oneLessHz + (((one - oneLessHz) - hz) + (z * rc - hi * lo));

  const B swap = -(quadrant & 1);
  sinOut = AsDoubles<L>(AsBits<L>(L::Select(swap, c, s)) ^ ((quadrant & 2) << 62));
  cosOut = AsDoubles<L>(AsBits<L>(L::Select(swap, s, c)) ^ (((quadrant + 1) & 2) << 62));
  const D ax = Abs<L>(x);
  return ~(ax <= kSinCosLimit) | ((Abs<L>(hi) < kCancelled) & (ax > 0.5));
}

template <class L>
void SinCosKernel(const double* x, double* sinOut, double* cosOut, int32_t len) {
  constexpr int kCount = L::kCount;
  int32_t i = 0;
  for (; i + kCount <= len; i += kCount) {
    typename L::Doubles s, c;
    const typename L::Bits library = SinCosLanes<L>(Load<L>(x + i), s, c);
    Store<L>(sinOut + i, s);
    Store<L>(cosOut + i, c);
    if (L::Any(library)) {
      for (int j = 0; j < kCount; ++j) {
        if (library[j] != 0) {
          sinOut[i + j] = std::sin(x[i + j]);
          cosOut[i + j] = std::cos(x[i + j]);
        }
      }
    }
  }
  if (i < len) {
    // The tail goes through the same lanes, padded with zeros.
    double in[kCount] = {}, s[kCount], c[kCount];
    const int32_t rest = len - i;
    for (int32_t j = 0; j < rest; ++j) in[j] = x[i + j];
    SinCosKernel<L>(in, s, c, kCount);
    for (int32_t j = 0; j < rest; ++j) {
      sinOut[i + j] = s[j];
      cosOut[i + j] = c[j];
    }
  }
}

// --- phase of a complex value ----------------------------------------------------------------
// With m the smaller and M the larger of |re| and |im|, atan(m/M) comes from one of three
// expansions chosen per lane: t = m/M below 7/16, atan(1/2) + atan(t) with
// t = (2m - M)/(2M + m) up to 11/16, atan(1) + atan(t) with t = (m - M)/(m + M) above. Both
// numerators are exact, and each case needs a single division. The octant then maps the angle
// to (-pi, pi], with pi/2 and pi carried in two pieces.

constexpr double kAtanHalfHi = 0x1.dac670561bb4fp-2;
constexpr double kAtanHalfLo = 0x1.a2b7f222f65e2p-56;
constexpr double kAtanOneHi = 0x1.921fb54442d18p-1;
constexpr double kAtanOneLo = 0x1.1a62633145c07p-55;
constexpr double kHalfPiHi = 0x1.921fb54442d18p+0;
constexpr double kHalfPiLo = 0x1.1a62633145c07p-54;
constexpr double kPiHi = 0x1.921fb54442d18p+1;
constexpr double kPiLo = 0x1.1a62633145c07p-53;
// Parts outside this range (and infinities and NaNs) go to the library, so that no product
// or sum of the expansions overflows or loses precision below the normal range.
constexpr double kPhaseSmallest = 0x1p-1000;
constexpr double kPhaseLargest = 0x1p1000;

// Minimax coefficients of atan t = t - t^3 (A0 + t^2 A1 + ...) for |t| <= 7/16.
constexpr double A0 = 3.33333333333329318027e-01;
constexpr double A1 = -1.99999999998764832476e-01;
constexpr double A2 = 1.42857142725034663711e-01;
constexpr double A3 = -1.11111104054623557880e-01;
constexpr double A4 = 9.09088713343650656196e-02;
constexpr double A5 = -7.69187620504482999495e-02;
constexpr double A6 = 6.66107313738753120669e-02;
constexpr double A7 = -5.83357013379057348645e-02;
constexpr double A8 = 4.97687799461593236017e-02;
constexpr double A9 = -3.65315727442169155270e-02;
constexpr double A10 = 1.62858201153657823623e-02;

// Lanes that need the library are flagged in the returned mask.
template <class L>
SPARVELUNE_INLINE typename L::Bits PhaseLanes(typename L::Doubles re, typename L::Doubles im,
                                              typename L::Doubles& phase) {
  using D = typename L::Doubles;
  using B = typename L::Bits;
  const D ax = Abs<L>(re), ay = Abs<L>(im);
  const B steep = ay > ax;
  const D small = L::Select(steep, ax, ay), large = L::Select(steep, ay, ax);
  const B nearHalf = (small >= large * 0.4375) & (small < large * 0.6875);
  const B nearOne = small >= large * 0.6875;
  const D numerator =
      L::Select(nearHalf, (small + small) - large, L::Select(nearOne, small - large, small));
  const D denominator =
      L::Select(nearHalf, (large + large) + small, L::Select(nearOne, small + large, large));
  const D t = numerator / denominator;
  const D zero = Splat<L>(0.0);
  const D baseHi =
      L::Select(nearHalf, Splat<L>(kAtanHalfHi), L::Select(nearOne, Splat<L>(kAtanOneHi), zero));
  const D baseLo =
      L::Select(nearHalf, Splat<L>(kAtanHalfLo), L::Select(nearOne, Splat<L>(kAtanOneLo), zero));
  const D t2 = t * t;
  const D t4 = t2 * t2;
  const D even = t2 * (A0 + t4 * (A2 + t4 * (A4 + t4 * (A6 + t4 * (A8 + t4 * A10)))));
  const D odd = t4 * (A1 + t4 * (A3 + t4 * (A5 + t4 * (A7 + t4 * A9))));
  D angle = baseHi - ((t * (even + odd) - baseLo) - t);
  angle = L::Select(steep, kHalfPiHi - (angle - kHalfPiLo), angle);
  angle = L::Select(re < 0.0, kPiHi - (angle - kPiLo), angle);
  angle = AsDoubles<L>(AsBits<L>(angle) | (AsBits<L>(im) & INT64_MIN));
  const B bothZero = (re == 0.0) & (im == 0.0);
  phase = L::Select(bothZero, zero, angle);
  return ~((large >= kPhaseSmallest) & (large <= kPhaseLargest)) & ~bothZero;
}

template <class L>
void ComplexPhaseKernel(const double* src, double* dst, int32_t len) {
  constexpr int kCount = L::kCount;
  int32_t i = 0;
  for (; i + kCount <= len; i += kCount) {
    typename L::Doubles re, im, phase;
    L::Deinterleave(src + 2 * i, re, im);
    const typename L::Bits library = PhaseLanes<L>(re, im, phase);
    if (L::Any(library)) {
      for (int j = 0; j < kCount; ++j) {
        if (library[j] != 0) phase[j] = std::atan2(im[j], re[j]);
      }
    }
    Store<L>(dst + i, phase);
  }
  if (i < len) {
    // The tail goes through the same lanes, padded with zeros.
    double pairs[2 * kCount] = {}, phase[kCount];
    const int32_t rest = len - i;
    for (int32_t j = 0; j < 2 * rest; ++j) pairs[j] = src[2 * i + j];
    ComplexPhaseKernel<L>(pairs, phase, kCount);
    for (int32_t j = 0; j < rest; ++j) dst[i + j] = phase[j];
  }
}

}  // namespace
}  // namespace sparvelune::lanes
