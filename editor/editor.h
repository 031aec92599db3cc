// The editor: one window with the live view of the grain cloud and a control for every value,
// embedded by each plug-in format into the host's window (LV2 UI, CLAP gui, VST3 IPlugView).
//
// The host owns the event loop. The format calls Idle from its host's callbacks (LV2 idle
// interface, CLAP timer or descriptor, VST3 run loop), 30 to 60 times a second: Idle takes
// what the grain feed brought, handles the window's events (its own display connection,
// drained with XPending) and draws when due. The editor starts no thread and no timer of its
// own.
//
// Values come in and go out by their position in host::kValues, in their own units: the
// format passes every change the host makes to SetValue, and the editor sends its edits as
// gestures through EditorHost.
//
// The grain feed: in-process formats attach feed() to their instance (through the plug-in
// core); LV2, whose UI may run in another process, passes the records that arrive on its atom
// port to Take.
//
// Thread: all of it on one thread, the host's UI thread. Create returns null when no window
// can be made (no display); the plug-in then plays on without an editor.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "editor/editor_host.h"
#include "sdk/grain_feed.h"

namespace sparvelune::editor {

// How often a host's timer should drive the editor's frames: about 30 a second.
inline constexpr uint32_t kFramePeriodMs = 33;

struct EditorOptions {
  uintptr_t parent = 0;  // the host's window (X11 Window, Windows HWND); 0: a window of its own
  double scale = 0.0;    // the host's scale factor; 0: the system's
  unsigned width = 0;    // pixels; 0: the default size at the scale
  unsigned height = 0;
};

class Editor {
 public:
  static std::unique_ptr<Editor> Create(EditorHost& host, const EditorOptions& options);
  virtual ~Editor() = default;

  // The host's value (automation, a preset, the state) at a position of host::kValues.
  virtual void SetValue(size_t position, double value) = 0;
  virtual void SetSampleRate(double sampleRate) = 0;

  // The feed Idle drains: the editor's own, or one the format keeps (UseFeed), which an
  // in-process format attaches to its instance. A format's own feed may outlive the editor:
  // detaching reaches the audio thread only with its next block, so the format keeps the feed
  // until the instance ends.
  virtual GrainFeed& feed() = 0;
  // Drains feed instead of the editor's own from now on (null: the editor's own again).
  virtual void UseFeed(GrainFeed* feed) = 0;
  // Records that arrived by another road (LV2's atom port), in sample order.
  virtual void Take(const GrainEvent& event) = 0;
  virtual void Take(const DelayPeak& peak, int32_t samplesPerPeak) = 0;
  // The effect started again: the grains and the picture of the line start anew.
  virtual void ResetCloud() = 0;

  // Events, the feed and a redraw.
  virtual void Idle() = 0;
  // The display connection's descriptor, for hosts that wait on it (-1 if none).
  virtual int fd() const = 0;
  virtual uintptr_t nativeWindow() const = 0;

  virtual void Show() = 0;
  virtual void Hide() = 0;
  // Size in pixels.
  virtual void SetSize(unsigned width, unsigned height) = 0;
  virtual void GetSize(unsigned* width, unsigned* height) const = 0;
  // The size the host should give a resize it proposes (at least the minimum).
  virtual void Constrain(unsigned* width, unsigned* height) const = 0;
  virtual void SetScale(double scale) = 0;
  virtual void SetParent(uintptr_t parent) = 0;

  // Draws one frame now and reads its pixels, RGBA, top row first (tests and screenshots).
  virtual bool Capture(std::vector<uint8_t>* rgba, unsigned* width, unsigned* height) = 0;
};

// The editor's size in pixels at the default size for a scale (0: the system's).
void DefaultSize(double scale, unsigned* width, unsigned* height);

}  // namespace sparvelune::editor
