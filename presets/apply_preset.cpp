#include "presets/apply_preset.h"

#include <cmath>

namespace sparvelune::presets {

void ApplyPreset(VXEffect& effect, const Preset& preset) {
  for (int32_t index = 1; index < kParameterCount; ++index) {
    const auto i = static_cast<size_t>(index);
    switch (kParameters[i].kind) {
      case KindRange: {
        double pair[2] = {preset.low[i], preset.high[i]};
        effect.SetParameter(index, pair, 0);
        break;
      }
      case KindDouble: {
        double value = preset.low[i];
        effect.SetParameter(index, &value, 0);
        break;
      }
      case KindInteger:
      case KindSwitch: {
        auto value = static_cast<int32_t>(std::lround(preset.low[i]));
        effect.SetParameter(index, &value, 0);
        break;
      }
      case KindPinType:
        break;
    }
  }
}

}  // namespace sparvelune::presets
