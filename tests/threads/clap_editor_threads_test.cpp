// The CLAP plug-in's editor open in a host of our own under an X server, with the host's audio
// thread playing on a thread of its own while the main thread runs the editor's timer: the
// grain feed goes from the audio thread to the editor, and a mouse drag's gesture from the
// editor to the audio thread, each through its ring, for ThreadSanitizer to check what the
// two threads share. Skipped without a display (scripts/test.d/35-tsan.sh and 65-editor.sh
// start Xvfb).
#include <clap/entry.h>
#include <clap/ext/gui.h>
#include <clap/ext/params.h>
#include <clap/ext/timer-support.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "clap/clap_host.h"
#include "clap/gui_host.h"
#include "support/editor_pointer.h"
#include "support/stable_parameter_ids.h"
#include "threads/task_thread.h"

// Xlib last: its macros (None, Bool, Status) would break the headers above.
#include "support/x11_host_window.h"

namespace sparvelune::testing {
namespace {

TEST(ClapEditorThreads, FeedAndGesturesCrossBetweenTheAudioThreadAndTheEditor) {
  if (!HaveDisplay()) GTEST_SKIP() << "no X display";
  HostWindow window;
  window.OpenWindow();
  ASSERT_NE(window.display, nullptr);

  GuiHost host;
  host.acceptResize = false;
  ClapLibrary library(SPARVELUNE_CLAP_FILE);
  const clap_plugin_t* plugin =
      library.factory()->create_plugin(library.factory(), &host.host, "sparvelune");
  ASSERT_NE(plugin, nullptr);
  ASSERT_TRUE(plugin->init(plugin));
  ASSERT_TRUE(plugin->activate(plugin, 48000.0, 32, 256));
  const auto* gui =
      static_cast<const clap_plugin_gui_t*>(plugin->get_extension(plugin, CLAP_EXT_GUI));
  const auto* timer = static_cast<const clap_plugin_timer_support_t*>(
      plugin->get_extension(plugin, CLAP_EXT_TIMER_SUPPORT));
  const auto* params =
      static_cast<const clap_plugin_params_t*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
  ASSERT_TRUE(gui != nullptr && timer != nullptr && params != nullptr);
  ASSERT_TRUE(gui->create(plugin, CLAP_WINDOW_API_X11, false));
  gui->set_scale(plugin, 1.0);
  uint32_t width = 0, height = 0;
  ASSERT_TRUE(gui->get_size(plugin, &width, &height));
  clap_window_t parent{CLAP_WINDOW_API_X11, {}};
  parent.x11 = window.parent;
  ASSERT_TRUE(gui->set_parent(plugin, &parent));
  ASSERT_TRUE(gui->show(plugin));

  // The audio thread plays in real time, blocks of 256 samples, with many short grains.
  std::atomic<bool> playing{true};
  TaskThread audio;
  audio.Start([&] {
    std::vector<float> in(256), left(256), right(256);
    for (size_t i = 0; i < in.size(); ++i) in[i] = 0.4f * float((i * 37) % 101) / 101.0f - 0.2f;
    EventList busy, none;
    busy.Add(0, kDelayLow, 10.0);
    busy.Add(0, kDelayHigh, 60.0);
    busy.Add(0, kDurationLow, 5.0);
    busy.Add(0, kDurationHigh, 10.0);
    busy.Add(0, kGrainsPerSecond, 400.0);
    for (bool first = true; playing.load(std::memory_order_relaxed); first = false) {
      host.Process(plugin, in, left, right, first ? busy.clap() : none.clap());
      std::this_thread::sleep_for(std::chrono::microseconds(5300));
    }
  });

  // The main thread: the host's event loop firing the timers, with a drag of the feedback's
  // bar from 20 % to 70 % by the X server's own pointer (XTEST) meanwhile.
  const auto loop = [&](double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      const auto timers = host.timers;
      for (const auto& [id, period] : timers) timer->on_timer(plugin, id);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  loop(0.3);
  const Bar bar = BarOf(ParamFeedback);
  const int from = bar.x0 + (bar.x1 - bar.x0) * 2 / 10, to = bar.x0 + (bar.x1 - bar.x0) * 7 / 10;
  ASSERT_TRUE(StartDrag(from, to, bar.y));
  loop(1.5);
  playing.store(false, std::memory_order_relaxed);
  audio.Wait();

  // The gesture reached the host from process, begin, values and end, and the plug-in has
  // the value it sent.
  std::vector<GuiHost::Sent> gestures;
  for (const auto& s : host.sent) {
    if (s.id == kFeedback) gestures.push_back(s);
  }
  ASSERT_GE(gestures.size(), 3u);
  EXPECT_EQ(gestures.front().type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
  EXPECT_EQ(gestures.back().type, CLAP_EVENT_PARAM_GESTURE_END);
  const double last = gestures[gestures.size() - 2].value;
  EXPECT_NEAR(last, 0.7, 0.02);
  double value = -1.0;
  ASSERT_TRUE(params->get_value(plugin, kFeedback, &value));
  EXPECT_NEAR(value, last, 1e-9);

  gui->destroy(plugin);
  plugin->deactivate(plugin);
  plugin->destroy(plugin);
  window.CloseWindow();
}

}  // namespace
}  // namespace sparvelune::testing
