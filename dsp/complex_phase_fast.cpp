// Vectorised atan2: the smaller part over the larger gives z in [0, 1]; atan z comes from one
// of three expansions (around 0, 1/2 and 1) chosen per lane; the octant then maps it to
// (-pi, pi] with pi/2 and pi carried in two pieces.
#include "dsp/complex_phase_fast.h"

#include <cmath>

#include "dsp/simd_double.h"

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"  // vectors stay inside this file
#endif

namespace sparvelune {
namespace {

using simd::Bits;
using simd::Doubles;

constexpr double kAtanHalfHi = 0x1.dac670561bb4fp-2;
constexpr double kAtanHalfLo = 0x1.a2b7f222f65e2p-56;
constexpr double kAtanOneHi = 0x1.921fb54442d18p-1;
constexpr double kAtanOneLo = 0x1.1a62633145c07p-55;
constexpr double kHalfPiHi = 0x1.921fb54442d18p+0;
constexpr double kHalfPiLo = 0x1.1a62633145c07p-54;
constexpr double kPiHi = 0x1.921fb54442d18p+1;
constexpr double kPiLo = 0x1.1a62633145c07p-53;

// Minimax coefficients of atan(t) = t - t^3 (A0 + t^2 A1 + ...) for |t| <= 7/16.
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

// atan z for 0 <= z <= 1: z itself below 7/16, atan(1/2) + atan((2z - 1)/(2 + z)) up to 11/16,
// atan(1) + atan((z - 1)/(z + 1)) above. The numerators are exact.
Doubles AtanUnit(Doubles z) {
  const Bits nearHalf = (z >= 7.0 / 16.0) & (z < 11.0 / 16.0);
  const Bits nearOne = z >= 11.0 / 16.0;
  const Doubles zero = simd::Splat(0.0), one = simd::Splat(1.0), two = simd::Splat(2.0);
  const Doubles scale = simd::Select(nearHalf, two, one);
  const Doubles offset = simd::Select(nearHalf | nearOne, -one, zero);
  const Doubles denominator = simd::Select(nearHalf, z + 2.0, simd::Select(nearOne, z + 1.0, one));
  const Doubles t = (scale * z + offset) / denominator;
  const Doubles baseHi = simd::Select(nearHalf, simd::Splat(kAtanHalfHi),
                                      simd::Select(nearOne, simd::Splat(kAtanOneHi), zero));
  const Doubles baseLo = simd::Select(nearHalf, simd::Splat(kAtanHalfLo),
                                      simd::Select(nearOne, simd::Splat(kAtanOneLo), zero));
  const Doubles t2 = t * t;
  const Doubles t4 = t2 * t2;
  const Doubles even = t2 * (A0 + t4 * (A2 + t4 * (A4 + t4 * (A6 + t4 * (A8 + t4 * A10)))));
  const Doubles odd = t4 * (A1 + t4 * (A3 + t4 * (A5 + t4 * (A7 + t4 * A9))));
  return baseHi - ((t * (even + odd) - baseLo) - t);
}

// Lanes that need the library are flagged in the returned mask.
Bits PhaseLanes(Doubles re, Doubles im, Doubles& phase) {
  const Doubles ax = simd::Abs(re), ay = simd::Abs(im);
  const Bits steep = ay > ax;
  const Doubles z = simd::Select(steep, ax, ay) / simd::Select(steep, ay, ax);
  Doubles angle = AtanUnit(z);
  angle = simd::Select(steep, kHalfPiHi - (angle - kHalfPiLo), angle);
  angle = simd::Select(re < 0.0, kPiHi - (angle - kPiLo), angle);
  const Bits sign = simd::AsBits(im) & simd::kSignBit;
  angle = simd::AsDoubles(simd::AsBits(angle) | sign);
  const Bits bothZero = (re == 0.0) & (im == 0.0);
  phase = simd::Select(bothZero, simd::Splat(0.0), angle);
  const double inf = INFINITY;
  return (ax == inf) & (ay == inf);
}

}  // namespace

Status ComplexPhaseFast(const double* src, double* dst, int32_t len) {
  if (src == nullptr || dst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadSize;
  constexpr int kLanes = simd::kLanes;
  int32_t i = 0;
  for (; i + kLanes <= len; i += kLanes) {
    Doubles re, im, phase;
    for (int j = 0; j < kLanes; ++j) {
      re[j] = src[2 * (i + j)];
      im[j] = src[2 * (i + j) + 1];
    }
    const Bits library = PhaseLanes(re, im, phase);
    simd::Store(dst + i, phase);
    if (simd::Any(library)) {
      for (int j = 0; j < kLanes; ++j) {
        if (library[j] != 0) dst[i + j] = std::atan2(im[j], re[j]);
      }
    }
  }
  for (; i < len; ++i) {
    Doubles re = simd::Splat(src[2 * i]), im = simd::Splat(src[2 * i + 1]), phase;
    const Bits library = PhaseLanes(re, im, phase);
    dst[i] = library[0] != 0 ? std::atan2(im[0], re[0]) : phase[0];
  }
  return StatusOk;
}

}  // namespace sparvelune
