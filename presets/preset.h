// Presets: named complete sets of parameter values, read from the text format of
// presets/README.md. The built-in presets (builtin.txt) are compiled in; see builtin_presets.h.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "effect/parameter_table.h"

namespace sparvelune::presets {

// The key that names each parameter in preset files (and, with _low and _high for the bounds
// of a range, the LV2 port symbols), indexed by parameter index. The pin type has none.
inline constexpr std::array<const char*, kParameterCount> kParameterKeys = {
    nullptr,   "bypass",           "mute",     "gain",       "pan",         "delay",    "pitch",
    "sustain", "attack_release",   "duration", "max_grains", "correlation", "feedback", "mix",
    "freeze",  "grains_per_second"};

// The parameter index of a key, or -1.
int32_t ParameterIndexOfKey(std::string_view key);

struct Preset {
  std::string key;    // lower case letters, digits and _
  std::string label;  // the name shown to users
  // Every parameter's value, defaults where the preset lists none, indexed by parameter
  // index. A range's bounds are low and high; any other parameter's value is low.
  std::array<double, kParameterCount> low{};
  std::array<double, kParameterCount> high{};

  // A preset that holds every default.
  static Preset Defaults();
};

class PresetError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads presets in the text format; throws PresetError naming the line of the first fault.
std::vector<Preset> ParsePresets(std::string_view text);

}  // namespace sparvelune::presets
