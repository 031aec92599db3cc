// The values as the editor shows them, and every edit the editor makes of them, sent to the
// host as the format's gestures (editor_host.h). The host's own changes (automation, a preset
// the host loads, another editor) arrive through FromHost and move the controls; a value
// under the user's hand keeps what the hand gives until the gesture ends.
//
// Presets: the built-in presets (presets/builtin.txt) and the host's, in one list. Loading a
// built-in one sends each value that differs as its own gesture. The state remembers the
// values of the preset loaded last and tells whether any value changed since (the mark the
// menu shows).
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "editor/editor_host.h"
#include "host/plugin_values.h"

namespace sparvelune::editor {

class EditState {
 public:
  explicit EditState(EditorHost& host);

  double value(size_t position) const { return values[position]; }
  const host::ValueSet& all() const { return values; }
  bool offered(size_t position) const { return owner.Offers(position); }

  // A change the host made (or its value when the editor opens).
  void FromHost(size_t position, double value);

  // The user's edits. Begin before the first Set of a value, End after its last; Set while no
  // gesture is open sends a whole gesture of its own (a wheel step, a typed value).
  void Begin(size_t position);
  void Set(size_t position, double value);
  void End(size_t position);
  bool editing(size_t position) const { return held[position]; }
  // The value back to its default, as one gesture.
  void Reset(size_t position);

  // The preset list: the built-in presets, then the host's.
  size_t presetCount() const;
  std::string presetName(size_t index) const;
  bool presetIsHosts(size_t index) const;
  void LoadPreset(size_t index);
  // The preset loaded last ("" before any), and whether a value differs from it since.
  const std::string& presetLoaded() const { return presetLabel; }
  bool changedSincePreset() const;

 private:
  void SendWhole(size_t position, double value);

  EditorHost& owner;
  host::ValueSet values;
  std::array<bool, host::kValueCount> held{};
  std::string presetLabel;
  host::ValueSet presetValues;
  bool presetKnown = false;
};

}  // namespace sparvelune::editor
