// Short vectors of doubles for the vectorised elementary functions, written with the
// compiler's generic vector extension: SSE2 registers on x86 (32-bit builds included), plain
// scalar code where no vector unit exists. Internal to dsp/.
#pragma once

#include <cstdint>
#include <cstring>

// Four lanes even where a register holds two: the pairs of instructions overlap. The helpers
// have internal linkage and are inlined, so the note that such vectors are passed differently
// across an interface compiled for wider registers does not apply.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace sparvelune::simd {
namespace {

inline constexpr int kLanes = 4;
typedef double Doubles __attribute__((vector_size(8 * kLanes)));
typedef int64_t Bits __attribute__((vector_size(8 * kLanes)));

inline Doubles Splat(double value) {
  Doubles v;
  for (int i = 0; i < kLanes; ++i) v[i] = value;
  return v;
}

inline Doubles Load(const double* from) {
  Doubles v;
  std::memcpy(&v, from, sizeof v);
  return v;
}

inline void Store(double* to, Doubles v) { std::memcpy(to, &v, sizeof v); }

// A cast between vector types of one size keeps the bits.
inline Bits AsBits(Doubles v) { return (Bits)v; }
inline Doubles AsDoubles(Bits b) { return (Doubles)b; }

inline constexpr int64_t kSignBit = INT64_MIN;

inline Doubles Abs(Doubles v) { return AsDoubles(AsBits(v) & INT64_MAX); }

// Lanes of mask (all ones or all zeros) take a, the others b.
inline Doubles Select(Bits mask, Doubles a, Doubles b) {
  return AsDoubles((AsBits(a) & mask) | (AsBits(b) & ~mask));
}

inline bool Any(Bits mask) {
  int64_t any = 0;
  for (int i = 0; i < kLanes; ++i) any |= mask[i];
  return any != 0;
}

// Exact sum a + b as hi + lo (Knuth's two-sum, no ordering needed).
inline void TwoSum(Doubles a, Doubles b, Doubles& hi, Doubles& lo) {
  hi = a + b;
  const Doubles bPart = hi - a;
  lo = (a - (hi - bPart)) + (b - bPart);
}

}  // namespace
}  // namespace sparvelune::simd

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
