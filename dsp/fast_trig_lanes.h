// Lane policies for the vectorised elementary functions over the lane types of
// dsp/vector_lanes.h: a pair of doubles (SSE2 on x86, plain scalar code elsewhere) and, for the
// AVX2 build, four. Each policy adds the few operations the kernels need beyond the arithmetic
// operators of the compiler's vector extension. Selection and the any-lane test use the
// instructions directly: the generic select between constants would otherwise become one
// conditional move per lane. Everything here has internal linkage, so builds for different
// instruction sets never share a definition. Internal to dsp/.
#pragma once

#include <cstdint>
#include <cstring>

#include "dsp/vector_lanes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__AVX2__)
#include <immintrin.h>
#endif

// Vector arguments of these always-inlined helpers never cross an interface, so the note that
// wider vectors are passed differently without AVX does not apply.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace sparvelune::lanes {
namespace {

#define SPARVELUNE_INLINE [[gnu::always_inline]] inline

struct Pair {
  static constexpr int kCount = 2;
  static constexpr bool kFusedMultiplyAdd = false;
  typedef vectors::Pair Doubles;
  typedef vectors::PairBits Bits;

  // a b + c and c - a b, rounded twice.
  SPARVELUNE_INLINE static Doubles MulAdd(Doubles a, Doubles b, Doubles c) { return a * b + c; }
  SPARVELUNE_INLINE static Doubles NegMulAdd(Doubles a, Doubles b, Doubles c) { return c - a * b; }
  // A mask for Select with every bit of a lane set where bit 0 of that lane of bits is.
  SPARVELUNE_INLINE static Bits MaskOfBit0(Bits bits) { return -(bits & 1); }

  SPARVELUNE_INLINE static Doubles Select(Bits mask, Doubles a, Doubles b) {
#if defined(__SSE2__)
    const __m128d m = (__m128d)mask;
    return (Doubles)_mm_or_pd(_mm_and_pd(m, (__m128d)a), _mm_andnot_pd(m, (__m128d)b));
#else
    return (Doubles)((((Bits)a) & mask) | (((Bits)b) & ~mask));
#endif
  }
  SPARVELUNE_INLINE static bool Any(Bits mask) {
#if defined(__SSE2__)
    return _mm_movemask_pd((__m128d)mask) != 0;
#else
    return (mask[0] | mask[1]) != 0;
#endif
  }
  // Real and imaginary parts of kCount interleaved complex values.
  SPARVELUNE_INLINE static void Deinterleave(const double* from, Doubles& re, Doubles& im) {
    Doubles a, b;
    std::memcpy(&a, from, sizeof a);
    std::memcpy(&b, from + kCount, sizeof b);
    re = __builtin_shufflevector(a, b, 0, 2);
    im = __builtin_shufflevector(a, b, 1, 3);
  }
};

#if defined(__AVX2__)
struct Quad {
  static constexpr int kCount = 4;
  typedef vectors::Quad Doubles;
  typedef vectors::QuadBits Bits;

  // a b + c and c - a b: rounded once where the file is compiled with FMA, else twice.
#if defined(__FMA__)
  static constexpr bool kFusedMultiplyAdd = true;
  SPARVELUNE_INLINE static Doubles MulAdd(Doubles a, Doubles b, Doubles c) {
    return (Doubles)_mm256_fmadd_pd((__m256d)a, (__m256d)b, (__m256d)c);
  }
  SPARVELUNE_INLINE static Doubles NegMulAdd(Doubles a, Doubles b, Doubles c) {
    return (Doubles)_mm256_fnmadd_pd((__m256d)a, (__m256d)b, (__m256d)c);
  }
#else
  static constexpr bool kFusedMultiplyAdd = false;
  SPARVELUNE_INLINE static Doubles MulAdd(Doubles a, Doubles b, Doubles c) { return a * b + c; }
  SPARVELUNE_INLINE static Doubles NegMulAdd(Doubles a, Doubles b, Doubles c) { return c - a * b; }
#endif
  // Select reads only the sign bit of each lane, so bit 0 only needs moving there.
  SPARVELUNE_INLINE static Bits MaskOfBit0(Bits bits) { return bits << 63; }

  SPARVELUNE_INLINE static Doubles Select(Bits mask, Doubles a, Doubles b) {
    return (Doubles)_mm256_blendv_pd((__m256d)b, (__m256d)a, (__m256d)mask);
  }
  SPARVELUNE_INLINE static bool Any(Bits mask) { return _mm256_movemask_pd((__m256d)mask) != 0; }
  SPARVELUNE_INLINE static void Deinterleave(const double* from, Doubles& re, Doubles& im) {
    Doubles a, b;
    std::memcpy(&a, from, sizeof a);
    std::memcpy(&b, from + kCount, sizeof b);
    re = __builtin_shufflevector(a, b, 0, 2, 4, 6);
    im = __builtin_shufflevector(a, b, 1, 3, 5, 7);
  }
};
#endif

template <class L>
SPARVELUNE_INLINE typename L::Doubles Splat(double value) {
  typename L::Doubles v;
  for (int i = 0; i < L::kCount; ++i) v[i] = value;
  return v;
}

template <class L>
SPARVELUNE_INLINE typename L::Doubles Load(const double* from) {
  typename L::Doubles v;
  std::memcpy(&v, from, sizeof v);
  return v;
}

template <class L>
SPARVELUNE_INLINE void Store(double* to, typename L::Doubles v) {
  std::memcpy(to, &v, sizeof v);
}

template <class L>
SPARVELUNE_INLINE typename L::Bits AsBits(typename L::Doubles v) {
  return (typename L::Bits)v;
}

template <class L>
SPARVELUNE_INLINE typename L::Doubles AsDoubles(typename L::Bits b) {
  return (typename L::Doubles)b;
}

template <class L>
SPARVELUNE_INLINE typename L::Doubles Abs(typename L::Doubles v) {
  return AsDoubles<L>(AsBits<L>(v) & INT64_MAX);
}

// Exact sum a + b as hi + lo where |a| >= |b|, or where a is a multiple of the ulp of b (then
// hi - a is a multiple of that ulp no larger than about |b|, so it is exact too).
template <class L>
SPARVELUNE_INLINE void FastTwoSum(typename L::Doubles a, typename L::Doubles b,
                                  typename L::Doubles& hi, typename L::Doubles& lo) {
  hi = a + b;
  lo = b - (hi - a);
}

// Exact sum a + b as hi + lo (the two-sum that needs no ordering of a and b).
template <class L>
SPARVELUNE_INLINE void TwoSum(typename L::Doubles a, typename L::Doubles b, typename L::Doubles& hi,
                              typename L::Doubles& lo) {
  hi = a + b;
  const typename L::Doubles bPart = hi - a;
  lo = (a - (hi - bPart)) + (b - bPart);
}

}  // namespace
}  // namespace sparvelune::lanes
