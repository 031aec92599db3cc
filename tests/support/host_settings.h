// Parameter changes as a host makes them, through SetParameter with the value each kind
// exchanges, and the heavy settings that make the engine work hardest: many long grains
// spawned often, transposed, with full feedback.
#pragma once

#include <cstdint>

#include "host/parameter_request.h"
#include "sdk/parameters.h"
#include "sdk/records.h"
#include "sdk/vx_effect.h"

namespace sparvelune::testing {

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
  host::RequestValue(*effect, index, {low, high});
}
inline void SetPinType(VXEffect* effect, uint32_t flags) {
  StreamFormat format{};
  format.formatFlags = flags;
  effect->SetParameter(ParamPinType, &format, 0);
}

// Up to 100 grains of up to half a second, 4000 spawns a second, an octave up or down, full
// feedback, half dry: every grain that finds a free slot is rendered through the shifter.
inline void ApplyHeavySettings(VXEffect* effect) {
  SetRange(effect, ParamInputDelayRange, 500.0, 10000.0);
  SetRange(effect, ParamGrainDuration, 100.0, 500.0);
  SetInteger(effect, ParamMaxGrains, 100);
  SetDouble(effect, ParamGrainsPerSecond, 4000.0);
  SetRange(effect, ParamPitchRange, -12.0, 12.0);
  SetRange(effect, ParamGainRange, -6.0, 0.0);
  SetRange(effect, ParamSustainRange, 5.0, 100.0);
  SetRange(effect, ParamAttackReleaseRange, 5.0, 95.0);
  SetDouble(effect, ParamCorrelation, 0.3);
  SetDouble(effect, ParamFeedback, 1.0);
  SetDouble(effect, ParamMix, 0.5);
}

}  // namespace sparvelune::testing
