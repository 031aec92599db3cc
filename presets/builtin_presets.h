// The built-in presets, compiled in from presets/builtin.txt at build time.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "presets/preset.h"

namespace sparvelune::presets {

// The text of builtin.txt as it was when the program was built.
std::string_view BuiltinPresetText();

// The built-in presets, in file order.
const std::vector<Preset>& BuiltinPresets();

// The key a preset's name stands for: lower case, with a space or '_' as '-' ("Deep Well",
// "deep_well" and "DEEP-WELL" all give "deep-well"), as hosts show the names in title case.
std::string PresetKeyOf(std::string_view name);

// The built-in preset whose key the name stands for, or null.
const Preset* FindBuiltinPreset(std::string_view name);

}  // namespace sparvelune::presets
