// The VST3 editor: an IPlugView (with IPlugViewContentScaleSupport) that embeds the editor of
// editor/editor.h in the host's window (kPlatformTypeX11EmbedWindowID on Linux, HWND on
// Windows, where a thread timer of the host's main thread drives it) and on Linux runs it
// from a timer of the host's IRunLoop (found through the
// IPlugFrame the host sets, which hosts set before attached; kept from attached to removed,
// since some hosts clear the frame before removed). Every edit is beginEdit / performEdit /
// endEdit on the component handler, and the view follows the controller's values, which the
// host and automation change.
//
// The view is an object of its own with its own reference count; it holds a reference to its
// component, so the component outlives it. Main thread only.
#pragma once

#include <cstddef>

#include "adapters/vst3/travesty.h"
#include "host/plugin_core.h"
#include "sdk/grain_feed.h"

namespace sparvelune::vst3 {

// What the view needs of the component that made it.
class ViewOwner {
 public:
  virtual void BeginEdit(v3_param_id id) noexcept = 0;
  virtual void PerformEdit(v3_param_id id, double normalised) noexcept = 0;
  virtual void EndEdit(v3_param_id id) noexcept = 0;
  // The controller's plain value at a position of host::kValues, and a new one for it.
  virtual double ShownValue(size_t position) const noexcept = 0;
  virtual void ShowValue(size_t position, double plain) noexcept = 0;
  virtual host::PlugInCore& Core() noexcept = 0;
  // The grain feed the views share, made on first use; throws std::bad_alloc.
  virtual GrainFeed& Feed() = 0;
  virtual void RetainOwner() noexcept = 0;
  virtual void ReleaseOwner() noexcept = 0;

 protected:
  ~ViewOwner() = default;
};

// A new view holding one reference, or null when memory runs out.
v3_plugin_view** CreateEditorView(ViewOwner& owner) noexcept;

}  // namespace sparvelune::vst3
