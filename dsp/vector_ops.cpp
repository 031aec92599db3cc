// The vector primitives: argument checks and exact-value cases here, then the widest loop the
// processor runs (four lanes with AVX2, two with SSE2, one elsewhere). Each element gets one
// exactly rounded operation in the documented operand order, so every loop gives the bits of
// the plain scalar loop; the build keeps multiplies and adds apart (no fused multiply-add).
#include "dsp/vector_ops.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "dsp/vector_ops_builds.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define SPARVELUNE_VECTOR_SSE2 1
#else
#define SPARVELUNE_VECTOR_SSE2 0
#endif

namespace sparvelune {
namespace {

enum class Op { Multiply, Add, Subtract };

template <Op op>
inline double Apply(double x, double y) {
  if constexpr (op == Op::Multiply) return x * y;
  if constexpr (op == Op::Add) return x + y;
  return x - y;
}

#if SPARVELUNE_VECTOR_SSE2
template <Op op>
inline __m128d Apply(__m128d x, __m128d y) {
  if constexpr (op == Op::Multiply) return _mm_mul_pd(x, y);
  if constexpr (op == Op::Add) return _mm_add_pd(x, y);
  return _mm_sub_pd(x, y);
}
#endif

// dst[i] = a[i] op b[i], ascending; dst may start at the address of a or of b.
template <Op op>
void Elementwise(const double* a, const double* b, double* dst, int32_t len) {
#if SPARVELUNE_KERNELS_AVX2
  if (UseAvx2Kernels()) {
    if constexpr (op == Op::Multiply) avx2::Multiply(a, b, dst, len);
    if constexpr (op == Op::Add) avx2::Add(a, b, dst, len);
    if constexpr (op == Op::Subtract) avx2::Subtract(a, b, dst, len);
    return;
  }
#endif
  int32_t i = 0;
#if SPARVELUNE_VECTOR_SSE2
  for (; i + 4 <= len; i += 4) {
    const __m128d x0 = Apply<op>(_mm_loadu_pd(a + i), _mm_loadu_pd(b + i));
    const __m128d x1 = Apply<op>(_mm_loadu_pd(a + i + 2), _mm_loadu_pd(b + i + 2));
    _mm_storeu_pd(dst + i, x0);
    _mm_storeu_pd(dst + i + 2, x1);
  }
#endif
  for (; i < len; ++i) dst[i] = Apply<op>(a[i], b[i]);
}

// dst[i] = src[i] * value; dst may start at the address of src.
void MultiplyConst(const double* src, double value, double* dst, int32_t len) {
#if SPARVELUNE_KERNELS_AVX2
  if (UseAvx2Kernels()) {
    avx2::MultiplyConst(src, value, dst, len);
    return;
  }
#endif
  int32_t i = 0;
#if SPARVELUNE_VECTOR_SSE2
  const __m128d v = _mm_set1_pd(value);
  for (; i + 4 <= len; i += 4) {
    const __m128d x0 = _mm_mul_pd(_mm_loadu_pd(src + i), v);
    const __m128d x1 = _mm_mul_pd(_mm_loadu_pd(src + i + 2), v);
    _mm_storeu_pd(dst + i, x0);
    _mm_storeu_pd(dst + i + 2, x1);
  }
#endif
  for (; i < len; ++i) dst[i] = src[i] * value;
}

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
  Elementwise<Op::Multiply>(a, b, dst, len);
  return StatusOk;
}

Status VecMulInPlace(const double* src, double* srcDst, int32_t len) {
  if (src == nullptr || srcDst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadSize;
  Elementwise<Op::Multiply>(src, srcDst, srcDst, len);
  return StatusOk;
}

Status VecMulConst(const double* src, double value, double* dst, int32_t len) {
  if (src == nullptr || dst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadSize;
  if (value == 1.0) return VecCopy(src, dst, len);
  if (value == 0.0) return VecZero(dst, len);
  MultiplyConst(src, value, dst, len);
  return StatusOk;
}

Status VecMulConstInPlace(double value, double* srcDst, int32_t len) {
  if (srcDst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadSize;
  if (value == 1.0) return StatusOk;
  if (value == 0.0) return VecZero(srcDst, len);
  MultiplyConst(srcDst, value, srcDst, len);
  return StatusOk;
}

Status VecAddInPlace(const double* src, double* srcDst, int32_t len) {
  if (src == nullptr || srcDst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadSize;
  Elementwise<Op::Add>(src, srcDst, srcDst, len);
  return StatusOk;
}

Status VecSubInPlace(const double* src, double* srcDst, int32_t len) {
  if (src == nullptr || srcDst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadSize;
  Elementwise<Op::Subtract>(srcDst, src, srcDst, len);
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

// Complex values are indexed in 64 bits: 2 i overflows 32 bits for lengths above 2^30.
Status ComplexMagnitude(const double* src, double* dst, int32_t len) {
  if (src == nullptr || dst == nullptr) return StatusNullPointer;
  if (len <= 0) return StatusBadSize;
#if SPARVELUNE_KERNELS_AVX2
  if (UseAvx2Kernels()) {
    avx2::ComplexMagnitude(src, dst, len);
    return StatusOk;
  }
#endif
  int32_t i = 0;
#if SPARVELUNE_VECTOR_SSE2
  // Two values per step: square both pairs, add re*re and im*im, one square root for both.
  // dst may be src: both values are loaded before the store, which lands on elements the
  // loads have already passed.
  for (; i + 2 <= len; i += 2) {
    const __m128d a = _mm_loadu_pd(src + 2 * int64_t{i}),
                  b = _mm_loadu_pd(src + 2 * int64_t{i} + 2);
    const __m128d a2 = _mm_mul_pd(a, a), b2 = _mm_mul_pd(b, b);
    const __m128d sum = _mm_add_pd(_mm_unpacklo_pd(a2, b2), _mm_unpackhi_pd(a2, b2));
    _mm_storeu_pd(dst + i, _mm_sqrt_pd(sum));
  }
#endif
  for (; i < len; ++i) {
    const double re = src[2 * int64_t{i}];
    const double im = src[2 * int64_t{i} + 1];
    dst[i] = std::sqrt(re * re + im * im);
  }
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
