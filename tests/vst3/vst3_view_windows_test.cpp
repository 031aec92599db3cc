// The VST3 editor on Windows (the windows-x64 build, run under wine64): the view is made by the
// controller, attached to a host window (an HWND), run by its thread timer through the message
// loop, resized with onSize and removed, ten times. Where no window can be made (Wine without a
// display) the test skips.
#include <gtest/gtest.h>
#include <windows.h>

#include "vst3_host.h"

namespace sparvelune::testing {
namespace {

constexpr v3_tuid kMonoId = V3_ID(0xA533033F, 0x65F642E9, 0xB687114D, 0xC727F66F);

void Pump(int rounds) {
  for (int i = 0; i < rounds; ++i) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    Sleep(10);
  }
}

TEST(Vst3ViewWindows, TheViewOpensInAHostWindowResizesAndCloses) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "SparveluneVst3TestHost";
  RegisterClassA(&windowClass);
  HWND parent =
      CreateWindowExA(0, "SparveluneVst3TestHost", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                      1100, 750, nullptr, nullptr, windowClass.hInstance, nullptr);
  if (parent == nullptr) GTEST_SKIP() << "no window can be made here (Wine without a display)";
  Vst3Library library(SPARVELUNE_VST3_FILE);
  Vst3TestHost host;
  Vst3Instance instance(library, host, kMonoId);
  ASSERT_EQ(instance.Setup(48000.0, 512), kResultOk);
  ASSERT_EQ(instance.Activate(true), kResultOk);
  for (int round = 0; round < 10; ++round) {
    v3_plugin_view** view =
        instance.controllerTable()->ctrl.create_view(instance.controller(), "editor");
    ASSERT_NE(view, nullptr);
    auto* table = reinterpret_cast<v3_plugin_view_cpp*>(*view);
    ASSERT_EQ(table->view.is_platform_type_supported(view, V3_VIEW_PLATFORM_TYPE_HWND), kResultOk);
    ASSERT_EQ(table->view.attached(view, parent, V3_VIEW_PLATFORM_TYPE_HWND), kResultOk)
        << "round " << round;
    Pump(round == 0 ? 30 : 3);
    HWND editor = FindWindowExA(parent, nullptr, nullptr, nullptr);
    ASSERT_NE(editor, nullptr);
    v3_view_rect rect{0, 0, 900, 640};
    ASSERT_EQ(table->view.on_size(view, &rect), kResultOk);
    Pump(3);
    RECT client;
    GetClientRect(editor, &client);
    EXPECT_EQ(client.right, 900);
    EXPECT_EQ(client.bottom, 640);
    ASSERT_EQ(table->view.removed(view), kResultOk);
    EXPECT_EQ(FindWindowExA(parent, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(table->unref(view), 0u);
  }
  instance.Activate(false);
  DestroyWindow(parent);
}

}  // namespace
}  // namespace sparvelune::testing
