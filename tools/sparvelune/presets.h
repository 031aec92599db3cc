// Presets: named sets of parameter values, built in or read from a text file.
//
// The file format is one setting per line, "NAME = VALUE", with NAME and VALUE as --set takes
// them; blank lines and lines starting with '#' are ignored:
//
//   # a slow shimmer
//   grains-per-second = 40
//   pitch = 7:12
//   feedback = 0.4
#pragma once

#include <string>
#include <vector>

namespace sparvelune::tools {

// One NAME=VALUE request, with where it came from for error messages.
struct Setting {
  std::string name;
  std::string value;
  std::string origin;  // "--set", "preset \"halo\"", "file.txt:3"
};

struct BuiltinPreset {
  const char* name;
  const char* description;
  const char* text;  // in the file format
};

const std::vector<BuiltinPreset>& BuiltinPresets();

// The preset the demo renders when no input is given.
inline constexpr const char* kDemoPreset = "murmuration";

// A built-in preset by name, else a preset file by path. Throws UsageError for a line that is
// not NAME = VALUE, Failure for a file that cannot be read, and UsageError listing the
// built-in names when neither exists.
std::vector<Setting> LoadPreset(const std::string& nameOrFile);

// "NAME=VALUE" as given to --set. Throws UsageError when there is no '='.
Setting ParseSetting(const std::string& text, const std::string& origin);

}  // namespace sparvelune::tools
