/*
 * Turns stored pairs of doubles into the field each parameter's kind uses and passes them on, one
 * parameter at a time, through host::RequestValue. ApplyPreset walks the indices upward and leaves
 * the choice of field to SetValue.
 */
#include "presets/apply_preset.h"

#include <algorithm>
#include <cmath>

#include "host/parameter_request.h"

namespace sparvelune::presets {

void SetValue(VXEffect& effect, int32_t index, double low, double high) {
  if (index <= ParamPinType || index >= kParameterCount) return;
  host::ParameterValue value;
  switch (Parameter(index).kind) {
    case KindRange:
      value.low = low;
      value.high = high;
      break;
    case KindDouble:
      value.low = low;
      break;
    case KindSwitch:
      value.integer = low != 0.0 ? 1 : 0;
      break;
    case KindInteger: {
      // Rounded within int32 (a NaN counts as 0).
      const double bounded = std::isnan(low) ? 0.0 : std::clamp(low, -2147483648.0, 2147483647.0);
      // lround takes halves away from zero, so 2.5 gives 3 and -2.5 gives -3; the bounds above
      // keep the result in range even where long has 32 bits.
      value.integer = static_cast<int32_t>(std::lround(bounded));
      break;
    }
    case KindPinType:
      return;
  }
  host::RequestValue(effect, index, value);
}

void ApplyPreset(VXEffect& effect, const Preset& preset) {
  for (int32_t index = 1; index < kParameterCount; ++index) {
    const auto i = static_cast<size_t>(index);
    SetValue(effect, index, preset.low[i], preset.high[i]);
  }
}

}  // namespace sparvelune::presets
