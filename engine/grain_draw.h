// GrainDraw: the values one grain is rendered with, after smoothing and the length limits.
#pragma once

#include <cstdint>

namespace sparvelune {

struct GrainDraw {
  double gain = 0.0;           // linear
  double pan = 0.0;            // -1 left .. +1 right
  double pitchRatio = 1.0;     // frequency ratio of the transposition
  double sustain = 0.0;        // share of the grain at full gain, 0 .. 1
  double attackRelease = 0.0;  // the attack's share of the rest, 0 .. 1
  int32_t length = 0;          // samples
  int32_t delay = 0;           // samples between the current sample and the grain's start
};

}  // namespace sparvelune
