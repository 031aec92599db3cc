// The sixteen parameters as the host reads and writes them: GetParameter, SetParameter and
// NudgeParameter, and where each parameter's value lives in PlugIn.
//
// Setup operations: they may allocate (the setters of the buffer sizes) and call the host
// (ParameterChanged, GetStreamFormat); none of them is meant for the audio thread.
#include "sdk/parameters.h"

#include <cmath>

#include "effect/parameter_value.h"
#include "engine/plug_in.h"

namespace sparvelune {

// value points to the kind's value (see kParameters). Index 0 is the pin type, whose set path
// lives with the pins; an index outside the table, or no value at all, is ignored.
void PlugIn::SetParameter(int32_t index, void* value, int32_t) {
  if (!IsParameterIndex(index) || value == nullptr) return;
  switch (Parameter(index).kind) {
    case KindPinType:
      SetPinType(static_cast<const StreamFormat*>(value));
      return;
    case KindSwitch:
      SetSwitch(index, ReadValue<int32_t>(value));
      return;
    case KindInteger:
      SetMaxGrains(ReadValue<int32_t>(value));
      return;
    case KindDouble:
      SetScalar(index, ReadValue<double>(value));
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
  switch (Parameter(index).kind) {
    case KindPinType:
      return GetPinType(value);
    case KindSwitch:
      WriteValue(value, *SwitchOf(index));
      break;
    case KindInteger:
      WriteValue(value, maxGrains);
      break;
    case KindDouble:
      WriteValue(value, *ScalarOf(index));
      break;
    case KindRange: {
      const RangeFields range = RangeOf(index);
      WriteValue(value, *range.low, 0);
      WriteValue(value, *range.high, 1);
      break;
    }
  }
  return 1;
}

// A stepped value for the three unit-range scalars, proposed to the host, which applies it
// with SetParameter (and its clamp). Only a = 2 with b = 1 is acted on. A stored value within
// a millionth of zero is snapped to exactly zero, without a report.
int32_t PlugIn::NudgeParameter(int32_t a, int32_t b, int32_t index, double* value) {
  if (a != 2 || b != 1 || value == nullptr) return 0;
  if (index != ParamCorrelation && index != ParamFeedback && index != ParamMix) return 0;
  double* stored = ScalarOf(index);
  const double current = *stored;
  const double direction = ReadValue<double>(value);
  if (direction > 0.0) {
    WriteValue(value, current + 0.01);
  } else if (direction < 0.0) {
    WriteValue(value, current - 0.01);
  }
  if (std::fabs(current) < 0.000001) *stored = 0.0;
  return 1;
}

PlugIn::RangeFields PlugIn::RangeOf(int32_t index) noexcept {
  switch (index) {
    case ParamGainRange:
      return {&gainMinDb, &gainMaxDb};
    case ParamPanRange:
      return {&panMin, &panMax};
    case ParamInputDelayRange:
      return {&delayMinMs, &delayMaxMs};
    case ParamPitchRange:
      return {&pitchMinSemitones, &pitchMaxSemitones};
    case ParamSustainRange:
      return {&sustainMinPct, &sustainMaxPct};
    case ParamAttackReleaseRange:
      return {&attackReleaseMinPct, &attackReleaseMaxPct};
    case ParamGrainDuration:
      return {&durationMinMs, &durationMaxMs};
    default:
      return {nullptr, nullptr};
  }
}

int32_t* PlugIn::SwitchOf(int32_t index) noexcept {
  switch (index) {
    case ParamBypass:
      return &bypass;
    case ParamMute:
      return &mute;
    case ParamFreeze:
      return &freeze;
    default:
      return nullptr;
  }
}

double* PlugIn::ScalarOf(int32_t index) noexcept {
  switch (index) {
    case ParamCorrelation:
      return &correlation;
    case ParamFeedback:
      return &feedback;
    case ParamMix:
      return &mix;
    case ParamGrainsPerSecond:
      return &grainsPerSecond;
    default:
      return nullptr;
  }
}

}  // namespace sparvelune
