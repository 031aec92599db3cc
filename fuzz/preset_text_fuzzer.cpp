// Fuzz target: preset text as a user's file holds it, through the preset reader. The reader
// either rejects the text with a PresetError or gives presets whose every value is finite,
// within its parameter's limits and ordered; written back out ("[name]" and the setting lines
// it kept) each reads again as the same values, and applied to an instance through
// SetParameter it leaves the instance's values finite.
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "host/host.h"
#include "host/linked_effect.h"
#include "presets/apply_preset.h"
#include "presets/preset.h"
#include "sdk/exports.h"
#include "sdk/parameters.h"

namespace sparvelune::fuzz {
namespace {

void CheckValues(const presets::Preset& preset) {
  for (size_t i = 1; i < kParameters.size(); ++i) {
    const ParameterEntry& entry = kParameters[i];
    Check(std::isfinite(preset.low[i]) && std::isfinite(preset.high[i]), "values are finite");
    if (entry.kind == KindSwitch) {
      Check(preset.low[i] == 0.0 || preset.low[i] == 1.0, "a switch is 0 or 1");
      continue;
    }
    Check(preset.low[i] >= entry.lower, "a value is within its lower limit");
    const double high = entry.kind == KindRange ? preset.high[i] : preset.low[i];
    Check(high <= entry.upper, "a value is within its upper limit");
    Check(preset.low[i] <= high, "a range is ordered");
  }
}

void CheckRoundTrip(const presets::Preset& preset) {
  const std::string text = "[" + preset.key + "]\n" + preset.text;
  std::vector<presets::Preset> again;
  try {
    again = presets::ParsePresets(text);
  } catch (const presets::PresetError&) {
    Check(false, "a preset written back reads again");
  }
  Check(again.size() == 1 && again[0].key == preset.key, "the written preset keeps its name");
  for (size_t i = 0; i < kParameters.size(); ++i) {
    Check(again[0].low[i] == preset.low[i] && again[0].high[i] == preset.high[i],
          "the written preset keeps its values");
  }
}

void CheckApplied(const presets::Preset& preset) {
  host::HostConfig config;
  config.record = false;
  config.sampleRate = 8000;  // small buffers: the values matter here, not the sound
  const host::Module module = host::LinkedEffect();
  host::Host host(module, config);
  host::Instance effect(host);
  presets::ApplyPreset(*effect.get(), preset);
  for (int32_t index = 3; index < kParameterCount; ++index) {
    if (kParameters[static_cast<size_t>(index)].kind == KindSwitch) continue;
    alignas(8) unsigned char value[64] = {};
    effect->GetParameter(index, value);
    double pair[2] = {0.0, 0.0};
    if (kParameters[static_cast<size_t>(index)].kind == KindInteger) {
      int32_t number = 0;
      std::memcpy(&number, value, sizeof number);
      pair[0] = number;
    } else {
      std::memcpy(pair, value, sizeof pair);
    }
    Check(std::isfinite(pair[0]) && std::isfinite(pair[1]), "applied values are finite");
  }
}

}  // namespace
}  // namespace sparvelune::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sparvelune;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<presets::Preset> read;
  try {
    read = presets::ParsePresets(text);
  } catch (const presets::PresetError&) {
    return 0;
  }
  for (const presets::Preset& preset : read) {
    fuzz::CheckValues(preset);
    fuzz::CheckRoundTrip(preset);
  }
  if (!read.empty()) fuzz::CheckApplied(read.front());
  return 0;
}
