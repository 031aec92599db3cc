// Setting a parameter the way a host should: the value in the form its kind exchanges, sent
// with SetParameter and read back with GetParameter, and the one rule a host must know about
// the effect's ranges.
#pragma once

#include <cstdint>

#include "sdk/vx_effect.h"

namespace sparvelune::host {

// One parameter's value. Which fields count depends on the parameter's kind.
struct ParameterValue {
  double low = 0.0;     // the double of KindDouble, the low bound of KindRange
  double high = 0.0;    // the high bound of KindRange
  int32_t integer = 0;  // KindInteger and KindSwitch

  bool operator==(const ParameterValue&) const = default;
};

// SetParameter with the value of the parameter's kind. Sends nothing for the pin type or an
// index outside the parameter table. Throws std::bad_alloc when the effect reports the change
// failed for memory (EffectExtension::TakeAllocationFailure): it kept the old value.
void SendValue(VXEffect& effect, int32_t index, const ParameterValue& value);

// GetParameter in the form of the parameter's kind; all zero for the pin type or an index
// outside the parameter table.
ParameterValue ReadValue(VXEffect& effect, int32_t index);

// Applies a requested value and returns what the effect stored. The effect moves a range's
// low bound at most up to the stored high bound, so a range moved wholly above its old high
// bound is held there by the first request: a range stored other than requested is sent once
// more, and then arrives. A request the effect clamps stays clamped. Throws std::bad_alloc as
// SendValue does.
ParameterValue RequestValue(VXEffect& effect, int32_t index, const ParameterValue& requested);

}  // namespace sparvelune::host
