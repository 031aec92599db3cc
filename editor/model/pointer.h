// What the mouse does to the values: dragging a slider or one of a range's handles (or the
// space between them, which moves both), dragging the delay range's and pitch range's edges
// in the cloud view, the wheel, a double-click that opens a field to type a value, a reset to
// the default, and the preset menu. Every edit goes through EditState, which sends the
// format's gestures.
//
//   drag              changes the value; Shift held: ten times finer
//   Ctrl+click, or a  back to the default
//   click with the
//   right button
//   double-click      types a value (Enter applies it, Escape leaves it)
//   wheel             one step per notch; Shift: ten times finer
#pragma once

#include <cstddef>
#include <string>

#include "editor/model/cloud_geometry.h"
#include "editor/model/edit_state.h"
#include "editor/model/layout.h"

namespace sparvelune::editor {

struct Modifiers {
  bool fine = false;   // Shift
  bool reset = false;  // Ctrl
};

enum class Button { Left, Right };

// A value being typed: which one, and the text so far.
struct TextEntry {
  bool open = false;
  size_t position = 0;
  std::string text;
};

class Pointer {
 public:
  explicit Pointer(EditState& state) : values(state) {}

  // The layout and the cloud's mapping the next events are measured against.
  void Use(const Layout& layout, const CloudGeometry& geometry);

  void Press(float x, float y, Button button, Modifiers mods, bool doubleClick);
  void Move(float x, float y, Modifiers mods);
  void Release(float x, float y);
  // steps: notches up (positive) or down.
  void Scroll(float x, float y, double steps, Modifiers mods);

  // Typing into an open field: a character, Backspace, Enter, Escape.
  void Type(const std::string& utf8);
  void Backspace();
  void Commit();
  void Cancel();

  const TextEntry& entry() const { return typing; }
  bool presetListOpen() const { return listOpen; }
  // The control under the hand (being dragged), or the one the pointer hovers; null if none.
  const Control* active() const { return dragged ? dragged : hovered; }
  bool dragging() const { return dragged != nullptr || cloudEdge != Edge::None; }

 private:
  enum class Handle { None, Low, High, Both, Undecided };
  enum class Edge {
    None,
    DelayLow,
    DelayHigh,
    PitchLow,
    PitchHigh,
    DelayUndecided,
    PitchUndecided
  };

  void PressControl(const ControlBox& box, float x, float y, Button button, Modifiers mods,
                    bool doubleClick);
  bool PressCloud(float x, float y, Modifiers mods);
  void PressPresets(float x, float y);
  void DragControl(float x, float y, Modifiers mods);
  void DragCloud(float x, float y);
  void OpenEntry(size_t position);
  void Anchor(float x, float y);
  double Normal(size_t position) const;
  void SetNormal(size_t position, double normal);
  void EndDrag();

  EditState& values;
  Layout layout;
  CloudGeometry geometry;

  const Control* hovered = nullptr;
  const Control* dragged = nullptr;
  Rect track;
  Handle handle = Handle::None;
  Edge cloudEdge = Edge::None;
  bool fineNow = false;
  float anchorX = 0, anchorY = 0;
  double anchorLow = 0, anchorHigh = 0;  // normalised, at the anchor
  TextEntry typing;
  bool listOpen = false;
};

}  // namespace sparvelune::editor
