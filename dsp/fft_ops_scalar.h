// One complex value in two plain doubles: the portable build of the transform kernels.
#pragma once

namespace sparvelune {
namespace {

struct ScalarOps {
  static constexpr int kWidth = 1;
  static constexpr bool kFused = false;  // no fused multiply-add
  using Narrow = ScalarOps;
  struct V {
    double re, im;
  };
  static V Load(const double* p) { return {p[0], p[1]}; }
  static void Store(double* p, V v) {
    p[0] = v.re;
    p[1] = v.im;
  }
  static V Add(V a, V b) { return {a.re + b.re, a.im + b.im}; }
  static V Sub(V a, V b) { return {a.re - b.re, a.im - b.im}; }
  // Multiplication by -i (forward) or +i (inverse).
  template <bool kInverse>
  static V Rotate(V a) {
    if constexpr (kInverse) return {-a.im, a.re};
    return {a.im, -a.re};
  }
  // a * w (forward) or a * conj(w) (inverse), w read from a duplicated twiddle table.
  template <bool kInverse>
  static V MulTwiddle(V a, const double* re, const double* im) {
    const double c = re[0], d = im[0];
    if constexpr (kInverse) return {a.re * c + a.im * d, a.im * c - a.re * d};
    return {a.re * c - a.im * d, a.im * c + a.re * d};
  }
  // The same with the duplicated twiddle already loaded: re holds (c, c), im (d, d).
  template <bool kInverse>
  static V MulTwiddlePair(V a, V re, V im) {
    return MulTwiddle<kInverse>(a, &re.re, &im.re);
  }
  // a * w (forward) or a * conj(w) (inverse) for an interleaved w.
  template <bool kInverse>
  static V MulComplex(V a, V w) {
    return MulTwiddle<kInverse>(a, &w.re, &w.im);
  }
  static V Broadcast(const double* p) { return Load(p); }
  static V AddSub(V a, V b) { return {a.re - b.re, a.im + b.im}; }
  static V Conj(V a) { return {a.re, -a.im}; }
  static V Mul(V a, double s) { return {a.re * s, a.im * s}; }
  static V Reverse(V a) { return a; }
  static V DupRe(V a) { return {a.re, a.re}; }
  static V DupIm(V a) { return {a.im, a.im}; }
  static V Splat(double s) { return {s, s}; }
};

}  // namespace
}  // namespace sparvelune
