// The unit-ratio frame (pitch/unit_ratio_frame.cpp) written once over a vector of two or four
// doubles in the compiler's vector extension, for the baseline and the AVX2 build. The lanes
// are the same in both: lane l sums the samples n with n % 16 == l, the lanes are joined
// pairwise in the same order, and every other step is elementwise, so both builds give the
// same bits. Internal to pitch/.
#pragma once

#include <cstdint>
#include <cstring>

namespace sparvelune::unit_ratio {
namespace {

constexpr int32_t kFrameLength = 1024;
constexpr int32_t kLanes = 16;

template <class V>
inline V Load(const double* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <class V>
inline void Store(double* p, V v) {
  std::memcpy(p, &v, sizeof v);
}

template <class V>
inline void AddFrame(const double* window, const double* inputFrame, double outputGain,
                     double* accumulator) {
  constexpr int32_t kWidth = sizeof(V) / sizeof(double);
  constexpr int32_t kVectors = kLanes / kWidth;
  V sums[kVectors] = {};
  for (int32_t n = 0; n < kFrameLength; n += kLanes) {
    // Unrolled, so that the sums stay in registers.
#pragma GCC unroll 8
    for (int32_t v = 0; v < kVectors; ++v) {
      sums[v] += Load<V>(window + n + kWidth * v) * Load<V>(inputFrame + n + kWidth * v);
    }
  }
  // Lanes l and l + 8, then l and l + 4, then l and l + 2 (the last inside a vector of four).
  for (int32_t width = kVectors / 2; width >= 1; width /= 2) {
    for (int32_t v = 0; v < width; ++v) sums[v] += sums[v + width];
  }
  double even = sums[0][0], odd = sums[0][1];
  if constexpr (kWidth == 4) {
    even += sums[0][2];
    odd += sums[0][3];
  }
  // y[n] = 2 (u[n] - halfMean) with halfMean the parity's sum over 1024; the step-by-step hop
  // scales by ratio * gain / 4, and the factor 2 joins it exactly. u[n] = window[n] *
  // inputFrame[n] is formed again, with the same rounding.
  V halfMean, scale;
  for (int32_t l = 0; l < kWidth; ++l) {
    halfMean[l] = (l % 2 == 0 ? even : odd) * (1.0 / 1024.0);
    scale[l] = outputGain * 0.5;
  }
  for (int32_t n = 0; n < kFrameLength; n += kWidth) {
    const V w = Load<V>(window + n);
    const V u = w * Load<V>(inputFrame + n);
    Store<V>(accumulator + n, Load<V>(accumulator + n) + w * (u - halfMean) * scale);
  }
}

}  // namespace
}  // namespace sparvelune::unit_ratio
