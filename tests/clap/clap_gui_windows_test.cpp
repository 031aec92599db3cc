// The CLAP editor on Windows (the windows-x64 build, run under wine64): created in a host
// window (an HWND) ten times, shown, resized and destroyed, with the host's timer and message
// loop running it meanwhile, and no timer or child window left behind. Where no window can be
// made (Wine without a display: the CI step 65-editor gives it Xvfb's) the test skips.
#include <clap/entry.h>
#include <clap/ext/gui.h>
#include <clap/ext/timer-support.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "clap_host.h"

namespace sparvelune::testing {
namespace {

// A host with timers, which the test's loop fires.
struct TimerHost {
  // The lambdas capture nothing, so they convert to the plain C function pointers CLAP expects;
  // each gets back to its object through host_data. The plug-in is handed the address of host, so
  // this object has to stay where it is and outlive the plug-in.
  TimerHost() {
    host.clap_version = CLAP_VERSION;
    host.host_data = this;
    host.name = "sparvelune windows gui test";
    host.vendor = "sparvelune";
    host.url = "";
    host.version = "1";
    // Timer support is the one extension offered; a plug-in asking for another gets null.
    host.get_extension = [](const clap_host_t* h, const char* id) -> const void* {
      auto* self = static_cast<TimerHost*>(h->host_data);
      return std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0 ? &self->timerSupport : nullptr;
    };
    host.request_restart = [](const clap_host_t*) {};
    host.request_process = [](const clap_host_t*) {};
    host.request_callback = [](const clap_host_t*) {};
    timerSupport.register_timer = [](const clap_host_t* h, uint32_t period, clap_id* id) {
      auto* self = static_cast<TimerHost*>(h->host_data);
      *id = self->next++;
      self->timers[*id] = period;
      return true;
    };
    // True just for an id still in the map, so a second unregister of the same timer reports
    // failure.
    timerSupport.unregister_timer = [](const clap_host_t* h, clap_id id) {
      return static_cast<TimerHost*>(h->host_data)->timers.erase(id) == 1;
    };
  }
  clap_host_t host{};
  clap_host_timer_support_t timerSupport{};
  // The live timers, id to period in milliseconds. Entries come and go with register and
  // unregister, so the size shows whether the editor left a timer behind.
  std::map<clap_id, uint32_t> timers;
  clap_id next = 1;
};

// Returns null when the window cannot be created, which the test takes as its reason to skip.
HWND MakeHostWindow() {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "SparveluneTestHost";
  RegisterClassA(&windowClass);
  HWND window = CreateWindowExA(0, "SparveluneTestHost", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                0, 0, 1100, 750, nullptr, nullptr, windowClass.hInstance, nullptr);
  return window;
}

// Each round empties this thread's message queue, then fires every registered timer once whatever
// its period, then sleeps 10 ms. So 60 rounds take at least about 0.6 s.
void Pump(TimerHost& host, const clap_plugin_t* plugin, const clap_plugin_timer_support_t* timer,
          int rounds) {
  for (int i = 0; i < rounds; ++i) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    // Iterates over a copy, because on_timer may register or unregister timers and an erase would
    // invalidate the iterator of the live map.
    for (const auto& [id, period] : std::map<clap_id, uint32_t>(host.timers)) {
      timer->on_timer(plugin, id);
    }
    Sleep(10);
  }
}

TEST(ClapGuiWindows, TheEditorOpensInAHostWindowResizesAndCloses) {
  HWND parent = MakeHostWindow();
  if (parent == nullptr) GTEST_SKIP() << "no window can be made here (Wine without a display)";
  ClapLibrary library(SPARVELUNE_CLAP_FILE);
  TimerHost host;
  const clap_plugin_t* plugin =
      library.factory()->create_plugin(library.factory(), &host.host, "sparvelune");
  ASSERT_NE(plugin, nullptr);
  ASSERT_TRUE(plugin->init(plugin));
  ASSERT_TRUE(plugin->activate(plugin, 48000.0, 32, 512));
  const auto* gui =
      static_cast<const clap_plugin_gui_t*>(plugin->get_extension(plugin, CLAP_EXT_GUI));
  const auto* timer = static_cast<const clap_plugin_timer_support_t*>(
      plugin->get_extension(plugin, CLAP_EXT_TIMER_SUPPORT));
  ASSERT_NE(gui, nullptr);
  ASSERT_NE(timer, nullptr);
  // Timers the plug-in holds without an editor; the count must return to this after every round.
  const size_t pluginTimers = host.timers.size();
  EXPECT_TRUE(gui->is_api_supported(plugin, CLAP_WINDOW_API_WIN32, false));
  EXPECT_FALSE(gui->is_api_supported(plugin, CLAP_WINDOW_API_X11, false));
  for (int round = 0; round < 10; ++round) {
    ASSERT_TRUE(gui->create(plugin, CLAP_WINDOW_API_WIN32, false));
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(gui->get_size(plugin, &width, &height));
    EXPECT_EQ(width, 980u);
    clap_window_t window{CLAP_WINDOW_API_WIN32, {}};
    window.win32 = parent;
    ASSERT_TRUE(gui->set_parent(plugin, &window)) << "round " << round;
    ASSERT_TRUE(gui->show(plugin));
    // The first opening gets a longer run than the later ones, which mainly repeat creation and
    // teardown.
    Pump(host, plugin, timer, round == 0 ? 60 : 5);
    // With no class or title given, this finds the parent's first child. The host window has no
    // children of its own, so that is the editor.
    HWND editor = FindWindowExA(parent, nullptr, nullptr, nullptr);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(gui->set_size(plugin, 900, 640));
    Pump(host, plugin, timer, 3);
    // A client rectangle starts at 0, 0, so right and bottom are the width and height.
    RECT rect;
    GetClientRect(editor, &rect);
    EXPECT_EQ(rect.right, 900);
    EXPECT_EQ(rect.bottom, 640);
    gui->destroy(plugin);
    EXPECT_EQ(host.timers.size(), pluginTimers);
    EXPECT_EQ(FindWindowExA(parent, nullptr, nullptr, nullptr), nullptr);
  }
  // The plug-in goes before host and library leave scope, since it still uses the host's callbacks
  // and the library's code.
  plugin->deactivate(plugin);
  plugin->destroy(plugin);
  DestroyWindow(parent);
}

}  // namespace
}  // namespace sparvelune::testing
