// Two complex values in an AVX register, multiplied with fused multiply-add.
#pragma once

#include <immintrin.h>

#include "dsp/fft_ops_sse2.h"

namespace sparvelune {
namespace {

struct Avx2Ops {
  static constexpr int kWidth = 2;
  using Narrow = Sse2Ops;
  using V = __m256d;
  static V Load(const double* p) { return _mm256_loadu_pd(p); }
  static void Store(double* p, V v) { _mm256_storeu_pd(p, v); }
  static V Add(V a, V b) { return _mm256_add_pd(a, b); }
  static V Sub(V a, V b) { return _mm256_sub_pd(a, b); }
  static V Swap(V a) { return _mm256_permute_pd(a, 0b0101); }
  template <bool kInverse>
  static V Rotate(V a) {
    if constexpr (kInverse) return _mm256_xor_pd(Swap(a), _mm256_set_pd(0.0, -0.0, 0.0, -0.0));
    return _mm256_xor_pd(Swap(a), _mm256_set_pd(-0.0, 0.0, -0.0, 0.0));
  }
  template <bool kInverse>
  static V MulTwiddle(V a, const double* re, const double* im) {
    const V cross = _mm256_mul_pd(Swap(a), _mm256_loadu_pd(im));
    if constexpr (kInverse) return _mm256_fmsubadd_pd(a, _mm256_loadu_pd(re), cross);
    return _mm256_fmaddsub_pd(a, _mm256_loadu_pd(re), cross);
  }
};

}  // namespace
}  // namespace sparvelune
