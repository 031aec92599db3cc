// The pointer's side of the editors' tests: where a control's bar lies in the editor at its
// default size and scale 1, and a drag by the X server's own pointer (XTEST, via xdotool).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "editor/model/layout.h"
#include "host/plugin_values.h"

namespace sparvelune::testing {

// A control's bar: from x0 to x1, at height y (its middle).
struct Bar {
  int x0, x1, y;
};

inline Bar BarOf(int32_t parameter) {
  const editor::Layout layout = editor::MakeLayout(editor::kDefaultWidth, editor::kDefaultHeight);
  for (const editor::ControlBox& box : layout.controls) {
    if (host::kValues[box.control->position].parameter != parameter) continue;
    return {int(box.track.x), int(box.track.right()), int(box.track.y + box.track.h / 2)};
  }
  ADD_FAILURE() << "no control for parameter " << parameter;
  return {};
}

// Starts a drag at height y from x `from` to x `to` (15 pixels first, past the editor's
// threshold, then the rest) and returns while it runs; false if it could not be started.
inline bool StartDrag(int from, int to, int y) {
  char command[256];
  std::snprintf(command, sizeof command,
                "xdotool mousemove %d %d mousedown 1 sleep 0.15 mousemove %d %d sleep 0.1 "
                "mousemove %d %d sleep 0.15 mouseup 1 &",
                from, y, from + 15, y, to, y);
  return std::system(command) == 0;
}

}  // namespace sparvelune::testing
