#include "presets/builtin_presets.h"

namespace sparvelune::presets {

const std::vector<Preset>& BuiltinPresets() {
  static const std::vector<Preset> presets = ParsePresets(BuiltinPresetText());
  return presets;
}

const Preset* FindBuiltinPreset(std::string_view key) {
  for (const Preset& preset : BuiltinPresets()) {
    if (preset.key == key) return &preset;
  }
  return nullptr;
}

}  // namespace sparvelune::presets
