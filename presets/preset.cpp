// Reading the preset text format (presets/README.md).
#include "presets/preset.h"

#include <cmath>
#include <optional>

#include "presets/setting_text.h"
#include "presets/trim.h"
#include "presets/value_text.h"

namespace sparvelune::presets {
namespace {

// Being noreturn, it lets callers use a value straight after checking it, as NumberAt does with
// *value.
[[noreturn]] void Fail(int line, const std::string& message) {
  throw PresetError("presets, line " + std::to_string(line) + ": " + message);
}

// Allows only characters that PresetKeyOf leaves unchanged. A key with a capital, a space or '_'
// could never equal a looked-up key, so FindBuiltinPreset would miss it.
bool IsKey(std::string_view key) {
  if (key.empty()) return false;
  for (char c : key) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  }
  return true;
}

double NumberAt(std::string_view word, int line) {
  const std::optional<double> value = ParseNumber(word);
  if (!value) Fail(line, "not a number: \"" + std::string(Trim(word)) + "\"");
  return *value;
}

// A setting's value: one number, or low:high for a range.
std::vector<double> ParseNumbers(std::string_view text, int line) {
  // Only the first colon splits. In 1:2:3 the high part is 2:3, which ParseNumber refuses because
  // the number ends before the text does.
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return {NumberAt(text, line)};
  return {NumberAt(text.substr(0, colon), line), NumberAt(text.substr(colon + 1), line)};
}

// Checks a setting against its parameter's kind and limits and stores it in preset.
void StoreSetting(Preset& preset, int32_t index, const std::vector<double>& numbers, int line) {
  const ParameterEntry& entry = kParameters[static_cast<size_t>(index)];
  const auto i = static_cast<size_t>(index);
  const size_t expected = entry.kind == KindRange ? 2 : 1;
  if (numbers.size() != expected) {
    Fail(line,
         std::string(entry.shortName) + (expected == 1 ? " takes one number" : " takes low:high"));
  }
  const double low = numbers[0];
  // A single number stands in for both bounds, so the limit checks below test it against lower and
  // upper, and the order check cannot fail for it.
  const double high = expected == 2 ? numbers[1] : numbers[0];
  if (entry.kind == KindSwitch) {
    if (low != 0.0 && low != 1.0) Fail(line, "a switch is 0 or 1");
  } else {
    // The numbers are finite here, since ParseNumber refuses infinities and NaN; a NaN would pass
    // both comparisons with the limits unnoticed.
    if (entry.kind == KindInteger && low != std::floor(low)) Fail(line, "not an integer");
    if (low < entry.lower || high > entry.upper) Fail(line, "value outside the parameter's limits");
    if (low > high) Fail(line, "low bound above high bound");
  }
  preset.low[i] = low;
  // For any other kind high keeps the 0.0 that Defaults gave it.
  if (entry.kind == KindRange) preset.high[i] = high;
}

}  // namespace

// The comparison is exact, including case. The pin type is skipped even when its short name
// matches, so that name gives -1 like an unknown one.
int32_t ParameterIndexOfKey(std::string_view key) {
  for (const ParameterEntry& entry : kParameters) {
    if (entry.index != ParamPinType && key == entry.shortName) return entry.index;
  }
  return -1;
}

std::string Preset::Label() const {
  std::string label;
  bool wordStart = true;
  for (char c : key) {
    if (c == '-') {
      label += ' ';
      wordStart = true;
      continue;
    }
    // A digit also ends the word start, so "2nd-voice" gives "2nd Voice".
    label += wordStart && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    wordStart = false;
  }
  return label;
}

Preset Preset::Defaults() {
  Preset preset;
  for (size_t i = 0; i < kParameters.size(); ++i) {
    preset.low[i] = kParameters[i].defaultValue;
    preset.high[i] = kParameters[i].kind == KindRange ? kParameters[i].defaultHigh : 0.0;
  }
  return preset;
}

// A [name] line appends a preset filled with defaults, and each following line changes the last
// preset in the list, so a setting belongs to the nearest name above it. The first fault throws
// out of the visitor, and no partial list is returned.
std::vector<Preset> ParsePresets(std::string_view text) {
  std::vector<Preset> presets;
  ForEachItemLine(text, [&presets](int line, std::string_view content) {
    if (content.front() == '[') {
      if (content.back() != ']') Fail(line, "a preset starts with [name]");
      // A lone "[" has already failed the check for ']', so content has at least two characters
      // here and size() - 2 cannot wrap around.
      const std::string_view key = Trim(content.substr(1, content.size() - 2));
      if (!IsKey(key)) Fail(line, "a preset name is lower case letters, digits and -");
      for (const Preset& other : presets) {
        if (other.key == key) Fail(line, "preset " + std::string(key) + " appears twice");
      }
      presets.push_back(Preset::Defaults());
      presets.back().key = key;
      return;
    }

    const std::optional<SettingText> setting = SplitSetting(content);
    if (!setting) Fail(line, "expected NAME = VALUE");
    if (presets.empty()) Fail(line, "a setting before the first [name]");
    const auto [name, value] = *setting;
    Preset& preset = presets.back();
    if (name == "description") {
      // An empty description is refused, so a description that is not empty is proof that one was
      // already given.
      if (value.empty() || !preset.description.empty()) Fail(line, "one description per preset");
      preset.description = value;
      return;
    }
    const int32_t index = ParameterIndexOfKey(name);
    if (index < 0) Fail(line, "unknown parameter " + std::string(name));
    StoreSetting(preset, index, ParseNumbers(value, line), line);
    // Reached only after the setting was checked and stored, so text holds no rejected line and no
    // description. The line is rebuilt from the trimmed parts, without its comment.
    preset.text += std::string(name) + " = " + std::string(value) + "\n";
  });
  return presets;
}

}  // namespace sparvelune::presets
