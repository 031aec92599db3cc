// The editor's controls, grouped as a musician thinks of them: grains, pitch, envelope, delay,
// output, and the seed with tempo sync. Each control shows one value of host::kValues, or a
// range's two bounds as one control with two handles.
#pragma once

#include <cstddef>
#include <span>

namespace sparvelune::editor {

enum class ControlKind {
  Slider,  // one value on a bar
  Range,   // two values, low and high, on one bar with two handles
  Toggle,  // a switch as a button
  Number,  // a whole number typed or dragged (the seed)
};

struct Control {
  ControlKind kind;
  size_t position;      // in host::kValues; a range's low bound
  size_t highPosition;  // a range's high bound; the same as position otherwise
  const char* label;
  // Toggles share a row two by two; every other control has a row of its own.
  bool halfRow = false;
};

struct Group {
  const char* title;
  std::span<const Control> controls;
  // The column the group sits in; groups of one column are stacked.
  int column;
  // The title when the format offers only some of the group's values, or null.
  const char* shortTitle = nullptr;
};

inline constexpr int kColumnCount = 5;

std::span<const Group> Groups();

}  // namespace sparvelune::editor
