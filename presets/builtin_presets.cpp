/*
 * Parses the compiled-in text once, on the first call that needs it, and finds presets in the
 * result by normalised name. The returned pointers point into that static vector, which is not
 * changed after it is built.
 */
#include "presets/builtin_presets.h"

#include <cctype>

namespace sparvelune::presets {

const std::vector<Preset>& BuiltinPresets() {
  // If parsing throws, the vector stays uninitialised and the next call parses again.
  static const std::vector<Preset> presets = ParsePresets(BuiltinPresetText());
  return presets;
}

std::string PresetKeyOf(std::string_view name) {
  std::string key;
  for (char c : name) {
    key +=
        c == ' ' || c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return key;
}

const Preset* FindBuiltinPreset(std::string_view name) {
  const std::string key = PresetKeyOf(name);
  for (const Preset& preset : BuiltinPresets()) {
    if (preset.key == key) return &preset;
  }
  return nullptr;
}

}  // namespace sparvelune::presets
