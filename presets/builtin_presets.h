// The built-in presets, compiled in from presets/builtin.txt at build time.
#pragma once

#include <string_view>
#include <vector>

#include "presets/preset.h"

namespace sparvelune::presets {

// The text of builtin.txt as it was when the program was built.
std::string_view BuiltinPresetText();

// The built-in presets, in file order.
const std::vector<Preset>& BuiltinPresets();

// The built-in preset with this key, or null.
const Preset* FindBuiltinPreset(std::string_view key);

}  // namespace sparvelune::presets
