#include "presets/apply_preset.h"

#include <algorithm>
#include <cmath>

namespace sparvelune::presets {
namespace {

void SetRange(VXEffect& effect, int32_t index, double low, double high) {
  double pair[2] = {low, high};
  effect.SetParameter(index, pair, 0);
  double stored[2] = {0.0, 0.0};
  effect.GetParameter(index, stored);
  if (stored[0] != low || stored[1] != high) {
    pair[0] = low;
    pair[1] = high;
    effect.SetParameter(index, pair, 0);
  }
}

}  // namespace

void SetValue(VXEffect& effect, int32_t index, double low, double high) {
  if (index <= 0 || index >= kParameterCount) return;
  switch (kParameters[static_cast<size_t>(index)].kind) {
    case KindRange:
      SetRange(effect, index, low, high);
      break;
    case KindDouble: {
      double value = low;
      effect.SetParameter(index, &value, 0);
      break;
    }
    case KindSwitch: {
      int32_t value = low != 0.0 ? 1 : 0;
      effect.SetParameter(index, &value, 0);
      break;
    }
    case KindInteger: {
      // Rounded within int32 (a NaN counts as 0).
      const double bounded = std::isnan(low) ? 0.0 : std::clamp(low, -2147483648.0, 2147483647.0);
      int32_t value = static_cast<int32_t>(std::lround(bounded));
      effect.SetParameter(index, &value, 0);
      break;
    }
    case KindPinType:
      break;
  }
}

void ApplyPreset(VXEffect& effect, const Preset& preset) {
  for (int32_t index = 1; index < kParameterCount; ++index) {
    const auto i = static_cast<size_t>(index);
    SetValue(effect, index, preset.low[i], preset.high[i]);
  }
}

}  // namespace sparvelune::presets
