// FrameBuffers: the engine's view of one frame, as Process hands it over: the input and the
// two outputs as doubles at the host's scale, converted from and into the pins' formats.
//
// They hold as many samples as the engine's largest frame (and at least kLeast), so that a
// frame reaches the engine in the parts the engine itself makes of it: a part of a frame
// under freeze plays the same delay-line entries as a frame of that length would, so the
// parts must not be cut any shorter. Built with the engine's delay line, before it, so a
// failed allocation leaves both as they were.
#pragma once

#include <algorithm>
#include <cstdint>

#include "dsp/owned_array.h"

namespace sparvelune {

struct FrameBuffers {
  static constexpr int32_t kLeast = 256;

  // Buffers for frames of up to largestFrame samples; throws std::bad_alloc.
  static FrameBuffers Zeroed(int32_t largestFrame) {
    const int32_t length = std::max(largestFrame, kLeast);
    return {SampleBuffer::Zeroed(length), SampleBuffer::Zeroed(length),
            SampleBuffer::Zeroed(length)};
  }
  // Whether they hold frames of up to largestFrame samples, and not needlessly more.
  bool Fit(int32_t largestFrame) const noexcept {
    return length() == std::max(largestFrame, kLeast);
  }
  int32_t length() const noexcept { return input.size(); }

  SampleBuffer input;
  SampleBuffer left;
  SampleBuffer right;
};

}  // namespace sparvelune
