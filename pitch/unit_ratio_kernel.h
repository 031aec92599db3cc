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
constexpr int32_t kRingMask = kFrameLength - 1;
constexpr int32_t kHopLength = 256;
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

// Frame element n lies at ring element (start + n) & kRingMask; start is a multiple of the
// hop, so each hop of the frame is one unbroken run of the rings, and the loops go over the
// four hops in time order: the sums still take their samples in time order.
template <class V>
inline void AddFrame(const double* window, const double* history, int32_t start, double outputGain,
                     double* ringSums, double* hopOut) {
  constexpr int32_t kWidth = sizeof(V) / sizeof(double);
  constexpr int32_t kVectors = kLanes / kWidth;
  V sums[kVectors] = {};
  for (int32_t hop = 0; hop < kFrameLength; hop += kHopLength) {
    const double* x = history + ((start + hop) & kRingMask);
    const double* w = window + hop;
    for (int32_t n = 0; n < kHopLength; n += kLanes) {
      // Unrolled, so that the sums stay in registers.
#pragma GCC unroll 8
      for (int32_t v = 0; v < kVectors; ++v) {
        sums[v] += Load<V>(w + n + kWidth * v) * Load<V>(x + n + kWidth * v);
      }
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
  // history[n] is formed again, with the same rounding. The first hop's new sums go out and
  // leave zeros behind.
  V halfMean, scale;
  for (int32_t l = 0; l < kWidth; ++l) {
    halfMean[l] = (l % 2 == 0 ? even : odd) * (1.0 / 1024.0);
    scale[l] = outputGain * 0.5;
  }
  for (int32_t hop = 0; hop < kFrameLength; hop += kHopLength) {
    const int32_t r = (start + hop) & kRingMask;
    const double* x = history + r;
    const double* w = window + hop;
    double* s = ringSums + r;
    double* to = hop == 0 ? hopOut : s;
    for (int32_t n = 0; n < kHopLength; n += kWidth) {
      const V wn = Load<V>(w + n);
      const V u = wn * Load<V>(x + n);
      Store<V>(to + n, Load<V>(s + n) + wn * (u - halfMean) * scale);
    }
    if (hop == 0) std::memset(s, 0, sizeof(double) * kHopLength);
  }
}

}  // namespace
}  // namespace sparvelune::unit_ratio
