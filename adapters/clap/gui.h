// The CLAP plug-in's editor (the gui extension): the editor of editor/editor.h embedded in the
// host's window (X11 on Linux, an HWND on Windows), run from the host's timer (timer-support),
// with every edit sent as CLAP parameter gestures.
//
// Threads. Everything here runs on the main thread. Edits travel to the audio thread through
// the plug-in's GestureQueue, and each edit also reaches the core at once
// (PlugInCore::SetValue), so the sound follows even before the host echoes it.
//
// Life. create makes nothing visible: get_size answers from the scale before set_parent, which
// creates the window in the host's. destroy unregisters the timer before the editor ends. The
// grain feed belongs to the plug-in, not to this object: detaching it reaches the audio thread
// only with its next block, so it must outlive every editor.
#pragma once

#include <clap/ext/gui.h>
#include <clap/ext/params.h>
#include <clap/ext/timer-support.h>

#include <array>
#include <memory>

#include "adapters/clap/gesture_queue.h"
#include "editor/editor.h"
#include "host/plugin_core.h"
#include "sdk/grain_feed.h"

namespace sparvelune::clap {

class Gui final : public editor::EditorHost {
 public:
  // offered: the values the plug-in offers as parameters (positions 0 .. offered - 1).
  Gui(const clap_host_t* host, host::PlugInCore& core, GrainFeed& feed, GestureQueue& gestures,
      size_t offered);
  ~Gui() override;
  Gui(const Gui&) = delete;
  Gui& operator=(const Gui&) = delete;

  static bool ApiSupported(const char* api, bool floating);
  static const char* PreferredApi();

  bool SetScale(double scale);
  bool GetSize(uint32_t* width, uint32_t* height) const;
  bool AdjustSize(uint32_t* width, uint32_t* height) const;
  bool SetSize(uint32_t width, uint32_t height);
  bool SetParent(const clap_window_t* window);
  bool Show();
  bool Hide();

  // The host's timer: true if it was this editor's.
  bool OnTimer(clap_id id);

  // EditorHost.
  void BeginEdit(size_t position) override;
  void Edit(size_t position, double value) override;
  void EndEdit(size_t position) override;
  bool Offers(size_t position) const override { return position < offeredCount; }
  bool RequestSize(unsigned width, unsigned height) override;

 private:
  void Queue(uint16_t type, size_t position, double value);
  // Passes the core's values the editor does not show yet (automation, the host, a state).
  void FollowHost();

  const clap_host_t* host;
  host::PlugInCore& core;
  GrainFeed& grainFeed;
  GestureQueue& queue;
  size_t offeredCount;
  const clap_host_timer_support_t* timers = nullptr;
  const clap_host_params_t* hostParams = nullptr;
  const clap_host_gui_t* hostGui = nullptr;
  clap_id timer = CLAP_INVALID_ID;
  double scale = 0.0;
  uint32_t width = 0, height = 0;
  std::unique_ptr<editor::Editor> view;
  std::array<double, host::kValueCount> shown{};
};

}  // namespace sparvelune::clap
