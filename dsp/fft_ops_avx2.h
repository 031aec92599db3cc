// Two complex values in an AVX register, multiplied with fused multiply-add; single values
// (Narrow) in an SSE register, multiplied the same way.
#pragma once

#include <immintrin.h>

#include "dsp/fft_ops_sse2.h"

namespace sparvelune {
namespace {

// The SSE2 policy with each complex product's direct term fused into its sum.
struct FusedSse2Ops : Sse2Ops {
  // Hides the base's false. Nothing here is virtual: an inherited MulTwiddle would go on calling
  // the base's unfused MulTwiddlePair, so it is defined again below.
  static constexpr bool kFused = true;
  using Narrow = FusedSse2Ops;
  template <bool kInverse>
  static V MulTwiddlePair(V a, V re, V im) {
    // Only this product is rounded by itself. The product a * re enters the sum unrounded, so the
    // last bits can differ from the Sse2Ops result.
    const V cross = _mm_mul_pd(Swap(a), im);
    if constexpr (kInverse) return _mm_fmadd_pd(a, re, NegateHigh(cross));
    return _mm_fmadd_pd(a, re, NegateLow(cross));
  }
  template <bool kInverse>
  static V MulTwiddle(V a, const double* re, const double* im) {
    return MulTwiddlePair<kInverse>(a, _mm_loadu_pd(re), _mm_loadu_pd(im));
  }
  template <bool kInverse>
  static V MulComplex(V a, V w) {
    return MulTwiddlePair<kInverse>(a, _mm_unpacklo_pd(w, w), _mm_unpackhi_pd(w, w));
  }
};

// Elements lie as re0, im0, re1, im1 from low to high. Swap, the duplications and the products
// work inside each 128-bit half, so the two values never mix there; Reverse exchanges the halves.
struct Avx2Ops {
  static constexpr int kWidth = 2;
  static constexpr bool kFused = true;
  using Narrow = FusedSse2Ops;
  using V = __m256d;
  static V Load(const double* p) { return _mm256_loadu_pd(p); }
  static void Store(double* p, V v) { _mm256_storeu_pd(p, v); }
  static V Add(V a, V b) { return _mm256_add_pd(a, b); }
  static V Sub(V a, V b) { return _mm256_sub_pd(a, b); }
  static V Swap(V a) { return _mm256_permute_pd(a, 0b0101); }
  template <bool kInverse>
  static V Rotate(V a) {
    // _mm256_set_pd takes the highest element first, so each -0.0 falls on a real part. For 3+4i
    // the swap gives (4, 3) and the sign flip (-4, 3), which is i times the input.
    if constexpr (kInverse) return _mm256_xor_pd(Swap(a), _mm256_set_pd(0.0, -0.0, 0.0, -0.0));
    return _mm256_xor_pd(Swap(a), _mm256_set_pd(-0.0, 0.0, -0.0, 0.0));
  }
  template <bool kInverse>
  static V MulTwiddlePair(V a, V re, V im) {
    const V cross = _mm256_mul_pd(Swap(a), im);
    // fmsubadd adds cross in the even (real) slots and subtracts it in the odd (imaginary) ones,
    // giving a * conj(w). The fmaddsub below has the signs the other way round, giving a * w.
    if constexpr (kInverse) return _mm256_fmsubadd_pd(a, re, cross);
    return _mm256_fmaddsub_pd(a, re, cross);
  }
  template <bool kInverse>
  static V MulTwiddle(V a, const double* re, const double* im) {
    return MulTwiddlePair<kInverse>(a, _mm256_loadu_pd(re), _mm256_loadu_pd(im));
  }
  template <bool kInverse>
  static V MulComplex(V a, V w) {
    // The mask picks the upper double of each half for both of its slots, turning w into (im0,
    // im0, im1, im1).
    const V cross = _mm256_mul_pd(Swap(a), _mm256_permute_pd(w, 0b1111));
    if constexpr (kInverse) return _mm256_fmsubadd_pd(a, _mm256_movedup_pd(w), cross);
    return _mm256_fmaddsub_pd(a, _mm256_movedup_pd(w), cross);
  }
  static V AddSub(V a, V b) { return _mm256_addsub_pd(a, b); }
  static V Conj(V a) { return _mm256_xor_pd(a, _mm256_set_pd(-0.0, 0.0, -0.0, 0.0)); }
  static V Mul(V a, double s) { return _mm256_mul_pd(a, _mm256_set1_pd(s)); }
  // The two complex values in the opposite order.
  static V Reverse(V a) { return _mm256_permute2f128_pd(a, a, 1); }
  // Puts one complex value in both halves. It reads two doubles, where Load reads four.
  static V Broadcast(const double* p) {
    return _mm256_broadcast_pd(reinterpret_cast<const __m128d*>(p));
  }
  static V DupRe(V a) { return _mm256_movedup_pd(a); }
  static V DupIm(V a) { return _mm256_permute_pd(a, 0b1111); }
  static V Splat(double s) { return _mm256_set1_pd(s); }
  // One complex value from each of two places, and back.
  static V LoadTwo(const double* low, const double* high) { return _mm256_loadu2_m128d(high, low); }
  static void StoreTwo(double* low, double* high, V v) { _mm256_storeu2_m128d(high, low, v); }
};

}  // namespace
}  // namespace sparvelune
