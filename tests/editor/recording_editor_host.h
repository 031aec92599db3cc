// An EditorHost that writes down every gesture the editor sends, for the editor's tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/editor_host.h"

namespace sparvelune::test {

struct Gesture {
  enum Kind { Begin, Edit, End } kind;
  size_t position;
  double value;  // Edit only
};

class RecordingEditorHost : public editor::EditorHost {
 public:
  void BeginEdit(size_t position) override { gestures.push_back({Gesture::Begin, position, 0}); }
  void Edit(size_t position, double value) override {
    gestures.push_back({Gesture::Edit, position, value});
  }
  void EndEdit(size_t position) override { gestures.push_back({Gesture::End, position, 0}); }
  size_t HostPresetCount() const override { return hostPresets.size(); }
  std::string HostPresetName(size_t index) const override { return hostPresets[index]; }
  void LoadHostPreset(size_t index) override { loadedHostPreset = int(index); }
  bool Offers(size_t position) const override { return position < offered; }

  // Whether the gestures for position are whole: each Begin closed by an End, every Edit
  // inside one.
  bool Balanced(size_t position) const {
    int open = 0;
    for (const Gesture& g : gestures) {
      if (g.position != position) continue;
      if (g.kind == Gesture::Begin && open++ != 0) return false;
      if (g.kind == Gesture::Edit && open != 1) return false;
      if (g.kind == Gesture::End && --open != 0) return false;
    }
    return open == 0;
  }
  // The last value sent for position, or fallback.
  double LastEdit(size_t position, double fallback = -12345.0) const {
    for (auto it = gestures.rbegin(); it != gestures.rend(); ++it) {
      if (it->kind == Gesture::Edit && it->position == position) return it->value;
    }
    return fallback;
  }

  std::vector<Gesture> gestures;
  std::vector<std::string> hostPresets;
  int loadedHostPreset = -1;
  size_t offered = SIZE_MAX;  // positions below it are offered
};

}  // namespace sparvelune::test
