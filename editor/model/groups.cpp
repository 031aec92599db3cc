/*
 * Builds the fixed table of control groups that the layout walks. Small helpers turn a parameter
 * into a Control by looking up its position in host::kValues, and the groups refer to the control
 * arrays by span. Groups builds everything on its first call and returns the same table
 * afterwards.
 */
#include "editor/model/groups.h"

#include <array>

#include "host/plugin_values.h"

namespace sparvelune::editor {
namespace {

using host::PositionOf;

size_t Low(int32_t parameter) { return PositionOf(parameter); }
// Relies on a range's high bound standing directly after its low bound in host::kValues.
size_t High(int32_t parameter) { return PositionOf(parameter) + 1; }

Control Slider(int32_t parameter, const char* label) {
  return {ControlKind::Slider, Low(parameter), Low(parameter), label};
}
Control Range(int32_t parameter, const char* label) {
  return {ControlKind::Range, Low(parameter), High(parameter), label};
}
Control Toggle(int32_t parameter, const char* label) {
  return {ControlKind::Toggle, Low(parameter), Low(parameter), label, true};
}

// The tables are made on first use: they read host::kValues, another file's table, which is
// only ready once the program runs.
struct Tables {
  std::array<Control, 4> grains = {
      Slider(ParamGrainsPerSecond, "Rate"), Slider(ParamMaxGrains, "Maximum"),
      Range(ParamGrainDuration, "Duration"), Slider(ParamCorrelation, "Correlation")};
  std::array<Control, 1> pitch = {Range(ParamPitchRange, "Transpose")};
  std::array<Control, 2> envelope = {Range(ParamSustainRange, "Sustain"),
                                     Range(ParamAttackReleaseRange, "Attack / release")};
  std::array<Control, 3> delay = {Range(ParamInputDelayRange, "Delay"),
                                  Slider(ParamFeedback, "Feedback"), Toggle(ParamFreeze, "Freeze")};
  std::array<Control, 5> output = {Range(ParamGainRange, "Gain"), Range(ParamPanRange, "Pan"),
                                   Slider(ParamMix, "Dry mix"), Toggle(ParamMute, "Mute"),
                                   Toggle(ParamBypass, "Bypass")};
  // The seed is a half-row control like the toggles, so it shares its row with Tempo sync.
  std::array<Control, 4> time = {
      {{ControlKind::Number, Low(host::kSeedParameter), Low(host::kSeedParameter), "Seed", true},
       Toggle(host::kSyncParameter, "Tempo sync"),
       Range(host::kDelayNoteParameter, "Delay notes"),
       Range(host::kDurationNoteParameter, "Duration notes")}};

  // The spans point into the arrays of this same object, so a copy of Tables would still refer to
  // the original's controls. Groups of one column must stand next to each other, because
  // MakeLayout finds a column's last group by looking at the next entry.
  std::array<Group, 6> groups = {{
      {"GRAINS", grains, 0},
      {"PITCH", pitch, 1},
      {"ENVELOPE", envelope, 1},
      {"DELAY", delay, 2},
      {"OUTPUT", output, 3},
      {"SEED & TEMPO", time, 4, "SEED"},
  }};
};

}  // namespace

std::span<const Group> Groups() {
  // Lives until the program ends, so pointers to its groups and controls may be kept.
  static const Tables tables;
  return tables.groups;
}

}  // namespace sparvelune::editor
