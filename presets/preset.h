// Presets: named complete sets of parameter values, read from the text format of
// presets/README.md. The built-in presets (builtin.txt) are compiled in; see builtin_presets.h.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/parameters.h"

namespace sparvelune::presets {

// The parameter index of a name in preset files (the parameter's short name), or -1. The pin
// type is the host's and has no name here.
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
