// Parameter changes as a host makes them, through SetParameter with the value each kind
// exchanges, and the heavy settings that make the engine work hardest: many long grains
// spawned often, transposed, with full feedback.
#pragma once

#include <cstdint>

#include "sdk/records.h"
#include "sdk/vx_effect.h"

namespace sparvelune::testing {

// Parameter indices as the host addresses them.
enum HostParameter : int32_t {
  kPinType = 0,
  kBypass = 1,
  kMute = 2,
  kGainRange = 3,
  kPanRange = 4,
  kDelayRange = 5,
  kPitchRange = 6,
  kSustainRange = 7,
  kAttackReleaseRange = 8,
  kDurationRange = 9,
  kMaxGrains = 10,
  kCorrelation = 11,
  kFeedback = 12,
  kMix = 13,
  kFreeze = 14,
  kGrainsPerSecond = 15,
};

inline void SetSwitch(VXEffect* effect, int32_t index, int32_t value) {
  effect->SetParameter(index, &value, 0);
}
inline void SetInteger(VXEffect* effect, int32_t index, int32_t value) {
  effect->SetParameter(index, &value, 0);
}
inline void SetDouble(VXEffect* effect, int32_t index, double value) {
  effect->SetParameter(index, &value, 0);
}
inline void SetRange(VXEffect* effect, int32_t index, double low, double high) {
  double pair[2] = {low, high};
  effect->SetParameter(index, pair, 0);
  // A range moves its low bound only as far as the old high bound; the second request
  // completes the move.
  pair[0] = low;
  pair[1] = high;
  effect->SetParameter(index, pair, 0);
}
inline void SetPinType(VXEffect* effect, uint32_t flags) {
  StreamFormat format{};
  format.formatFlags = flags;
  effect->SetParameter(kPinType, &format, 0);
}

// Up to 100 grains of up to half a second, 4000 spawns a second, an octave up or down, full
// feedback, half dry: every grain that finds a free slot is rendered through the shifter.
inline void ApplyHeavySettings(VXEffect* effect) {
  SetRange(effect, kDelayRange, 500.0, 10000.0);
  SetRange(effect, kDurationRange, 100.0, 500.0);
  SetInteger(effect, kMaxGrains, 100);
  SetDouble(effect, kGrainsPerSecond, 4000.0);
  SetRange(effect, kPitchRange, -12.0, 12.0);
  SetRange(effect, kGainRange, -6.0, 0.0);
  SetRange(effect, kSustainRange, 5.0, 100.0);
  SetRange(effect, kAttackReleaseRange, 5.0, 95.0);
  SetDouble(effect, kCorrelation, 0.3);
  SetDouble(effect, kFeedback, 1.0);
  SetDouble(effect, kMix, 0.5);
}

}  // namespace sparvelune::testing
