// Draws one frame of the editor with NanoVG: the header with the preset menu, the cloud view
// and the control groups, from the models. Knows nothing of windows or events.
#pragma once

#include "editor/model/cloud.h"
#include "editor/model/cloud_geometry.h"
#include "editor/model/edit_state.h"
#include "editor/model/layout.h"
#include "editor/model/pointer.h"

struct NVGcontext;

namespace sparvelune::editor {

struct Scene {
  const Layout& layout;
  const CloudGeometry& geometry;
  const EditState& values;
  const Pointer& pointer;
  const Cloud& cloud;
  float width;  // logical pixels
  float height;
};

class Painter {
 public:
  // Makes the fonts from the embedded files; false if NanoVG refuses them.
  bool Load(NVGcontext* context);
  void Draw(const Scene& scene);

 private:
  void Header(const Scene& scene);
  void CloudView(const Scene& scene);
  void Strip(const Scene& scene);
  void Bands(const Scene& scene);
  void Grains(const Scene& scene);
  void Axes(const Scene& scene);
  void Groups(const Scene& scene);
  void ControlRow(const Scene& scene, const ControlBox& box);
  void PresetList(const Scene& scene);
  void TextEntryBox(const Scene& scene, const ControlBox& box);

  NVGcontext* vg = nullptr;
  int regular = -1;
  int bold = -1;
};

}  // namespace sparvelune::editor
