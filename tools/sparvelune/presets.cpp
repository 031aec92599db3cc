// The built-in presets and the preset file reader.
#include "tools/sparvelune/presets.h"

#include <filesystem>
#include <optional>

#include "presets/builtin_presets.h"
#include "presets/setting_text.h"
#include "tools/sparvelune/command_line.h"
#include "tools/sparvelune/errors.h"
#include "tools/sparvelune/text_file.h"

namespace sparvelune::tools {
namespace {

// The first line that does not parse throws out of the loop, so a caller gets the whole preset or
// nothing. Settings keep the order of the text, and repeated names are all kept.
std::vector<Setting> ParseText(const std::string& text, const std::string& origin) {
  std::vector<Setting> settings;
  presets::ForEachItemLine(text, [&](int line, std::string_view content) {
    // Each setting carries its own place, such as "my.txt:3", for error messages.
    settings.push_back(ParseSetting(std::string(content), origin + ":" + std::to_string(line)));
  });
  return settings;
}

}  // namespace

// The presets shipped with the effect (presets/builtin.txt), shared with the LV2 bundle.
const std::vector<BuiltinPreset>& BuiltinPresets() {
  static const std::vector<BuiltinPreset> builtins = [] {
    std::vector<BuiltinPreset> list;
    for (const presets::Preset& preset : presets::BuiltinPresets()) {
      // Only pointers are stored: the strings stay owned by the presets library's list, which must
      // outlive this one unchanged.
      list.push_back({preset.key.c_str(), preset.description.c_str(), preset.text.c_str()});
    }
    return list;
  }();
  return builtins;
}

Setting ParseSetting(const std::string& text, const std::string& origin) {
  const std::optional<presets::SettingText> setting = presets::SplitSetting(text);
  // Only the form is checked: whether the name exists or the value fits is not decided here, and
  // an empty value is let through.
  if (!setting || setting->name.empty()) {
    throw UsageError(origin + ": \"" + text + "\" is not NAME=VALUE");
  }
  return {std::string(setting->name), std::string(setting->value), origin};
}

std::vector<Setting> LoadPreset(const std::string& nameOrFile) {
  // Built-in presets come first, so a file whose name matches one is not opened.
  if (const presets::Preset* preset = presets::FindBuiltinPreset(nameOrFile)) {
    return ParseText(preset->text, "preset \"" + preset->key + "\"");
  }
  std::error_code error;
  // With the error code this overload does not throw; a path that cannot be examined counts as not
  // found.
  if (!std::filesystem::exists(nameOrFile, error)) {
    std::string names;
    std::vector<std::string> keys;
    for (const BuiltinPreset& preset : BuiltinPresets()) {
      names += std::string(" ") + preset.name;
      keys.emplace_back(preset.name);
    }
    // The mistyped name is brought to key form first, so that it is compared with the keys on
    // equal terms.
    const std::string nearest = Nearest(presets::PresetKeyOf(nameOrFile), keys);
    throw UsageError("--preset \"" + nameOrFile + "\": no such built-in preset or file" +
                     (nearest.empty() ? "" : " (did you mean " + nearest + "?)") +
                     "; built-in presets:" + names);
  }
  if (std::filesystem::is_directory(nameOrFile, error)) {
    throw Failure(nameOrFile + ": is a folder, not a preset file");
  }
  return ParseText(ReadTextFile(nameOrFile, "preset file"), nameOrFile);
}

}  // namespace sparvelune::tools
