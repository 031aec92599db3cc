// Where everything sits, in logical pixels (the window's pixels divided by the scale): the
// header with the name and the preset menu, the cloud view, and the control groups in
// columns below it. Pure geometry, so the pointer logic can be tested without a window.
#pragma once

#include <cstddef>
#include <vector>

#include "editor/model/groups.h"

namespace sparvelune::editor {

struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  bool Contains(float px, float py) const { return px >= x && px < x + w && py >= y && py < y + h; }
  float right() const { return x + w; }
  float bottom() const { return y + h; }
};

// The default size fits a laptop screen with room for the host's window around it; below
// the minimum the whole picture is scaled down instead.
inline constexpr float kDefaultWidth = 980.0f;
inline constexpr float kDefaultHeight = 620.0f;
inline constexpr float kMinimumWidth = 760.0f;
inline constexpr float kMinimumHeight = 500.0f;

struct ControlBox {
  const Control* control;
  Rect box;    // the whole row: label, value text and bar
  Rect track;  // the bar a slider or range handle moves along (a toggle's button)
};

struct Layout {
  Rect header;
  Rect presetMenu;  // the preset name; a click opens the list
  Rect presetPrevious, presetNext;
  Rect cloud;                    // the live view
  std::vector<Rect> groupBoxes;  // by group, as Groups() lists them
  std::vector<ControlBox> controls;
};

// The layout for a window of width × height logical pixels (at least the minimum).
Layout MakeLayout(float width, float height);

// The scale at which a window of pixelWidth × pixelHeight shows the editor: the host's scale,
// lowered when the window is smaller than the minimum size at that scale.
float FitScale(float hostScale, float pixelWidth, float pixelHeight);

// The control at a point, or null.
const ControlBox* ControlAt(const Layout& layout, float x, float y);

// The preset list's rows when it is open: one per preset below the menu.
Rect PresetRow(const Layout& layout, size_t index, size_t count);

}  // namespace sparvelune::editor
