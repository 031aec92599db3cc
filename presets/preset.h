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

// The name of each parameter in preset files, as the renderer's --set takes it, indexed by
// parameter index. The pin type has none.
inline constexpr std::array<const char*, kParameterCount> kParameterKeys = {
    nullptr,   "bypass",           "mute",     "gain",       "pan",         "delay",    "pitch",
    "sustain", "attack-release",   "duration", "max-grains", "correlation", "feedback", "mix",
    "freeze",  "grains-per-second"};

// The parameter index of a name, or -1.
int32_t ParameterIndexOfKey(std::string_view key);

struct Preset {
  std::string key;          // the preset's name: lower case letters, digits and -
  std::string description;  // one line
  std::string text;         // its setting lines as written: a preset file of the renderer
  // Every parameter's value, defaults where the preset lists none, indexed by parameter
  // index. A range's bounds are low and high; any other parameter's value is low.
  std::array<double, kParameterCount> low{};
  std::array<double, kParameterCount> high{};

  // A preset that holds every default.
  static Preset Defaults();
  // The name in title case, words split at '-': "deep-well" gives "Deep Well".
  std::string Label() const;
};

class PresetError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads presets in the text format; throws PresetError naming the line of the first fault.
std::vector<Preset> ParsePresets(std::string_view text);

}  // namespace sparvelune::presets
