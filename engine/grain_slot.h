// GrainSlot: one grain voice. A slot is free exactly when length is -1.
//
// A grain is rendered just in time: at spawn its window is copied out of the delay line into
// buffer, and the grain renderer replaces the window hop by hop with the rendered, shaped grain
// shortly before playback reaches each hop (samples 0 .. renderedEnd - 1 are ready). The voice
// keeps everything its rendering needs from spawn on: its own vocoder state, and the rate,
// ratio, scale and envelope it was spawned with, so later changes of the parameters or of
// the instance's state do not reach a sounding grain. The buffer and the vocoder state are
// allocated with the slot; spawning and playing allocate nothing.
#pragma once

#include <cstdint>

#include "dsp/owned_array.h"
#include "engine/grain_envelope.h"
#include "pitch/vocoder_voice.h"

namespace sparvelune {

// Which hop computation renders a grain, chosen once per grain at spawn.
enum class HopPath : uint8_t {
  PhaseVocoder,  // the pitch shifter's hop
  UnitRatio,     // ratio exactly 1: the same hop in closed form (pitch/unit_ratio_frame.h)
};

struct GrainSlot {
  SampleBuffer buffer;   // grainCapacity samples: the grain's window, then the rendered grain
  int32_t position = 0;  // next sample to play
  int32_t length = -1;   // grain length in samples; -1 marks a free slot
  double pan = 0.0;      // -1 left .. +1 right
  int32_t delay = 0;     // the window began this many samples before the grain's first sample

  // Rendering state, set at spawn.
  VocoderVoice vocoder;
  GrainEnvelope envelope;
  double sampleRate = 0.0;
  double pitchRatio = 1.0;
  double fullScale = 1.0;     // the shifter works on samples divided by this
  double invFullScale = 1.0;  // 1 / fullScale
  HopPath hopPath = HopPath::PhaseVocoder;
  int32_t hopsDone = 0;     // hops run since spawn
  int32_t renderedEnd = 0;  // samples from 0 on that are rendered and shaped

  bool IsFree() const noexcept { return length == -1; }
  bool IsSounding() const noexcept { return length > 0; }
  // Frees the slot; the buffer and the rendering state keep their contents.
  void Reset() noexcept {
    length = -1;
    position = 0;
    pan = 0.0;
  }
};

}  // namespace sparvelune
