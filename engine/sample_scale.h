// The full scales of the host's samples. Samples enter the engine at the host's own scale (a
// 16-bit sample keeps its integer value); the pitch shifter works on them divided by the full
// scale, and its output is multiplied back.
#pragma once

namespace sparvelune {

// 2^15: 16-bit integer samples, and every host that reports no 32-bit integer samples.
inline constexpr double kFullScale16 = 32768.0;
// 32-bit integer samples: 2^31 - 256 = (2^23 - 1)·2^8, the largest 24-bit sample value in the
// top three bytes of a 32-bit word.
inline constexpr double kFullScale32 = 2147483392.0;

}  // namespace sparvelune
