// One complex value in an SSE2 register.
#pragma once

#include <emmintrin.h>

namespace sparvelune {
namespace {

struct Sse2Ops {
  static constexpr int kWidth = 1;
  static constexpr bool kFused = false;  // no fused multiply-add
  using Narrow = Sse2Ops;
  using V = __m128d;
  static V Load(const double* p) { return _mm_loadu_pd(p); }
  static void Store(double* p, V v) { _mm_storeu_pd(p, v); }
  static V Add(V a, V b) { return _mm_add_pd(a, b); }
  static V Sub(V a, V b) { return _mm_sub_pd(a, b); }
  // _mm_set_pd lists the high element first, so -0.0 lands in the low (real) slot. The xor flips
  // just the sign bit, which costs no rounding and also works on zeros.
  static V NegateLow(V a) { return _mm_xor_pd(a, _mm_set_pd(0.0, -0.0)); }
  static V NegateHigh(V a) { return _mm_xor_pd(a, _mm_set_pd(-0.0, 0.0)); }
  static V Swap(V a) { return _mm_shuffle_pd(a, a, 1); }
  template <bool kInverse>
  static V Rotate(V a) {
    if constexpr (kInverse) return NegateLow(Swap(a));
    return NegateHigh(Swap(a));
  }
  template <bool kInverse>
  static V MulTwiddlePair(V a, V re, V im) {
    // With a = 1+2i and w = 3+4i, cross is (8, 4) and direct is (3, 6). Forward negates the low
    // part of cross and gives -5+10i, which is a * w; inverse negates the high part and gives
    // 11+2i, which is a * conj(w).
    const V cross = _mm_mul_pd(Swap(a), im);
    const V direct = _mm_mul_pd(a, re);
    if constexpr (kInverse) return _mm_add_pd(direct, NegateHigh(cross));
    return _mm_add_pd(direct, NegateLow(cross));
  }
  template <bool kInverse>
  static V MulTwiddle(V a, const double* re, const double* im) {
    return MulTwiddlePair<kInverse>(a, _mm_loadu_pd(re), _mm_loadu_pd(im));
  }
  template <bool kInverse>
  static V MulComplex(V a, V w) {
    // Same arithmetic as MulTwiddlePair, but w arrives as (re, im) and is first spread into (im,
    // im) here and (re, re) on the next line.
    const V cross = _mm_mul_pd(Swap(a), _mm_unpackhi_pd(w, w));
    const V direct = _mm_mul_pd(a, _mm_unpacklo_pd(w, w));
    if constexpr (kInverse) return _mm_add_pd(direct, NegateHigh(cross));
    return _mm_add_pd(direct, NegateLow(cross));
  }
  static V Broadcast(const double* p) { return Load(p); }
  // SSE2 has no add-subtract instruction, so the real part of b is negated before a plain
  // addition.
  static V AddSub(V a, V b) { return _mm_add_pd(a, NegateLow(b)); }
  static V Conj(V a) { return NegateHigh(a); }
  static V Mul(V a, double s) { return _mm_mul_pd(a, _mm_set1_pd(s)); }
  static V Reverse(V a) { return a; }
  static V DupRe(V a) { return _mm_unpacklo_pd(a, a); }
  static V DupIm(V a) { return _mm_unpackhi_pd(a, a); }
  static V Splat(double s) { return _mm_set1_pd(s); }
};

}  // namespace
}  // namespace sparvelune
