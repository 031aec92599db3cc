// The CLAP plug-in's editor in a host of our own under an X server (Xvfb with Mesa in CI):
// the gui extension's life in the order hosts use it (get_size before set_parent, the timer
// for events, request_resize), 100 rounds of create, attach, show, resize and destroy with no
// timer left behind and no growth of the heap, a drag with the mouse that reaches the host as
// one parameter gesture, a value typed after a double-click, and a change from the host that
// moves the control. Skipped without a display.
#include <clap/entry.h>
#include <clap/ext/gui.h>
#include <clap/ext/params.h>
#include <clap/ext/timer-support.h>
#include <gtest/gtest.h>
#include <malloc.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "clap_host.h"
#include "editor/model/layout.h"
#include "gui_host.h"
#include "host/plugin_values.h"
#include "support/editor_pointer.h"

// Xlib last: its macros (None, Bool, Status) would break the headers above.
#include "support/x11_host_window.h"

namespace sparvelune::testing {
namespace {

class ClapGuiTest : public ::testing::Test, protected HostWindow {
 protected:
  void SetUp() override {
    if (!HaveDisplay()) GTEST_SKIP() << "no X display";
    OpenWindow();
    ASSERT_NE(display, nullptr);
    library = std::make_unique<ClapLibrary>(SPARVELUNE_CLAP_FILE);
    plugin = library->factory()->create_plugin(library->factory(), &host.host, "sparvelune");
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(plugin->init(plugin));
    ASSERT_TRUE(plugin->activate(plugin, 48000.0, 32, 512));
    gui = static_cast<const clap_plugin_gui_t*>(plugin->get_extension(plugin, CLAP_EXT_GUI));
    timer = static_cast<const clap_plugin_timer_support_t*>(
        plugin->get_extension(plugin, CLAP_EXT_TIMER_SUPPORT));
    params =
        static_cast<const clap_plugin_params_t*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
    ASSERT_NE(gui, nullptr);
    ASSERT_NE(timer, nullptr);
    pluginTimers = host.timers.size();
  }
  void TearDown() override {
    if (plugin != nullptr) {
      plugin->deactivate(plugin);
      plugin->destroy(plugin);
    }
    library.reset();
    CloseWindow();
  }

  // One process call with the given value changes; the plug-in's output events are kept.
  void Process(const std::vector<std::pair<clap_id, double>>& changes = {}) {
    EventList events;
    for (const auto& [id, value] : changes) events.Add(0, id, value);
    std::vector<float> in(256, 0.1f), left(256), right(256);
    host.Process(plugin, in, left, right, events.clap());
  }
  // What the host's event loop does for a while: its timers fire, and audio runs.
  void Run(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      const auto timers = host.timers;
      for (const auto& [id, period] : timers) timer->on_timer(plugin, id);
      Process();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  bool Open(double scale = 1.0) {
    if (!gui->is_api_supported(plugin, CLAP_WINDOW_API_X11, false)) return false;
    if (!gui->create(plugin, CLAP_WINDOW_API_X11, false)) return false;
    gui->set_scale(plugin, scale);
    uint32_t w = 0, h = 0;
    if (!gui->get_size(plugin, &w, &h) || w == 0 || h == 0) return false;
    clap_window_t window{CLAP_WINDOW_API_X11, {}};
    window.x11 = parent;
    if (!gui->set_parent(plugin, &window)) return false;
    return gui->show(plugin);
  }

  GuiHost host;
  std::unique_ptr<ClapLibrary> library;
  const clap_plugin_t* plugin = nullptr;
  const clap_plugin_gui_t* gui = nullptr;
  const clap_plugin_timer_support_t* timer = nullptr;
  const clap_plugin_params_t* params = nullptr;
  size_t pluginTimers = 0;
};

TEST_F(ClapGuiTest, LivesAsHostsUseIt) {
  const char* api = nullptr;
  bool floating = true;
  ASSERT_TRUE(gui->get_preferred_api(plugin, &api, &floating));
  EXPECT_STREQ(api, CLAP_WINDOW_API_X11);
  EXPECT_FALSE(floating);
  EXPECT_FALSE(gui->is_api_supported(plugin, CLAP_WINDOW_API_X11, true));
  EXPECT_FALSE(gui->is_api_supported(plugin, CLAP_WINDOW_API_WIN32, false));
  ASSERT_TRUE(gui->create(plugin, CLAP_WINDOW_API_X11, false));
  // The size before there is a window: the default at the scale.
  ASSERT_TRUE(gui->set_scale(plugin, 2.0));
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(gui->get_size(plugin, &w, &h));
  EXPECT_EQ(w, 1960u);
  EXPECT_EQ(h, 1240u);
  EXPECT_TRUE(gui->can_resize(plugin));
  clap_gui_resize_hints_t hints{};
  ASSERT_TRUE(gui->get_resize_hints(plugin, &hints));
  EXPECT_TRUE(hints.can_resize_horizontally && hints.can_resize_vertically);
  uint32_t tinyW = 10, tinyH = 10;
  ASSERT_TRUE(gui->adjust_size(plugin, &tinyW, &tinyH));
  EXPECT_GT(tinyW, 10u);
  EXPECT_GT(tinyH, 10u);
  clap_window_t window{CLAP_WINDOW_API_X11, {}};
  window.x11 = parent;
  ASSERT_TRUE(gui->set_parent(plugin, &window));
  EXPECT_EQ(host.timers.size(), pluginTimers + 1);  // the editor's frames
  ASSERT_TRUE(gui->show(plugin));
  Run(0.2);
  ASSERT_TRUE(gui->set_size(plugin, 1000, 700));
  Run(0.1);
  ASSERT_TRUE(gui->get_size(plugin, &w, &h));
  EXPECT_EQ(w, 1000u);
  EXPECT_EQ(h, 700u);
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, EditorWindow(), &attributes);
  EXPECT_EQ(attributes.width, 1000);
  EXPECT_EQ(attributes.height, 700);
  ASSERT_TRUE(gui->hide(plugin));
  gui->destroy(plugin);
  // Every timer of the editor is gone with it.
  EXPECT_EQ(host.timers.size(), pluginTimers);
}

TEST_F(ClapGuiTest, OpensAndClosesAHundredTimesWithoutLeaking) {
  size_t baseline = 0;
  for (int round = 0; round < 100; ++round) {
    ASSERT_TRUE(Open(round % 2 == 0 ? 1.0 : 1.5)) << "round " << round;
    for (const auto& [id, period] : std::map<clap_id, uint32_t>(host.timers)) {
      timer->on_timer(plugin, id);
    }
    Process();
    ASSERT_TRUE(gui->set_size(plugin, 800 + round, 560 + round));
    timer->on_timer(plugin, host.nextTimer - 1);
    gui->hide(plugin);
    gui->destroy(plugin);
    ASSERT_EQ(host.timers.size(), pluginTimers) << "round " << round;
    // After the first rounds (the drivers' and fonts' caches), the heap stays where it was.
    if (round == 10) baseline = mallinfo2().uordblks;
  }
  const size_t now = mallinfo2().uordblks;
  EXPECT_LT(now, baseline + (2u << 20)) << "heap grew from " << baseline << " to " << now;
}

// Where a control's bar is in the editor at its default size and scale 1, from the editor's
// own layout.
TEST_F(ClapGuiTest, AMouseDragReachesTheHostAsOneGestureAndTheHostMovesTheControl) {
  ASSERT_TRUE(Open(1.0));
  Run(0.3);
  const clap_id feedback = 120;
  const Bar bar = BarOf(ParamFeedback);
  // A drag from 20 % to 70 % of the bar, by the X server's own pointer (XTEST), while the
  // host's loop runs.
  const int from = bar.x0 + (bar.x1 - bar.x0) * 2 / 10, to = bar.x0 + (bar.x1 - bar.x0) * 7 / 10;
  ASSERT_TRUE(StartDrag(from, to, bar.y));
  Run(1.5);
  // Begin, values, end, for the feedback only.
  std::vector<GuiHost::Sent> gestures;
  for (const auto& s : host.sent) {
    if (s.id == feedback) gestures.push_back(s);
  }
  ASSERT_GE(gestures.size(), 3u);
  EXPECT_EQ(gestures.front().type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
  EXPECT_EQ(gestures.back().type, CLAP_EVENT_PARAM_GESTURE_END);
  for (size_t i = 1; i + 1 < gestures.size(); ++i) {
    EXPECT_EQ(gestures[i].type, CLAP_EVENT_PARAM_VALUE);
  }
  const double last = gestures[gestures.size() - 2].value;
  EXPECT_NEAR(last, 0.7, 0.02);
  double value = -1;
  ASSERT_TRUE(params->get_value(plugin, feedback, &value));
  EXPECT_NEAR(value, last, 1e-9);
  EXPECT_GT(host.flushRequests.load(), 0);

  // The host sets 10 %: the bar's fill (amber) ends there, the track shows beyond.
  Process({{feedback, 0.1}});
  Run(0.3);
  const int at5 = bar.x0 + (bar.x1 - bar.x0) * 5 / 100, at40 = bar.x0 + (bar.x1 - bar.x0) * 4 / 10;
  const uint32_t fill = PixelAt(at5, bar.y), track = PixelAt(at40, bar.y);
  EXPECT_GT((fill >> 16) & 0xff, 0xc0u) << std::hex << fill;    // amber: strong red
  EXPECT_LT((track >> 16) & 0xff, 0x60u) << std::hex << track;  // the dark track
}

TEST_F(ClapGuiTest, ADoubleClickTypesAValueThatReachesTheHost) {
  ASSERT_TRUE(Open(1.0));
  Run(0.3);
  const clap_id maxGrains = 100;
  const Bar bar = BarOf(ParamMaxGrains);
  char command[256];
  std::snprintf(command, sizeof command,
                "xdotool mousemove %d %d click --repeat 2 --delay 80 1 sleep 0.2 type --delay 30 "
                "'17' && xdotool key Return &",
                (bar.x0 + bar.x1) / 2, bar.y);
  ASSERT_EQ(std::system(command), 0);
  Run(1.5);
  double value = -1;
  ASSERT_TRUE(params->get_value(plugin, maxGrains, &value));
  EXPECT_EQ(value, 17.0);
  bool begun = false, ended = false;
  for (const auto& s : host.sent) {
    if (s.id != maxGrains) continue;
    begun |= s.type == CLAP_EVENT_PARAM_GESTURE_BEGIN;
    ended |= s.type == CLAP_EVENT_PARAM_GESTURE_END;
  }
  EXPECT_TRUE(begun && ended);
}

TEST_F(ClapGuiTest, AResizeTheHostAcceptsResizesTheWindow) {
  ASSERT_TRUE(Open(1.0));
  Run(0.2);
  // The grip at the bottom right corner, dragged by 100 × 60 pixels.
  uint32_t w = 0, h = 0;
  gui->get_size(plugin, &w, &h);
  char command[256];
  std::snprintf(command, sizeof command,
                "xdotool mousemove %u %u mousedown 1 sleep 0.15 mousemove %u %u sleep 0.15 "
                "mousemove %u %u sleep 0.15 mouseup 1 &",
                w - 5, h - 5, w + 20, h + 10, w + 95, h + 55);
  ASSERT_EQ(std::system(command), 0);
  Run(1.2);
  ASSERT_FALSE(host.resizeRequests.empty());
  uint32_t nw = 0, nh = 0;
  gui->get_size(plugin, &nw, &nh);
  EXPECT_EQ(nw, host.resizeRequests.back().first);
  EXPECT_EQ(nh, host.resizeRequests.back().second);
  EXPECT_GT(nw, w + 50);
  gui->destroy(plugin);
}

// Without a display the editor cannot open, and says so; the plug-in plays on. Runs everywhere:
// the display is taken away for the test.
TEST(ClapGuiWithoutDisplay, SetParentFailsAndThePluginPlaysOn) {
  const char* saved = std::getenv("DISPLAY");
  const std::string display = saved != nullptr ? saved : "";
  unsetenv("DISPLAY");
  GuiHost host;
  ClapLibrary library(SPARVELUNE_CLAP_FILE);
  const clap_plugin_t* plugin =
      library.factory()->create_plugin(library.factory(), &host.host, "sparvelune");
  ASSERT_NE(plugin, nullptr);
  ASSERT_TRUE(plugin->init(plugin));
  ASSERT_TRUE(plugin->activate(plugin, 48000.0, 32, 512));
  const auto* gui =
      static_cast<const clap_plugin_gui_t*>(plugin->get_extension(plugin, CLAP_EXT_GUI));
  ASSERT_NE(gui, nullptr);
  const size_t timers = host.timers.size();
  ASSERT_TRUE(gui->create(plugin, CLAP_WINDOW_API_X11, false));
  uint32_t w = 0, h = 0;
  EXPECT_TRUE(gui->get_size(plugin, &w, &h));
  clap_window_t window{CLAP_WINDOW_API_X11, {}};
  window.x11 = 1;
  EXPECT_FALSE(gui->set_parent(plugin, &window));
  EXPECT_FALSE(gui->show(plugin));
  gui->destroy(plugin);
  EXPECT_EQ(host.timers.size(), timers);
  std::vector<float> in(256, 0.1f), left(256), right(256);
  EventList none;
  EXPECT_EQ(host.Process(plugin, in, left, right, none.clap()), CLAP_PROCESS_CONTINUE);
  plugin->deactivate(plugin);
  plugin->destroy(plugin);
  if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
}

}  // namespace
}  // namespace sparvelune::testing
