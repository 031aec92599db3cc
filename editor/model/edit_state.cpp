/*
 * Holds the editor's copy of the values and turns edits into host gestures. A drag runs Begin, Set
 * and End, with held marking the open gesture; FromHost, Reset and LoadPreset leave a held value
 * alone. Single steps go through SendWhole, which opens and closes a gesture by itself. Values are
 * sanitized before they are stored or compared, except the table's own defaults.
 */
#include "editor/model/edit_state.h"

#include <cmath>

#include "presets/builtin_presets.h"

namespace sparvelune::editor {
namespace {

using host::kValues;

// The preset's value for a position of kValues; the plug-in's own values (seed, tempo) are
// not part of a preset and keep what they hold.
bool PresetValue(const presets::Preset& preset, size_t position, double* value) {
  const host::ValueInfo& info = kValues[position];
  // Positions outside the preset's parameters return false and leave the output untouched.
  if (info.parameter < 1 || info.parameter >= kParameterCount) return false;
  const size_t p = static_cast<size_t>(info.parameter);
  *value = info.bound == host::Bound::High ? preset.high[p] : preset.low[p];
  return true;
}

// The tolerance is relative to b, so 1000 allows a difference of 0.000001. Exact equality is
// tested first, which also settles two zeros.
bool Same(double a, double b) { return a == b || std::fabs(a - b) <= 1e-9 * std::fabs(b); }

}  // namespace

EditState::EditState(EditorHost& host)
    : owner(host), values(host::DefaultValueSet()), presetValues(values) {}

void EditState::FromHost(size_t position, double value) {
  if (position >= values.size() || held[position]) return;
  values[position] = host::Sanitize(kValues[position], value);
}

void EditState::Begin(size_t position) {
  if (position >= values.size() || held[position]) return;
  // Marked before the host is told, so a value it reports back from inside BeginEdit is already
  // ignored.
  held[position] = true;
  owner.BeginEdit(position);
}

void EditState::Set(size_t position, double value) {
  if (position >= values.size()) return;
  value = host::Sanitize(kValues[position], value);
  if (!held[position]) {
    SendWhole(position, value);
    return;
  }
  // Compared after Sanitize, so hand movements that end on the same permitted value send nothing.
  if (value == values[position]) return;
  values[position] = value;
  owner.Edit(position, value);
}

void EditState::End(size_t position) {
  if (position >= values.size() || !held[position]) return;
  // Released before EndEdit, so a value the host reports from inside that call is accepted.
  held[position] = false;
  owner.EndEdit(position);
}

void EditState::SendWhole(size_t position, double value) {
  values[position] = value;
  owner.BeginEdit(position);
  owner.Edit(position, value);
  owner.EndEdit(position);
}

void EditState::Reset(size_t position) {
  if (position >= values.size() || held[position]) return;
  SendWhole(position, kValues[position].defaultValue);
}

size_t EditState::presetCount() const {
  return presets::BuiltinPresets().size() + owner.HostPresetCount();
}

bool EditState::presetIsHosts(size_t index) const {
  return index >= presets::BuiltinPresets().size();
}

std::string EditState::presetName(size_t index) const {
  const auto& builtin = presets::BuiltinPresets();
  if (index < builtin.size()) return builtin[index].Label();
  // The host counts its presets from 0: after 10 built-in ones, list index 12 is its preset 2.
  return owner.HostPresetName(index - builtin.size());
}

void EditState::LoadPreset(size_t index) {
  const auto& builtin = presets::BuiltinPresets();
  if (index >= presetCount()) return;
  presetLabel = presetName(index);
  if (index >= builtin.size()) {
    // The host applies its own preset and reports every value back through FromHost.
    owner.LoadHostPreset(index - builtin.size());
    // There is no snapshot to compare with, so changedSincePreset answers false after a host
    // preset.
    presetKnown = false;
    return;
  }
  // In table order, so the input delay arrives before the grain duration it limits.
  for (size_t position = 0; position < values.size(); ++position) {
    double target = 0.0;
    if (!PresetValue(builtin[index], position, &target)) continue;
    target = host::Sanitize(kValues[position], target);
    if (!Same(target, values[position]) && !held[position]) SendWhole(position, target);
  }
  // Copied after the sends, so a value held during the load is remembered as it stands, not as the
  // preset has it.
  presetValues = values;
  presetKnown = true;
}

bool EditState::changedSincePreset() const {
  if (!presetKnown) return false;
  for (size_t position = 0; position < values.size(); ++position) {
    const int32_t parameter = kValues[position].parameter;
    // The same filter as in PresetValue: a new seed or tempo setting does not mark the preset as
    // changed.
    if (parameter < 1 || parameter >= kParameterCount) continue;
    if (!Same(values[position], presetValues[position])) return true;
  }
  return false;
}

}  // namespace sparvelune::editor
