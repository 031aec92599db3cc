// The built-in presets and the preset file reader.
#include "tools/sparvelune/presets.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/sparvelune/errors.h"

namespace sparvelune::tools {
namespace {

std::string Trim(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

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

const std::vector<BuiltinPreset>& BuiltinPresets() {
  static const std::vector<BuiltinPreset> presets = {
      {"murmuration", "a drifting flock of grains around the dry sound, wide and slowly turning",
       "grains-per-second = 160\n"
       "max-grains = 48\n"
       "correlation = 0.9\n"
       "gain = -14:-4\n"
       "pan = -100:100\n"
       "pitch = -5:7\n"
       "delay = 120:1600\n"
       "duration = 40:110\n"
       "sustain = 20:60\n"
       "attack-release = 30:70\n"
       "feedback = 0.25\n"
       "mix = 0.5\n"},
      {"halo", "a bright shimmer a fifth and an octave above, ringing on through feedback",
       "grains-per-second = 60\n"
       "max-grains = 40\n"
       "gain = -12:-3\n"
       "pan = -80:80\n"
       "pitch = 7:12\n"
       "delay = 200:1500\n"
       "duration = 80:200\n"
       "sustain = 30:70\n"
       "feedback = 0.45\n"
       "mix = 0.6\n"},
      {"scatter", "a dense spray of very short grains, like gravel thrown across the stereo field",
       "grains-per-second = 600\n"
       "max-grains = 64\n"
       "gain = -20:-8\n"
       "pan = -100:100\n"
       "delay = 20:600\n"
       "duration = 5:20\n"
       "sustain = 5:30\n"
       "mix = 0.5\n"},
      {"deep-well", "slow, low grains falling an octave, echoing far down",
       "grains-per-second = 25\n"
       "max-grains = 20\n"
       "gain = -10:-2\n"
       "pan = -50:50\n"
       "pitch = -12:-5\n"
       "delay = 600:3000\n"
       "duration = 120:300\n"
       "sustain = 40:80\n"
       "feedback = 0.6\n"
       "mix = 0.5\n"},
      {"glass-rain", "small high droplets an octave up, sharp attacks and quick decays",
       "grains-per-second = 120\n"
       "max-grains = 30\n"
       "gain = -16:-6\n"
       "pan = -100:100\n"
       "pitch = 12:12\n"
       "delay = 50:900\n"
       "duration = 10:30\n"
       "sustain = 5:20\n"
       "attack-release = 5:20\n"
       "mix = 0.4\n"},
  };
  return presets;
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
