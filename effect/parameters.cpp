// The sixteen parameters as the host reads and writes them: GetParameter, SetParameter and
// NudgeParameter, and where each parameter's value lives in the engine's settings.
//
// Setup operations: they may allocate (the setters of the buffer sizes) and call the host
// (ParameterChanged, GetStreamFormat); none of them is meant for the audio thread.
#include "sdk/parameters.h"

#include <cmath>
#include <new>

#include "effect/parameter_value.h"
#include "effect/plug_in.h"

namespace sparvelune {

// A setter that cannot build the buffers its value sizes throws std::bad_alloc before it
// stores that value; the failure stays inside the instance, for TakeAllocationFailure.
void PlugIn::SetParameter(int32_t index, void* value, int32_t) {
  try {
    ApplyParameter(index, value);
  } catch (const std::bad_alloc&) {
    allocationFailed = true;
  }
}

// value points to the kind's value (see kParameters). Index 0 is the pin type, whose set path
// lives with the pins; an index outside the table, or no value at all, is ignored.
void PlugIn::ApplyParameter(int32_t index, void* value) {
  if (!IsParameterIndex(index) || value == nullptr) return;
  switch (Parameter(index).kind) {
    case KindPinType:
      SetPinType(static_cast<const StreamFormat*>(value));
      return;
    case KindSwitch:
      SetSwitch(index, ReadHostValue<int32_t>(value));
      return;
    case KindInteger:
      SetMaxGrains(ReadHostValue<int32_t>(value));
      return;
    case KindDouble:
      SetScalar(index, ReadHostValue<double>(value));
      return;
    case KindRange:
      if (index == ParamInputDelayRange) {
        SetInputDelay(value);
      } else if (index == ParamGrainDuration) {
        SetGrainDuration(value);
      } else {
        SetRange(index, value);
      }
      return;
  }
}

// Writes the kind's value and returns 1; for an index outside the table (or no value) writes
// nothing and returns 0.
int32_t PlugIn::GetParameter(int32_t index, void* value) {
  if (!IsParameterIndex(index) || value == nullptr) return 0;
  EngineSettings stored = engine.settings();
  switch (Parameter(index).kind) {
    case KindPinType:
      return GetPinType(value);
    case KindSwitch:
      WriteHostValue(value, *SwitchOf(stored, index));
      break;
    case KindInteger:
      WriteHostValue(value, stored.maxGrains);
      break;
    case KindDouble:
      WriteHostValue(value, *ScalarOf(stored, index));
      break;
    case KindRange: {
      const ValueRange* range = RangeOf(stored, index);
      WriteHostValue(value, range->low, 0);
      WriteHostValue(value, range->high, 1);
      break;
    }
  }
  return 1;
}

// A stepped value for the three unit-range scalars, proposed to the host, which applies it
// with SetParameter (and its clamp). Only a = 2 with b = 1 is acted on. A stored value within
// a millionth of zero is snapped to exactly zero, without a report. Allocates nothing.
int32_t PlugIn::NudgeParameter(int32_t a, int32_t b, int32_t index, double* value) {
  if (a != 2 || b != 1 || value == nullptr) return 0;
  if (index != ParamCorrelation && index != ParamFeedback && index != ParamMix) return 0;
  EngineSettings next = engine.settings();
  double* stored = ScalarOf(next, index);
  const double current = *stored;
  const double direction = ReadHostValue<double>(value);
  if (direction > 0.0) {
    WriteHostValue(value, current + 0.01);
  } else if (direction < 0.0) {
    WriteHostValue(value, current - 0.01);
  }
  if (std::fabs(current) < 0.000001) {
    *stored = 0.0;
    engine.SetValues(next);
  }
  return 1;
}

ValueRange* PlugIn::RangeOf(EngineSettings& settings, int32_t index) noexcept {
  switch (index) {
    case ParamGainRange:
      return &settings.gainDb;
    case ParamPanRange:
      return &settings.panPercent;
    case ParamInputDelayRange:
      return &settings.delayMs;
    case ParamPitchRange:
      return &settings.pitchSemitones;
    case ParamSustainRange:
      return &settings.sustainPercent;
    case ParamAttackReleaseRange:
      return &settings.attackReleasePercent;
    case ParamGrainDuration:
      return &settings.durationMs;
    default:
      return nullptr;
  }
}

int32_t* PlugIn::SwitchOf(EngineSettings& settings, int32_t index) noexcept {
  switch (index) {
    case ParamBypass:
      return &settings.bypass;
    case ParamMute:
      return &settings.mute;
    case ParamFreeze:
      return &settings.freeze;
    default:
      return nullptr;
  }
}

double* PlugIn::ScalarOf(EngineSettings& settings, int32_t index) noexcept {
  switch (index) {
    case ParamCorrelation:
      return &settings.correlation;
    case ParamFeedback:
      return &settings.feedback;
    case ParamMix:
      return &settings.mix;
    case ParamGrainsPerSecond:
      return &settings.grainsPerSecond;
    default:
      return nullptr;
  }
}

}  // namespace sparvelune
