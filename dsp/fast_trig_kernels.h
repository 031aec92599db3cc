// The kernels of SinCosArray and ComplexPhaseFast, written once over a lane type (see
// dsp/fast_trig_lanes.h) and instantiated by each build. The build keeps floating-point
// contraction off, so a fused multiply-add appears only where a lane type with
// kFusedMultiplyAdd asks for one (the AVX2 build); the builds with and without it differ in
// last bits, each staying within 1 ulp of the exact result.
// Internal to dsp/ and to the per-bin passes of pitch/, which inline the lane functions into
// their own sweeps.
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

// pi/2 in three pieces of 53 bits for the builds with fused multiply-add.
constexpr double kHalfPiHead = 0x1.921fb54442d18p+0;
constexpr double kHalfPiMiddle = 0x1.1a62633145c07p-54;
constexpr double kHalfPiTail = -0x1.f1976b7ed8fbcp-110;

// x - n pi/2 as hi + lo, with about 2^-105 relative accuracy even next to a multiple of pi/2,
// for |n| < 2^26. Without fused multiply-add: the four short pieces, each removed by an exact
// two-sum; lanes whose hi ends up below kCancelled (x within 2^-50 of a multiple) are then
// handed to the library. With it: x - n kHalfPiHead is exact (for n != 0 both are multiples
// of 2^-53 and the difference is below 2 in magnitude; for n = 0 it is x, signed zeros kept),
// n kHalfPiMiddle is split exactly into its rounded product and that product's error, and
// one fast two-sum joins the first two: head is a multiple of 2^-53, and so of the ulp of the
// product, which is at least kHalfPiMiddle. The rest goes into lo.
template <class L>
SPARVELUNE_INLINE void ReduceByHalfPi(typename L::Doubles x, typename L::Doubles n,
                                      typename L::Doubles& hi, typename L::Doubles& lo) {
  using D = typename L::Doubles;
  if constexpr (L::kFusedMultiplyAdd) {
    const D head = L::NegMulAdd(n, Splat<L>(kHalfPiHead), x);
    const D middle = n * kHalfPiMiddle;
    const D middleError = L::MulAdd(n, Splat<L>(kHalfPiMiddle), -middle);
    D sumError;
    FastTwoSum<L>(head, -middle, hi, sumError);
    lo = L::NegMulAdd(n, Splat<L>(kHalfPiTail), sumError - middleError);
  } else {
    D lo1, lo2;
    TwoSum<L>(x - n * kHalfPi1, -(n * kHalfPi2), hi, lo1);
    TwoSum<L>(hi, -(n * kHalfPi3), hi, lo2);
    lo = (lo1 + lo2) - n * kHalfPi4;
    const D sum = hi + lo;
    lo = lo - (sum - hi);
    hi = sum;
  }
}

// Lanes that need the library are flagged in the returned mask.
template <class L>
SPARVELUNE_INLINE typename L::Bits SinCosLanes(typename L::Doubles x, typename L::Doubles& sinOut,
                                               typename L::Doubles& cosOut) {
  using D = typename L::Doubles;
  using B = typename L::Bits;
  const D shifted = L::kFusedMultiplyAdd
                        ? L::MulAdd(x, Splat<L>(kTwoOverPi), Splat<L>(kRoundingShift))
                        : x * kTwoOverPi + kRoundingShift;
  const D n = shifted - kRoundingShift;
  const B quadrant = AsBits<L>(shifted);  // its low bits are n modulo 4
  D hi, lo;
  ReduceByHalfPi<L>(x, n, hi, lo);
  if constexpr (!L::kFusedMultiplyAdd) {
    // Without a multiple to remove, x is used as it is (which keeps the sign of -0.0).
    const B unreduced = n == 0.0;
    hi = L::Select(unreduced, x, hi);
    lo = L::Select(unreduced, Splat<L>(0.0), lo);
  }

  // sin(hi + lo) = hi + hi^3 (S1 + z S2 + ...) + lo (1 - z/2) and
  // cos(hi + lo) = 1 - z/2 + z^2 (C1 + z C2 + ...) - hi lo, with z = hi^2; 1 - z/2 is
  // rounded with its error kept.
  const D z = hi * hi;
  const D one = Splat<L>(1.0);
  const D hz = 0.5 * z;
  const D oneLessHz = one - hz;
  D s, c;
  if constexpr (L::kFusedMultiplyAdd) {
    const D rs =
        L::MulAdd(z,
                  L::MulAdd(z, L::MulAdd(z, L::MulAdd(z, Splat<L>(S6), Splat<L>(S5)), Splat<L>(S4)),
                            Splat<L>(S3)),
                  Splat<L>(S2));
    const D v = z * hi;
    const D inner = L::MulAdd(z, L::NegMulAdd(v, rs, 0.5 * lo), -lo);
    s = hi - L::NegMulAdd(v, Splat<L>(S1), inner);
    const D rc =
        z *
        L::MulAdd(
            z,
            L::MulAdd(
                z,
                L::MulAdd(z, L::MulAdd(z, L::MulAdd(z, Splat<L>(C6), Splat<L>(C5)), Splat<L>(C4)),
                          Splat<L>(C3)),
                Splat<L>(C2)),
            Splat<L>(C1));
    c = oneLessHz + (((one - oneLessHz) - hz) + L::NegMulAdd(hi, lo, z * rc));
  } else {
    const D w = z * z;
    const D rs = S2 + z * (S3 + z * S4) + z * w * (S5 + z * S6);
    const D v = z * hi;
    s = hi - ((z * (0.5 * lo - v * rs) - lo) - v * S1);
    const D rc = z * (C1 + z * (C2 + z * C3)) + w * w * (C4 + z * (C5 + z * C6));
    c = oneLessHz + (((one - oneLessHz) - hz) + (z * rc - hi * lo));
  }

  const B swap = L::MaskOfBit0(quadrant);
  sinOut = AsDoubles<L>(AsBits<L>(L::Select(swap, c, s)) ^ ((quadrant & 2) << 62));
  cosOut = AsDoubles<L>(AsBits<L>(L::Select(swap, s, c)) ^ (((quadrant + 1) & 2) << 62));
  const B outOfRange = ~(Abs<L>(x) <= kSinCosLimit);
  if constexpr (L::kFusedMultiplyAdd) return outOfRange;
  return outOfRange | ((Abs<L>(hi) < kCancelled) & (Abs<L>(x) > 0.5));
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
// With m the smaller and M the larger of |re| and |im|, atan(m/M) comes from one expansion
// on |t| <= tan(pi/8): t = m/M, or above that atan(1) + atan(t) with t = (m - M)/(m + M).
// Numerator and denominator are kept as exact sums hi + lo. The one division gives 1 / hi; the
// quotient q from it is then corrected by delta = (num - q den) / den, the remainder formed
// with one rounding (fused multiply-add, or an exact product without it), and
// atan(q + delta) = atan(q) + delta / (1 + q^2). So the rounding of the quotient, which alone
// can come to most of an ulp where atan(t) falls below a power of two that t is just above,
// no longer reaches the result. The octant then maps the angle to (-pi, pi], with pi/2 and pi
// carried in two pieces.

constexpr double kFoldAt = 0.4142135623730950;  // tan(pi/8)
constexpr double kAtanOneHi = 0x1.921fb54442d18p-1;
constexpr double kAtanOneLo = 0x1.1a62633145c07p-55;
constexpr double kHalfPiHi = 0x1.921fb54442d18p+0;
constexpr double kHalfPiLo = 0x1.1a62633145c07p-54;
constexpr double kPiHi = 0x1.921fb54442d18p+1;
constexpr double kPiLo = 0x1.1a62633145c07p-53;
// Parts outside this range (and infinities and NaNs) go to the library, so that no product
// or sum of the expansions (the split of the exact product included) overflows or loses
// precision below the normal range.
constexpr double kPhaseSmallest = 0x1p-960;
constexpr double kPhaseLargest = 0x1p960;

// Minimax coefficients of atan t = t - t^3 (A0 + t^2 A1 + ...) for |t| <= 7/16 (which covers
// tan(pi/8)).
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

// a b - p for p the rounded product a b: one fused multiply-add, or Dekker's exact product
// (the halves of a split stay finite for |a|, |b| below 2^990).
template <class L>
SPARVELUNE_INLINE typename L::Doubles ProductError(typename L::Doubles a, typename L::Doubles b,
                                                   typename L::Doubles p) {
  using D = typename L::Doubles;
  if constexpr (L::kFusedMultiplyAdd) {
    return L::MulAdd(a, b, -p);
  } else {
    constexpr double kSplitter = 134217729.0;  // 2^27 + 1
    const D ca = a * kSplitter, cb = b * kSplitter;
    const D aHi = ca - (ca - a), bHi = cb - (cb - b);
    const D aLo = a - aHi, bLo = b - bHi;
    return ((aHi * bHi - p) + aHi * bLo + aLo * bHi) + aLo * bLo;
  }
}

// Lanes that need the library are flagged in the returned mask.
template <class L>
SPARVELUNE_INLINE typename L::Bits PhaseLanes(typename L::Doubles re, typename L::Doubles im,
                                              typename L::Doubles& phase) {
  using D = typename L::Doubles;
  using B = typename L::Bits;
  const D ax = Abs<L>(re), ay = Abs<L>(im);
  const B steep = ay > ax;
  const D small = L::Select(steep, ax, ay), large = L::Select(steep, ay, ax);
  // Beyond m/M = kFoldAt, t = (m - M)/(m + M) lies in [-kFoldAt, 0) and atan(1) is added.
  const B folded = small > large * kFoldAt;
  const D zero = Splat<L>(0.0);
  // Numerator and denominator as exact sums hi + lo: m + (-M or 0) and M + (m or 0).
  D numerator, numeratorLo, denominator, denominatorLo;
  FastTwoSum<L>(AsDoubles<L>(AsBits<L>(-large) & folded), small, numerator, numeratorLo);
  FastTwoSum<L>(large, AsDoubles<L>(AsBits<L>(small) & folded), denominator, denominatorLo);
  const D inverse = Splat<L>(1.0) / denominator;
  const D q = numerator * inverse;
  D remainder;
  if constexpr (L::kFusedMultiplyAdd) {
    remainder = L::NegMulAdd(q, denominator, numerator);
  } else {
    const D product = q * denominator;
    remainder = (numerator - product) - ProductError<L>(q, denominator, product);
  }
  const D delta = (L::NegMulAdd(q, denominatorLo, remainder) + numeratorLo) * inverse;
  const D baseHi = AsDoubles<L>(AsBits<L>(Splat<L>(kAtanOneHi)) & folded);
  const D baseLo = AsDoubles<L>(AsBits<L>(Splat<L>(kAtanOneLo)) & folded);
  const D t2 = q * q;
  // delta / (1 + q^2) as delta (1 - q^2): off by delta q^4, below 0.03 of delta.
  const D correction = L::NegMulAdd(delta, t2, delta);
  // A0 + t2 A1 + ... + t2^10 A10 in Estrin's scheme, whose short chains of dependent steps
  // let the lanes of neighbouring vectors overlap.
  const D t4 = t2 * t2;
  const D t8 = t4 * t4;
  const D p01 = L::MulAdd(t2, Splat<L>(A1), Splat<L>(A0));
  const D p23 = L::MulAdd(t2, Splat<L>(A3), Splat<L>(A2));
  const D p45 = L::MulAdd(t2, Splat<L>(A5), Splat<L>(A4));
  const D p67 = L::MulAdd(t2, Splat<L>(A7), Splat<L>(A6));
  const D p89 = L::MulAdd(t2, Splat<L>(A9), Splat<L>(A8));
  const D p03 = L::MulAdd(t4, p23, p01);
  const D p47 = L::MulAdd(t4, p67, p45);
  const D p810 = L::MulAdd(t4, Splat<L>(A10), p89);
  const D series = L::MulAdd(t8, L::MulAdd(t8, p810, p47), p03);
  // atan(q + delta) = q - part, with part small beside q.
  const D part = (q * t2) * series - correction;
  // The octant's angle is offset + sign (base + q - part) with offset 0, pi/2 or pi and
  // sign -1 where exactly one of steep and re < 0 holds. It is summed as
  // (offset + sign base) + sign q, both sums kept exact by fast two-sums (the larger part
  // comes first, or the first is zero), and the small parts added before the one last
  // rounding, so the octant costs no rounding of its own.
  const B negativeRe = re < 0.0;
  const B flip = (steep ^ negativeRe) & INT64_MIN;
  const D offsetHi =
      L::Select(steep, Splat<L>(kHalfPiHi), L::Select(negativeRe, Splat<L>(kPiHi), zero));
  const D offsetLo =
      L::Select(steep, Splat<L>(kHalfPiLo), L::Select(negativeRe, Splat<L>(kPiLo), zero));
  D head, headLo, sum, sumLo;
  FastTwoSum<L>(offsetHi, AsDoubles<L>(AsBits<L>(baseHi) ^ flip), head, headLo);
  FastTwoSum<L>(head, AsDoubles<L>(AsBits<L>(q) ^ flip), sum, sumLo);
  const D tail = (sumLo + (headLo + offsetLo)) + AsDoubles<L>(AsBits<L>(baseLo - part) ^ flip);
  D angle = sum + tail;
  angle = AsDoubles<L>(AsBits<L>(angle) | (AsBits<L>(im) & INT64_MIN));
  const B bothZero = (ax + ay) == 0.0;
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
        if (library[j] != 0) phase[j] = std::atan2(src[2 * (i + j) + 1], src[2 * (i + j)]);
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
