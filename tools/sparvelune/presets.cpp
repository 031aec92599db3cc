// The built-in presets and the preset file reader.
#include "tools/sparvelune/presets.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "presets/builtin_presets.h"
#include "presets/trim.h"
#include "tools/sparvelune/errors.h"

namespace sparvelune::tools {
namespace {

std::string Trim(const std::string& text) { return std::string(presets::Trim(text)); }

std::vector<Setting> ParseText(const std::string& text, const std::string& origin) {
  std::vector<Setting> settings;
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    const std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == '#') continue;
    settings.push_back(ParseSetting(trimmed, origin + ":" + std::to_string(number)));
  }
  return settings;
}

}  // namespace

// The presets shipped with the effect (presets/builtin.txt), shared with the LV2 bundle.
const std::vector<BuiltinPreset>& BuiltinPresets() {
  static const std::vector<BuiltinPreset> builtins = [] {
    std::vector<BuiltinPreset> list;
    for (const presets::Preset& preset : presets::BuiltinPresets()) {
      list.push_back({preset.key.c_str(), preset.description.c_str(), preset.text.c_str()});
    }
    return list;
  }();
  return builtins;
}

Setting ParseSetting(const std::string& text, const std::string& origin) {
  const size_t equals = text.find('=');
  if (equals == std::string::npos || Trim(text.substr(0, equals)).empty()) {
    throw UsageError(origin + ": \"" + text + "\" is not NAME=VALUE");
  }
  return {Trim(text.substr(0, equals)), Trim(text.substr(equals + 1)), origin};
}

std::vector<Setting> LoadPreset(const std::string& nameOrFile) {
  for (const BuiltinPreset& preset : BuiltinPresets()) {
    if (nameOrFile == preset.name) {
      return ParseText(preset.text, "preset \"" + std::string(preset.name) + "\"");
    }
  }
  std::error_code error;
  if (!std::filesystem::exists(nameOrFile, error)) {
    std::string names;
    for (const BuiltinPreset& preset : BuiltinPresets()) names += std::string(" ") + preset.name;
    throw UsageError("--preset \"" + nameOrFile +
                     "\": no such built-in preset or file; built-in presets:" + names);
  }
  if (std::filesystem::is_directory(nameOrFile, error)) {
    throw Failure(nameOrFile + ": is a folder, not a preset file");
  }
  std::ifstream file(nameOrFile);
  if (!file.is_open()) throw Failure(nameOrFile + ": cannot read the preset file");
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad()) throw Failure(nameOrFile + ": cannot read the preset file");
  return ParseText(text.str(), nameOrFile);
}

}  // namespace sparvelune::tools
