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
#include "editor/model/layout.h"
#include "host/plugin_values.h"
#include "threads/task_thread.h"

// Xlib last: its macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>

namespace sparvelune::testing {
namespace {

constexpr clap_id kDelayLow = 50, kDelayHigh = 51, kDurationLow = 90, kDurationHigh = 91,
                  kFeedback = 120, kGrainsPerSecond = 150;

// A host with timers (main thread only), flush requests and the gui extension; what the
// plug-in sends from process is kept by the audio thread.
class EditorHost {
 public:
  EditorHost() {
    host.clap_version = CLAP_VERSION;
    host.host_data = this;
    host.name = "sparvelune editor threads test";
    host.vendor = "sparvelune";
    host.url = "";
    host.version = "1";
    host.get_extension = [](const clap_host_t* h, const char* id) -> const void* {
      EditorHost* self = Of(h);
      if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0) return &self->timerSupport;
      if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &self->params;
      if (std::strcmp(id, CLAP_EXT_GUI) == 0) return &self->gui;
      return nullptr;
    };
    host.request_restart = [](const clap_host_t*) {};
    host.request_process = [](const clap_host_t*) {};
    host.request_callback = [](const clap_host_t*) {};
    timerSupport.register_timer = [](const clap_host_t* h, uint32_t period, clap_id* id) {
      EditorHost* self = Of(h);
      *id = self->nextTimer++;
      self->timers[*id] = period;
      return true;
    };
    timerSupport.unregister_timer = [](const clap_host_t* h, clap_id id) {
      return Of(h)->timers.erase(id) == 1;
    };
    params.rescan = [](const clap_host_t*, clap_param_rescan_flags) {};
    params.clear = [](const clap_host_t*, clap_id, clap_param_clear_flags) {};
    params.request_flush = [](const clap_host_t* h) { Of(h)->flushRequests.fetch_add(1); };
    gui.resize_hints_changed = [](const clap_host_t*) {};
    gui.request_resize = [](const clap_host_t*, uint32_t, uint32_t) { return false; };
    gui.request_show = [](const clap_host_t*) { return true; };
    gui.request_hide = [](const clap_host_t*) { return true; };
    gui.closed = [](const clap_host_t*, bool) {};
    output.ctx = this;
    output.try_push = [](const clap_output_events_t* list, const clap_event_header_t* event) {
      auto* self = static_cast<EditorHost*>(list->ctx);
      if (event->type == CLAP_EVENT_PARAM_VALUE) {
        const auto* value = reinterpret_cast<const clap_event_param_value_t*>(event);
        self->sent.push_back({event->type, value->param_id, value->value});
      } else if (event->type == CLAP_EVENT_PARAM_GESTURE_BEGIN ||
                 event->type == CLAP_EVENT_PARAM_GESTURE_END) {
        const auto* gesture = reinterpret_cast<const clap_event_param_gesture_t*>(event);
        self->sent.push_back({event->type, gesture->param_id, 0.0});
      }
      return true;
    };
  }
  static EditorHost* Of(const clap_host_t* h) { return static_cast<EditorHost*>(h->host_data); }

  struct Sent {
    uint16_t type;
    clap_id id;
    double value;
  };
  clap_host_t host{};
  clap_host_timer_support_t timerSupport{};
  clap_host_params_t params{};
  clap_host_gui_t gui{};
  clap_output_events_t output{};
  std::map<clap_id, uint32_t> timers;  // main thread
  clap_id nextTimer = 1;
  std::atomic<int> flushRequests{0};
  std::vector<Sent> sent;  // audio thread
};

// Where the feedback's bar is in the editor at its default size and scale 1.
struct Bar {
  int x0, x1, y;
};
Bar FeedbackBar() {
  const editor::Layout layout = editor::MakeLayout(editor::kDefaultWidth, editor::kDefaultHeight);
  for (const editor::ControlBox& box : layout.controls) {
    if (host::kValues[box.control->position].parameter != ParamFeedback) continue;
    return {int(box.track.x), int(box.track.right()), int(box.track.y + box.track.h / 2)};
  }
  ADD_FAILURE() << "no feedback control";
  return {};
}

TEST(ClapEditorThreads, FeedAndGesturesCrossBetweenTheAudioThreadAndTheEditor) {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || name[0] == '\0') GTEST_SKIP() << "no X display";
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const Window parent =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1200, 800, 0, 0, 0);
  XMapWindow(display, parent);
  XSync(display, False);

  EditorHost host;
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
  clap_window_t window{CLAP_WINDOW_API_X11, {}};
  window.x11 = parent;
  ASSERT_TRUE(gui->set_parent(plugin, &window));
  ASSERT_TRUE(gui->show(plugin));

  // The audio thread plays in real time, blocks of 256 samples, with many short grains.
  std::atomic<bool> playing{true};
  TaskThread audio;
  audio.Start([&] {
    std::vector<float> in(256), left(256), right(256);
    for (size_t i = 0; i < in.size(); ++i) in[i] = 0.4f * float((i * 37) % 101) / 101.0f - 0.2f;
    float* inputs[] = {in.data()};
    float* outputs[] = {left.data(), right.data()};
    EventList busy, none;
    busy.Add(0, kDelayLow, 10.0);
    busy.Add(0, kDelayHigh, 60.0);
    busy.Add(0, kDurationLow, 5.0);
    busy.Add(0, kDurationHigh, 10.0);
    busy.Add(0, kGrainsPerSecond, 400.0);
    for (bool first = true; playing.load(std::memory_order_relaxed); first = false) {
      clap_audio_buffer_t input{inputs, nullptr, 1, 0, 0};
      clap_audio_buffer_t output{outputs, nullptr, 2, 0, 0};
      clap_process_t process{};
      process.steady_time = -1;
      process.frames_count = 256;
      process.audio_inputs = &input;
      process.audio_outputs = &output;
      process.audio_inputs_count = 1;
      process.audio_outputs_count = 1;
      process.in_events = first ? busy.clap() : none.clap();
      process.out_events = &host.output;
      plugin->process(plugin, &process);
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
  const Bar bar = FeedbackBar();
  const int from = bar.x0 + (bar.x1 - bar.x0) * 2 / 10, to = bar.x0 + (bar.x1 - bar.x0) * 7 / 10;
  char command[256];
  std::snprintf(command, sizeof command,
                "xdotool mousemove %d %d mousedown 1 sleep 0.15 mousemove %d %d sleep 0.1 "
                "mousemove %d %d sleep 0.15 mouseup 1 &",
                from, bar.y, from + 15, bar.y, to, bar.y);
  ASSERT_EQ(std::system(command), 0);
  loop(1.5);
  playing.store(false, std::memory_order_relaxed);
  audio.Wait();

  // The gesture reached the host from process, begin, values and end, and the plug-in has
  // the value it sent.
  std::vector<EditorHost::Sent> gestures;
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
  XDestroyWindow(display, parent);
  XCloseDisplay(display);
}

}  // namespace
}  // namespace sparvelune::testing
