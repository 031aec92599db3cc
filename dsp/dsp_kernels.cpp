// The baseline build of the dsp layer's kernels (dsp/dsp_kernels.h): four elements a step in
// two SSE2 registers on x86, one at a time elsewhere, then one at a time for the rest. Each
// element gets one exactly rounded operation in the documented operand order, so every loop
// gives the bits of the plain scalar loop.
#include "dsp/dsp_kernels.h"

#include <cmath>

#include "dsp/fast_trig_kernels.h"
#include "dsp/sse2_intrinsics.h"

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

// Complex values are indexed in 64 bits: 2 i overflows 32 bits for lengths above 2^30.
void ComplexMagnitude(const double* src, double* dst, int32_t len) {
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
}

void SinCos(const double* x, double* sinOut, double* cosOut, int32_t len) {
  lanes::SinCosKernel<lanes::Pair>(x, sinOut, cosOut, len);
}

void ComplexPhase(const double* src, double* dst, int32_t len) {
  lanes::ComplexPhaseKernel<lanes::Pair>(src, dst, len);
}

}  // namespace

const DspKernels kBaselineDspKernels = {Elementwise<Op::Multiply>,
                                        Elementwise<Op::Add>,
                                        Elementwise<Op::Subtract>,
                                        MultiplyConst,
                                        ComplexMagnitude,
                                        SinCos,
                                        ComplexPhase,
#if SPARVELUNE_FFT_SSE2
                                        &kSse2FftTransforms};
#else
                                        &kPortableFftTransforms};
#endif

}  // namespace sparvelune
