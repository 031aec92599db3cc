// GrainSlot: one grain voice. A slot is free exactly when length is -1.
#pragma once

#include <cstdint>

#include "dsp/owned_array.h"

namespace sparvelune {

struct GrainSlot {
  SampleBuffer buffer;   // grainCapacity samples of the rendered grain
  int32_t position = 0;  // next sample to play
  int32_t length = -1;   // grain length in samples; -1 marks a free slot
  double pan = 0.0;      // -1 left .. +1 right

  bool IsFree() const noexcept { return length == -1; }
  // Frees the slot; the buffer keeps its contents.
  void Reset() noexcept {
    length = -1;
    position = 0;
    pan = 0.0;
  }
};

}  // namespace sparvelune
