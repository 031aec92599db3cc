// The vector primitives: argument checks and exact-value cases here, then the loop of the
// dsp layer's kernel table that the processor runs (dsp/dsp_kernels.h: four lanes with AVX2,
// two with SSE2, one elsewhere). Each element gets one exactly rounded operation in the
// documented operand order, so every loop gives the bits of the plain scalar loop.
#include "dsp/vector_ops.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "dsp/dsp_kernels.h"
#include "dsp/sse2_intrinsics.h"

namespace sparvelune {
namespace {

// The quiet NaN with bit pattern 0xFFF8000000000000 (sign bit set).
double NegativeQuietNan() {
  constexpr uint64_t kBits = 0xFFF8000000000000ull;
  double value;
  std::memcpy(&value, &kBits, sizeof value);
  return value;
}

}  // namespace

Status VecCopy(const double* src, double* dst, int32_t len) {
  if (src == nullptr || dst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadSize;
  // A copy onto itself leaves every bit as it is.
  if (dst != src) std::memcpy(dst, src, sizeof(double) * static_cast<size_t>(len));
  return StatusOk;
}

Status VecZero(double* dst, int32_t len) {
  if (dst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadSize;
  std::memset(dst, 0, sizeof(double) * static_cast<size_t>(len));
  return StatusOk;
}

Status VecMul(const double* a, const double* b, double* dst, int32_t len) {
  if (a == nullptr || b == nullptr || dst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadSize;
  ChosenDspKernels().multiply(a, b, dst, len);
  return StatusOk;
}

Status VecMulInPlace(const double* src, double* srcDst, int32_t len) {
  if (src == nullptr || srcDst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadSize;
  ChosenDspKernels().multiply(src, srcDst, srcDst, len);
  return StatusOk;
}

Status VecMulConst(const double* src, double value, double* dst, int32_t len) {
  if (src == nullptr || dst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadSize;
  if (value == 1.0) return VecCopy(src, dst, len);
  if (value == 0.0) return VecZero(dst, len);
  ChosenDspKernels().multiplyConst(src, value, dst, len);
  return StatusOk;
}

Status VecMulConstInPlace(double value, double* srcDst, int32_t len) {
  if (srcDst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadSize;
  if (value == 1.0) return StatusOk;
  if (value == 0.0) return VecZero(srcDst, len);
  ChosenDspKernels().multiplyConst(srcDst, value, srcDst, len);
  return StatusOk;
}

Status VecAddInPlace(const double* src, double* srcDst, int32_t len) {
  if (src == nullptr || srcDst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadSize;
  ChosenDspKernels().add(src, srcDst, srcDst, len);
  return StatusOk;
}

Status VecSubInPlace(const double* src, double* srcDst, int32_t len) {
  if (src == nullptr || srcDst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadSize;
  ChosenDspKernels().subtract(srcDst, src, srcDst, len);
  return StatusOk;
}

Status VecSet(double value, double* dst, int32_t len) {
  if (dst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadSize;
  for (int32_t i = 0; i < len; ++i) std::memcpy(&dst[i], &value, sizeof value);
  return StatusOk;
}

Status VecSqrtInPlace(double* srcDst, int32_t len) {
  if (srcDst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadSize;
  bool negative = false;
  int32_t i = 0;
#if SPARVELUNE_VECTOR_SSE2
  // Two at a time: the SSE2 square root is the correctly rounded one of the library; lanes
  // that fail "x >= 0" (negatives and NaNs) take the NaN pattern instead.
  const __m128d zero = _mm_setzero_pd();
  const __m128d nan = _mm_set1_pd(NegativeQuietNan());
  int failed = 0;
  for (; i + 2 <= len; i += 2) {
    const __m128d x = _mm_loadu_pd(srcDst + i);
    const __m128d valid = _mm_cmpge_pd(x, zero);
    const __m128d root = _mm_sqrt_pd(_mm_and_pd(x, valid));
    _mm_storeu_pd(srcDst + i, _mm_or_pd(_mm_and_pd(valid, root), _mm_andnot_pd(valid, nan)));
    failed |= _mm_movemask_pd(valid) ^ 3;
  }
  negative = failed != 0;
#endif
  for (; i < len; ++i) {
    if (srcDst[i] >= 0.0) {
      srcDst[i] = std::sqrt(srcDst[i]);
    } else {
      srcDst[i] = NegativeQuietNan();
      negative = true;
    }
  }
  return negative ? StatusSqrtNegative : StatusOk;
}

Status ComplexMagnitude(const double* src, double* dst, int32_t len) {
  if (src == nullptr || dst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadSize;
  ChosenDspKernels().complexMagnitude(src, dst, len);
  return StatusOk;
}

Status ComplexPhase(const double* src, double* dst, int32_t len) {
  if (src == nullptr || dst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadSize;
  for (int32_t i = 0; i < len; ++i) {
    const double re = src[2 * int64_t{i}];
    const double im = src[2 * int64_t{i} + 1];
    dst[i] = (re == 0.0 && im == 0.0) ? 0.0 : std::atan2(im, re);
  }
  return StatusOk;
}

Status HannWindowInPlace(double* srcDst, int32_t len) {
  if (srcDst == nullptr) return StatusNullPointer;
  if (len < 3) return StatusBadSize;
  // One cosine for the step, then a rotation recurrence; each weight serves both halves.
  const int32_t n = len;
  const double c = std::cos(2.0 * std::numbers::pi / static_cast<double>(n - 1));
  const double s = std::sqrt(1.0 - c * c);
  double cosine = 1.0;
  double sine = 0.0;
  const int32_t half = (n - 1) / 2;
  for (int32_t k = 0; k < half; ++k) {
    const double w = 0.5 - 0.5 * cosine;
    srcDst[k] *= w;
    srcDst[n - 1 - k] *= w;
    const double nextCosine = c * cosine - s * sine;
    const double nextSine = c * sine + s * cosine;
    cosine = nextCosine;
    sine = nextSine;
  }
  if (n % 2 == 0) {
    const double w = 0.5 - 0.5 * cosine;
    srcDst[n / 2 - 1] *= w;
    srcDst[n / 2] *= w;
  }
  return StatusOk;
}

}  // namespace sparvelune
