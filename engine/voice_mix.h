// VoiceMix: one sounding voice's part of a block of the mix.
#pragma once

#include <cstdint>

namespace sparvelune {

// Its next samples and the factor each side takes them with (1 for the side the grain is
// panned towards; 1 × x is x, so that side adds x itself).
struct VoiceMix {
  const double* x;
  double toLeft;
  double toRight;
  int32_t playing;  // samples it plays in the block
};

}  // namespace sparvelune
