// How a grain is cut into pitch-shifter hops: the hop length, the shifter's latency in hops,
// and the hops a grain takes in all and before its first output hop is ready.
#pragma once

#include <cmath>
#include <cstdint>

#include "engine/sizes.h"
#include "pitch/pitch_shifter.h"

namespace sparvelune {

inline constexpr int32_t kHopLength = PitchShifter::kHopLength;
// The shifter's output lags its input by a frame less one hop: 768 samples, three hops. The
// output of hop k is the transposed input hop k - kLatencyHops.
inline constexpr int32_t kLatencyHops =
    (PitchShifter::kFrameLength - PitchShifter::kHopLength) / PitchShifter::kHopLength;
// A new grain's first output hop needs its first input hop and the latency behind it.
inline constexpr int32_t kHopsBeforeFirstOutput = kLatencyHops + 1;
// 1 / kHopLength, exact in binary: length times it is length / 256 without a division.
inline constexpr double kHopsPerSample = 1.0 / kHopLength;

// Hops that cover length samples, plus the latency hops of silence that flush the last one.
inline int32_t GrainHopCount(int32_t length) noexcept {
  return TruncateToInt32(std::ceil(static_cast<double>(length) * kHopsPerSample)) + kLatencyHops;
}

}  // namespace sparvelune
