/*
 * Turns mouse and typed events into edits of EditState, measured against the Layout and
 * CloudGeometry last passed to Use. A press ends in a preset action, an immediate change, an open
 * text field, or a drag of a control or of a band edge in the cloud view. A drag calls Begin on
 * its values at the press, is steered by Move, and is closed by EndDrag with the matching End
 * calls. Slider and range drags work in normalised values from 0 to 1, relative to an anchor taken
 * at the press.
 */
#include "editor/model/pointer.h"

#include <algorithm>
#include <cmath>

#include "editor/model/display_text.h"

namespace sparvelune::editor {
namespace {

using host::kValues;

constexpr float kHandleReach = 9.0f;  // logical pixels around a handle that grab it
constexpr float kEdgeReach = 7.0f;    // around an edge of a band in the cloud view
constexpr double kFine = 0.1;
constexpr float kNumberPixelsPerStep = 4.0f;

bool Stepped(size_t position) { return host::IsStepped(kValues[position]); }

}  // namespace

void Pointer::Use(const Layout& next, const CloudGeometry& nextGeometry) {
  // A drag keeps the layout it started in: its pointers into the control table stay valid,
  // since the table itself never changes.
  layout = next;
  geometry = nextGeometry;
}

double Pointer::Normal(size_t position) const {
  return host::ToNormalised(kValues[position], values.value(position));
}

// The clamp lets callers pass a raw pointer ratio: a press 10 pixels left of a 200-pixel track
// gives -0.05, which is stored as 0.
void Pointer::SetNormal(size_t position, double normal) {
  values.Set(position, host::FromNormalised(kValues[position], std::clamp(normal, 0.0, 1.0)));
}

// Records the point and the values that later movement is measured from. It reads the stored
// values back, so it has to run after dragged is set and after a press has moved a handle;
// otherwise the first Move would start from the old value.
void Pointer::Anchor(float x, float y) {
  anchorX = x;
  anchorY = y;
  if (dragged) {
    anchorLow = Normal(dragged->position);
    anchorHigh = Normal(dragged->highPosition);
  }
}

void Pointer::Press(float x, float y, Button button, Modifiers mods, bool doubleClick) {
  // A press applies the open field first, and the same press then goes on to do its own work.
  if (typing.open) Commit();
  if (listOpen) {
    PressPresets(x, y);
    return;
  }
  if (layout.presetMenu.Contains(x, y)) {
    listOpen = values.presetCount() > 0;
    return;
  }
  const size_t count = values.presetCount();
  if (count > 0 && (layout.presetPrevious.Contains(x, y) || layout.presetNext.Contains(x, y))) {
    // Steps through the list from the preset loaded last.
    size_t current = count;
    // An index still equal to count means no name matched; with duplicate names the last match
    // wins.
    for (size_t i = 0; i < count; ++i) {
      if (values.presetName(i) == values.presetLoaded()) current = i;
    }
    const bool next = layout.presetNext.Contains(x, y);
    size_t target = 0;
    if (current == count) {
      target = next ? 0 : count - 1;
    } else {
      // Adding count before subtracting keeps the unsigned sum from wrapping below zero: with 5
      // presets, previous from 0 gives (0 + 5 - 1) % 5 = 4, and next from 4 gives 0.
      target = next ? (current + 1) % count : (current + count - 1) % count;
    }
    values.LoadPreset(target);
    return;
  }
  if (const ControlBox* box = ControlAt(layout, x, y)) {
    if (values.offered(box->control->position)) PressControl(*box, x, y, button, mods, doubleClick);
    return;
  }
  if (button == Button::Left) PressCloud(x, y, mods);
}

void Pointer::PressPresets(float x, float y) {
  listOpen = false;
  const size_t count = values.presetCount();
  for (size_t i = 0; i < count; ++i) {
    if (PresetRow(layout, i, count).Contains(x, y)) {
      values.LoadPreset(i);
      return;
    }
  }
}

void Pointer::OpenEntry(size_t position) {
  typing.open = true;
  typing.position = position;
  typing.text.clear();
}

void Pointer::PressControl(const ControlBox& box, float x, float y, Button button, Modifiers mods,
                           bool doubleClick) {
  const Control& control = *box.control;
  if (mods.reset || button == Button::Right) {
    values.Reset(control.position);
    if (control.highPosition != control.position) values.Reset(control.highPosition);
    return;
  }
  if (control.kind == ControlKind::Toggle) {
    values.Set(control.position, values.value(control.position) != 0.0 ? 0.0 : 1.0);
    return;
  }
  if (doubleClick) {
    // The bound nearer the pointer, for a range.
    size_t position = control.position;
    if (control.kind == ControlKind::Range) {
      const float lowX = box.track.x + float(Normal(control.position)) * box.track.w;
      const float highX = box.track.x + float(Normal(control.highPosition)) * box.track.w;
      if (std::fabs(x - highX) < std::fabs(x - lowX)) position = control.highPosition;
    }
    OpenEntry(position);
    return;
  }
  dragged = &control;
  // The bar is copied, so a Use during the drag does not change the width that movement is divided
  // by.
  track = box.track;
  fineNow = mods.fine;
  if (control.kind == ControlKind::Number || control.kind == ControlKind::Slider) {
    handle = Handle::Low;
    values.Begin(control.position);
    // A click on the bar (not fine) puts the value where the pointer is.
    if (control.kind == ControlKind::Slider && !mods.fine) {
      SetNormal(control.position, (x - track.x) / track.w);
    }
    Anchor(x, y);
    return;
  }
  const float lowX = track.x + float(Normal(control.position)) * track.w;
  const float highX = track.x + float(Normal(control.highPosition)) * track.w;
  const bool nearLow = std::fabs(x - lowX) <= kHandleReach;
  const bool nearHigh = std::fabs(x - highX) <= kHandleReach;
  // With a track at x 100, 200 wide, and bounds at 0.25 and 0.75, the handles sit at 150 and 250:
  // a press at 255 takes the high one, at 200 both, and at 290 the high one jumps to 0.95.
  if (nearLow && nearHigh) {
    handle = Handle::Undecided;  // the first movement picks the one in its direction
  } else if (nearLow) {
    handle = Handle::Low;
  } else if (nearHigh) {
    handle = Handle::High;
  } else if (x > lowX && x < highX) {
    handle = Handle::Both;
  } else {
    // Outside the span: the nearer handle jumps to the pointer.
    handle = std::fabs(x - lowX) < std::fabs(x - highX) ? Handle::Low : Handle::High;
  }
  values.Begin(control.position);
  values.Begin(control.highPosition);
  if (!nearLow && !nearHigh && handle != Handle::Both) {
    const double at = (x - track.x) / track.w;
    SetNormal(handle == Handle::Low ? control.position : control.highPosition, at);
  }
  Anchor(x, y);
}

// Starts a drag if the point lies within reach of a band edge and reports whether it did. A pitch
// edge is matched by height alone, so it can be caught away from the delay band too, and a delay
// edge wins where both are near.
bool Pointer::PressCloud(float x, float y, Modifiers mods) {
  (void)mods;
  const Rect& area = geometry.area;
  if (!area.Contains(x, y) && !Rect{area.x - kEdgeReach, area.y - kEdgeReach,
                                    area.w + 2 * kEdgeReach, area.h + 2 * kEdgeReach}
                                   .Contains(x, y)) {
    return false;
  }
  // A range occupies two consecutive positions: the low bound, then the high bound.
  const size_t delayLow = host::PositionOf(ParamInputDelayRange);
  const size_t pitchLow = host::PositionOf(ParamPitchRange);
  const float delayLowX = geometry.XOfMs(values.value(delayLow));
  const float delayHighX = geometry.XOfMs(values.value(delayLow + 1));
  const float pitchLowY = geometry.YOfSemitones(values.value(pitchLow));
  const float pitchHighY = geometry.YOfSemitones(values.value(pitchLow + 1));
  const bool nearDelayLow = std::fabs(x - delayLowX) <= kEdgeReach;
  const bool nearDelayHigh = std::fabs(x - delayHighX) <= kEdgeReach;
  const bool nearPitchLow = std::fabs(y - pitchLowY) <= kEdgeReach;
  const bool nearPitchHigh = std::fabs(y - pitchHighY) <= kEdgeReach;
  if (nearDelayLow || nearDelayHigh) {
    cloudEdge = nearDelayLow && nearDelayHigh ? Edge::DelayUndecided
                : nearDelayLow                ? Edge::DelayLow
                                              : Edge::DelayHigh;
    values.Begin(delayLow);
    values.Begin(delayLow + 1);
  } else if (nearPitchLow || nearPitchHigh) {
    cloudEdge = nearPitchLow && nearPitchHigh ? Edge::PitchUndecided
                : nearPitchLow                ? Edge::PitchLow
                                              : Edge::PitchHigh;
    values.Begin(pitchLow);
    values.Begin(pitchLow + 1);
  } else {
    return false;
  }
  anchorX = x;
  anchorY = y;
  return true;
}

void Pointer::Move(float x, float y, Modifiers mods) {
  if (cloudEdge != Edge::None) {
    DragCloud(x, y);
    return;
  }
  if (!dragged) {
    const ControlBox* box = ControlAt(layout, x, y);
    hovered = box ? box->control : nullptr;
    return;
  }
  if (mods.fine != fineNow) {
    // Fine adjustment starts (or stops) from where the value is now.
    fineNow = mods.fine;
    // Without a new anchor, 100 pixels of travel on a 200-pixel track would drop from 0.5 to 0.05
    // the moment the scale changes.
    Anchor(x, y);
  }
  DragControl(x, y, mods);
}

void Pointer::DragControl(float x, float y, Modifiers mods) {
  const Control& control = *dragged;
  const double scale = mods.fine ? kFine : 1.0;
  if (control.kind == ControlKind::Number) {
    // Right and up both count as increase, since y grows downwards: 12 pixels right and 8 up make
    // 20 / 4 = 5 steps. Truncation leaves less than 4 pixels of travel either way without effect.
    const double steps = std::trunc(((x - anchorX) - (y - anchorY)) / kNumberPixelsPerStep);
    const double start = host::FromNormalised(kValues[control.position], anchorLow);
    values.Set(control.position, start + steps);
    return;
  }
  const double delta = (x - anchorX) / track.w * scale;
  if (handle == Handle::Undecided) {
    // Each handle is stopped by the other, so with both at one spot a wrong choice could not move;
    // 2 pixels of travel decide the direction.
    if (std::fabs(x - anchorX) < 2.0f) return;
    handle = x < anchorX ? Handle::Low : Handle::High;
  }
  switch (handle) {
    case Handle::Low:
      if (control.kind == ControlKind::Range) {
        SetNormal(control.position, std::min(anchorLow + delta, Normal(control.highPosition)));
      } else {
        SetNormal(control.position, anchorLow + delta);
      }
      break;
    case Handle::High:
      SetNormal(control.highPosition, std::max(anchorHigh + delta, Normal(control.position)));
      break;
    case Handle::Both: {
      // The shift is limited as a whole, so the span keeps its width at the ends: from 0.2 and
      // 0.7, a delta of 0.5 becomes 0.3 and gives 0.5 and 1.0.
      const double shift = std::clamp(delta, -anchorLow, 1.0 - anchorHigh);
      SetNormal(control.position, anchorLow + shift);
      SetNormal(control.highPosition, anchorHigh + shift);
      break;
    }
    case Handle::None:
    case Handle::Undecided:
      break;
  }
}

// Sets the edge to the value under the pointer, not to an offset from the anchor, and stops it at
// the other bound.
void Pointer::DragCloud(float x, float y) {
  const size_t delayLow = host::PositionOf(ParamInputDelayRange);
  const size_t pitchLow = host::PositionOf(ParamPitchRange);
  if (cloudEdge == Edge::DelayUndecided) {
    if (std::fabs(x - anchorX) < 2.0f) return;
    // Towards the left is further back: the high bound.
    cloudEdge = x < anchorX ? Edge::DelayHigh : Edge::DelayLow;
  }
  if (cloudEdge == Edge::PitchUndecided) {
    if (std::fabs(y - anchorY) < 2.0f) return;
    cloudEdge = y < anchorY ? Edge::PitchHigh : Edge::PitchLow;
  }
  switch (cloudEdge) {
    case Edge::DelayLow:
      values.Set(delayLow, std::min(geometry.MsOfX(x), values.value(delayLow + 1)));
      break;
    case Edge::DelayHigh:
      values.Set(delayLow + 1, std::max(geometry.MsOfX(x), values.value(delayLow)));
      break;
    case Edge::PitchLow:
      values.Set(pitchLow, std::min(geometry.SemitonesOfY(y), values.value(pitchLow + 1)));
      break;
    case Edge::PitchHigh:
      values.Set(pitchLow + 1, std::max(geometry.SemitonesOfY(y), values.value(pitchLow)));
      break;
    default:
      break;
  }
}

void Pointer::Release(float x, float y) {
  (void)x;
  (void)y;
  EndDrag();
}

// Closes the gestures a press opened, for both bounds of a range, and clears the drag. An
// undecided edge counts too, because its Begin calls were made at the press. With no drag under
// way it sends nothing.
void Pointer::EndDrag() {
  if (cloudEdge != Edge::None) {
    const bool delay = cloudEdge == Edge::DelayLow || cloudEdge == Edge::DelayHigh ||
                       cloudEdge == Edge::DelayUndecided;
    const size_t low = host::PositionOf(delay ? ParamInputDelayRange : ParamPitchRange);
    values.End(low);
    values.End(low + 1);
    cloudEdge = Edge::None;
  }
  if (dragged) {
    values.End(dragged->position);
    if (dragged->highPosition != dragged->position) values.End(dragged->highPosition);
    dragged = nullptr;
  }
  handle = Handle::None;
}

void Pointer::Scroll(float x, float y, double steps, Modifiers mods) {
  if (dragged || typing.open || listOpen) return;
  const ControlBox* box = ControlAt(layout, x, y);
  if (!box || box->control->kind == ControlKind::Toggle) return;
  if (!values.offered(box->control->position)) return;
  const Control& control = *box->control;
  size_t position = control.position;
  if (control.kind == ControlKind::Range) {
    const float lowX = box->track.x + float(Normal(control.position)) * box->track.w;
    const float highX = box->track.x + float(Normal(control.highPosition)) * box->track.w;
    if (std::fabs(x - highX) < std::fabs(x - lowX)) position = control.highPosition;
  }
  const host::ValueInfo& info = kValues[position];
  // Stepped values move by whole steps, so the fine modifier has no effect and less than half a
  // notch rounds to nothing.
  if (Stepped(position)) {
    values.Set(position, values.value(position) + std::round(steps));
    return;
  }
  const double step = (mods.fine ? 0.002 : 0.02) * steps;
  double normal = Normal(position) + step;
  if (control.kind == ControlKind::Range) {
    normal = position == control.position ? std::min(normal, Normal(control.highPosition))
                                          : std::max(normal, Normal(control.position));
  }
  values.Set(position, host::FromNormalised(info, std::clamp(normal, 0.0, 1.0)));
}

void Pointer::Type(const std::string& utf8) {
  if (!typing.open) return;
  for (char c : utf8) {
    // Accepts printable ASCII up to 24 characters. Bytes of multi-byte UTF-8 characters fail the
    // test whether char is signed (negative) or unsigned (128 and above).
    if (c >= 32 && c < 127 && typing.text.size() < 24) typing.text.push_back(c);
  }
}

void Pointer::Backspace() {
  if (typing.open && !typing.text.empty()) typing.text.pop_back();
}

// The field closes before the text is parsed, so text that ParseTyped rejects leaves the value as
// it was.
void Pointer::Commit() {
  if (!typing.open) return;
  typing.open = false;
  double value = 0.0;
  if (ParseTyped(typing.position, typing.text, &value)) {
    values.Set(typing.position, value);
  }
}

// Typed text is dropped, but a drag is ended where it stands: changes it already made are kept.
void Pointer::Cancel() {
  typing.open = false;
  listOpen = false;
  EndDrag();
}

}  // namespace sparvelune::editor
