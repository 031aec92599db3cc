// The AVX2 and FMA build of the dsp layer's kernels (dsp/dsp_kernels.h), where the build
// system provides it; empty elsewhere. The module never contracts a multiply and an add on its
// own, so FMA appears only where a kernel asks for it: the FFT's complex products and the
// elementary functions' four-lane policy. The vector primitives' loops use none and give the
// bits of their baseline loops.
#include "dsp/dsp_kernels.h"

#if SPARVELUNE_KERNELS_AVX2

#include <immintrin.h>

#include <cmath>

#include "dsp/fast_trig_kernels.h"
#include "dsp/fft_kernels.h"
#include "dsp/fft_ops_avx2.h"

namespace sparvelune {
namespace {

// The vector primitives' loops: loads and stores are unaligned. An output may start at the same
// address as an input: each block is loaded completely before it is stored.

// Eight elements a step in two vectors, then four, then one at a time.
template <typename Vector, typename Scalar>
inline void Elementwise(const double* a, const double* b, double* dst, int32_t len, Vector vectorOp,
                        Scalar scalarOp) {
  int32_t i = 0;
  for (; i + 8 <= len; i += 8) {
    const __m256d x0 = vectorOp(_mm256_loadu_pd(a + i), _mm256_loadu_pd(b + i));
    const __m256d x1 = vectorOp(_mm256_loadu_pd(a + i + 4), _mm256_loadu_pd(b + i + 4));
    _mm256_storeu_pd(dst + i, x0);
    _mm256_storeu_pd(dst + i + 4, x1);
  }
  if (i + 4 <= len) {
    _mm256_storeu_pd(dst + i, vectorOp(_mm256_loadu_pd(a + i), _mm256_loadu_pd(b + i)));
    i += 4;
  }
  for (; i < len; ++i) dst[i] = scalarOp(a[i], b[i]);
}

void Multiply(const double* a, const double* b, double* dst, int32_t len) {
  Elementwise(
      a, b, dst, len, [](__m256d x, __m256d y) { return _mm256_mul_pd(x, y); },
      [](double x, double y) { return x * y; });
}

void Add(const double* a, const double* b, double* dst, int32_t len) {
  Elementwise(
      a, b, dst, len, [](__m256d x, __m256d y) { return _mm256_add_pd(x, y); },
      [](double x, double y) { return x + y; });
}

void Subtract(const double* a, const double* b, double* dst, int32_t len) {
  Elementwise(
      a, b, dst, len, [](__m256d x, __m256d y) { return _mm256_sub_pd(x, y); },
      [](double x, double y) { return x - y; });
}

void MultiplyConst(const double* src, double value, double* dst, int32_t len) {
  const __m256d v = _mm256_set1_pd(value);
  int32_t i = 0;
  for (; i + 8 <= len; i += 8) {
    const __m256d x0 = _mm256_mul_pd(_mm256_loadu_pd(src + i), v);
    const __m256d x1 = _mm256_mul_pd(_mm256_loadu_pd(src + i + 4), v);
    _mm256_storeu_pd(dst + i, x0);
    _mm256_storeu_pd(dst + i + 4, x1);
  }
  if (i + 4 <= len) {
    _mm256_storeu_pd(dst + i, _mm256_mul_pd(_mm256_loadu_pd(src + i), v));
    i += 4;
  }
  for (; i < len; ++i) dst[i] = src[i] * value;
}

// Four complex values a step: square both vectors, add re*re and im*im pairwise, put the four
// sums back in order, one square root for all four. Indices in 64 bits, as 2 i may pass 2^31.
void ComplexMagnitude(const double* src, double* dst, int32_t len) {
  int64_t i = 0;
  for (; i + 4 <= len; i += 4) {
    const __m256d a = _mm256_loadu_pd(src + 2 * i);      // values i, i + 1
    const __m256d b = _mm256_loadu_pd(src + 2 * i + 4);  // values i + 2, i + 3
    const __m256d sums = _mm256_hadd_pd(_mm256_mul_pd(a, a), _mm256_mul_pd(b, b));
    // sums holds the values in the order i, i + 2, i + 1, i + 3.
    const __m256d ordered = _mm256_permute4x64_pd(sums, 0xD8);
    _mm256_storeu_pd(dst + i, _mm256_sqrt_pd(ordered));
  }
  for (; i < len; ++i) {
    const double re = src[2 * i];
    const double im = src[2 * i + 1];
    dst[i] = std::sqrt(re * re + im * im);
  }
}

void SinCos(const double* x, double* sinOut, double* cosOut, int32_t len) {
  lanes::SinCosKernel<lanes::Quad>(x, sinOut, cosOut, len);
}

void ComplexPhase(const double* src, double* dst, int32_t len) {
  lanes::ComplexPhaseKernel<lanes::Quad>(src, dst, len);
}

const FftTransforms kAvx2FftTransforms = {ForwardTransform<Avx2Ops>, InverseTransform<Avx2Ops>};

}  // namespace

const DspKernels kAvx2DspKernels = {Multiply,         Add,    Subtract,     MultiplyConst,
                                    ComplexMagnitude, SinCos, ComplexPhase, &kAvx2FftTransforms};

}  // namespace sparvelune

#endif
