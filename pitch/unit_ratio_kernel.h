// The unit-ratio hop (pitch/unit_ratio_frame.cpp) written once over a vector of two or four
// doubles in the compiler's vector extension, for the baseline and the AVX2 build. The lanes
// are the same in both: lane l sums the samples n with n % 16 == l, the lanes are joined
// pairwise in the same order, and every other step is elementwise, so both builds give the
// same bits. Internal to pitch/.
#pragma once

#include <cstdint>
#include <cstring>

#include "dsp/vector_memory.h"
#include "pitch/unit_ratio_frame.h"

namespace sparvelune::unit_ratio {
namespace {

constexpr int32_t kFrameLength = 1024;
constexpr int32_t kRingMask = kFrameLength - 1;
constexpr int32_t kHopLength = 256;
constexpr int32_t kLanes = 16;

using vectors::LoadVector;
using vectors::StoreVector;

// The even and odd sums of the windowed frame u[n] = window[n] * history[n]. Frame element n
// lies at ring element (start + n) & kRingMask; start is a multiple of the hop, so each hop of
// the frame is one unbroken run of the ring, and the loops go over the four hops in time
// order: the sums take their samples in time order. With a newest hop given (in, scaled), its
// 256 samples in[n] * scale are stored into the ring's last hop as they are summed.
template <class V, bool kNewest>
inline void ParitySums(const double* window, double* history, int32_t start, const double* in,
                       double scale, double& even, double& odd) {
  constexpr int32_t kWidth = sizeof(V) / sizeof(double);
  constexpr int32_t kVectors = kLanes / kWidth;
  V sums[kVectors] = {};
  for (int32_t hop = 0; hop < kFrameLength; hop += kHopLength) {
    double* x = history + ((start + hop) & kRingMask);
    const double* w = window + hop;
    const bool newest = kNewest && hop == kFrameLength - kHopLength;
    for (int32_t n = 0; n < kHopLength; n += kLanes) {
      // Unrolled, so that the sums stay in registers.
#pragma GCC unroll 8
      for (int32_t v = 0; v < kVectors; ++v) {
        V xv;
        if (newest) {
          xv = LoadVector<V>(in + n + kWidth * v) * scale;
          StoreVector<V>(x + n + kWidth * v, xv);
        } else {
          xv = LoadVector<V>(x + n + kWidth * v);
        }
        sums[v] += LoadVector<V>(w + n + kWidth * v) * xv;
      }
    }
  }
  // Lanes l and l + 8, then l and l + 4, then l and l + 2 (the last inside a vector of four).
  for (int32_t width = kVectors / 2; width >= 1; width /= 2) {
    for (int32_t v = 0; v < width; ++v) sums[v] += sums[v + width];
  }
  even = sums[0][0];
  odd = sums[0][1];
  if constexpr (kWidth == 4) {
    even += sums[0][2];
    odd += sums[0][3];
  }
}

// The frame of this hop is recorded (its parity sums over 1024 and its scale), then the first
// hop of the overlap-add goes out. Frame f contributes window[n] * (u_f[n] - halfMean_f) *
// scale_f to the sum at its element n, with u_f[n] = window[n] * x for the input sample x
// there; the sums are formed in one go when their hop is due, from the sample and the four
// frames that cover it, oldest first, each term with the operations and the rounding it would
// have if added to a stored sum at its own hop (that sum starting from zero).
// The newest hop enters the ring's last hop first: inCount samples of in, each times inScale
// (as they are when inScale is 1), then zeros; a whole scaled hop is stored as it is summed.
template <class V>
inline void Hop(const double* window, double* history, int32_t start, const double* in,
                int32_t inCount, double inScale, double outputGain, UnitRatioFrames& frames,
                double* hopOut, int32_t outputCount) {
  constexpr int32_t kWidth = sizeof(V) / sizeof(double);
  double even;
  double odd;
  double* const newest = history + ((start + kFrameLength - kHopLength) & kRingMask);
  if (inCount == kHopLength && inScale != 1.0) {
    ParitySums<V, true>(window, history, start, in, inScale, even, odd);
  } else {
    if (inScale == 1.0) {
      std::memcpy(newest, in, sizeof(double) * static_cast<size_t>(inCount));
    } else {
      for (int32_t n = 0; n < inCount; ++n) newest[n] = in[n] * inScale;
    }
    std::memset(newest + inCount, 0, sizeof(double) * static_cast<size_t>(kHopLength - inCount));
    ParitySums<V, false>(window, history, start, nullptr, 1.0, even, odd);
  }
  // y[n] = 2 (u[n] - halfMean) with halfMean the parity's sum over 1024; the step-by-step hop
  // scales by ratio * gain / 4, and the factor 2 joins it exactly.
  const int32_t slot = (start / kHopLength) & (kUnitRatioFrames - 1);
  frames.halfMean[slot][0] = even * (1.0 / 1024.0);
  frames.halfMean[slot][1] = odd * (1.0 / 1024.0);
  frames.scale[slot] = outputGain * 0.5;
  if (outputCount <= 0) return;
  // Quarter q of this hop's frame is quarter 0 of the frame q hops older.
  V halfMean[kUnitRatioFrames];
  V scale[kUnitRatioFrames];
  for (int32_t q = 0; q < kUnitRatioFrames; ++q) {
    const int32_t older = (slot - q) & (kUnitRatioFrames - 1);
    for (int32_t l = 0; l < kWidth; ++l) {
      halfMean[q][l] = frames.halfMean[older][l % 2];
      scale[q][l] = frames.scale[older];
    }
  }
  // u[n] = window[n] * x is formed again for each frame, with the same rounding.
  const double* x = history + start;
  for (int32_t n = 0; n < outputCount; n += kWidth) {
    const V xn = LoadVector<V>(x + n);
    V sum = {};
    for (int32_t q = kUnitRatioFrames - 1; q >= 0; --q) {
      const V wn = LoadVector<V>(window + kHopLength * q + n);
      sum = sum + wn * (wn * xn - halfMean[q]) * scale[q];
    }
    StoreVector<V>(hopOut + n, sum);
  }
}

}  // namespace
}  // namespace sparvelune::unit_ratio
