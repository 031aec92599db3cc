// The VST3 editor (IPlugView) in a host of our own under an X server (Xvfb with Mesa in CI):
// created by the controller, given its frame before attached (with the host's IRunLoop, which
// drives it), attached to a host window, shown, resized with onSize and removed, 100 times,
// with every timer unregistered at removed and no growth of the heap; a mouse drag that reaches
// the component handler as beginEdit / performEdit / endEdit, and a value the host sets on the
// controller that moves the control. Skipped without a display.
#include <gtest/gtest.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "editor/model/layout.h"
#include "host/plugin_values.h"
#include "support/editor_pointer.h"
#include "vst3_host.h"

// Xlib last: its macros (None, Bool, Status) would break the headers above.
#include "support/x11_host_window.h"

namespace sparvelune::testing {
namespace {

// Drives the plug-in's editor through the raw VST3 function tables, playing the host on a single
// thread. ViewHost fills the tables a host provides and records what the plug-in does with them:
// timers it registers go to timers, gestures on controls to edits. The fixture owns the window,
// the library and the instance. A view is created, given its frame, attached, removed and then
// unreferenced, in that order. The editor's timers run only when a test calls RunTimers, directly
// or through Run.
constexpr v3_tuid kMonoId = V3_ID(0xA533033F, 0x65F642E9, 0xB687114D, 0xC727F66F);

// The host's side of one view: its IPlugFrame, which also answers IRunLoop as hosts on Linux
// do, and an IComponentHandler that keeps the gestures.
class ViewHost {
 public:
  // The lambdas capture nothing, so they convert to the plain function pointers the tables hold.
  // Those that need state reach it through self, which points at an Object and so leads to its
  // owner.
  ViewHost() {
    frameTable.query_interface = [](void* self, const v3_tuid iid, void** obj) -> v3_result {
      ViewHost* host = static_cast<Object<v3_plugin_frame_cpp>*>(self)->owner;
      if (v3_tuid_match(iid, v3_plugin_frame_iid) || v3_tuid_match(iid, v3_funknown_iid)) {
        *obj = &host->frame;
        return kResultOk;
      }
      // The run loop is asked for through the frame but is an object of its own, with its own
      // table. The pointer handed out must therefore be the address of loop, not of frame.
      if (v3_tuid_match(iid, v3_run_loop_iid)) {
        *obj = &host->loop;
        return kResultOk;
      }
      *obj = nullptr;
      return kNoInterface;
    };
    // The count is constant because the objects are members of ViewHost: references do not keep
    // them alive, so the ViewHost has to outlive any view that holds them.
    frameTable.ref = [](void*) -> uint32_t { return 1; };
    frameTable.unref = [](void*) -> uint32_t { return 1; };
    // on_size is called back from inside the plug-in's own resize_view call, so the view is
    // re-entered before its request returns.
    frameTable.frame.resize_view = [](void* self, v3_plugin_view** view, v3_view_rect* rect) {
      ViewHost* host = static_cast<Object<v3_plugin_frame_cpp>*>(self)->owner;
      ++host->resizeRequests;
      // A host that agrees answers with onSize.
      return reinterpret_cast<v3_plugin_view_cpp*>(*view)->view.on_size(view, rect);
    };
    loopTable.query_interface = [](void*, const v3_tuid, void** obj) -> v3_result {
      *obj = nullptr;
      return kNoInterface;
    };
    loopTable.ref = [](void*) -> uint32_t { return 1; };
    loopTable.unref = [](void*) -> uint32_t { return 1; };
    // Descriptors are accepted but not kept, so no event handler is ever called: the editor has to
    // make progress on its timers alone.
    loopTable.loop.register_event_handler = [](void*, v3_event_handler**, int) -> v3_result {
      return kResultOk;
    };
    loopTable.loop.unregister_event_handler = [](void*, v3_event_handler**) -> v3_result {
      return kResultOk;
    };
    // The interval is dropped. A registered handler is called once per RunTimers, however much
    // time has passed.
    loopTable.loop.register_timer = [](void* self, v3_timer_handler** handler, uint64_t) {
      static_cast<Object<v3_run_loop_cpp>*>(self)->owner->timers.push_back(handler);
      return kResultOk;
    };
    // One matching entry is erased per call, so a handler registered twice needs two calls. An
    // unknown handler gets kInvalidArgument.
    loopTable.loop.unregister_timer = [](void* self, v3_timer_handler** handler) {
      auto& list = static_cast<Object<v3_run_loop_cpp>*>(self)->owner->timers;
      for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] == handler) {
          list.erase(list.begin() + std::ptrdiff_t(i));
          return kResultOk;
        }
      }
      return kInvalidArgument;
    };
    handlerTable.query_interface = [](void*, const v3_tuid, void** obj) -> v3_result {
      *obj = nullptr;
      return kNoInterface;
    };
    handlerTable.ref = [](void*) -> uint32_t { return 1; };
    handlerTable.unref = [](void*) -> uint32_t { return 1; };
    handlerTable.handler.begin_edit = [](void* self, v3_param_id id) {
      static_cast<Object<v3_component_handler_cpp>*>(self)->owner->edits.push_back({'b', id, 0});
      return kResultOk;
    };
    handlerTable.handler.perform_edit = [](void* self, v3_param_id id, double value) {
      static_cast<Object<v3_component_handler_cpp>*>(self)->owner->edits.push_back(
          {'p', id, value});
      return kResultOk;
    };
    handlerTable.handler.end_edit = [](void* self, v3_param_id id) {
      static_cast<Object<v3_component_handler_cpp>*>(self)->owner->edits.push_back({'e', id, 0});
      return kResultOk;
    };
    handlerTable.handler.restart_component = [](void*, int32_t) { return kResultOk; };
  }
  // A copy's Objects would still point at the tables and the owner of the source, so copying is
  // ruled out.
  ViewHost(const ViewHost&) = delete;
  ViewHost& operator=(const ViewHost&) = delete;

  v3_plugin_frame** plugFrame() { return reinterpret_cast<v3_plugin_frame**>(&frame); }
  v3_component_handler** handler() { return reinterpret_cast<v3_component_handler**>(&edit); }
  // Goes through a copy of the list, since a handler may register or unregister timers from
  // on_timer, which would invalidate iterators into timers itself.
  void RunTimers() {
    for (v3_timer_handler** timer : std::vector<v3_timer_handler**>(timers)) {
      reinterpret_cast<v3_timer_handler_cpp*>(*timer)->timer.on_timer(timer);
    }
  }

  // kind is 'b' for begin, 'p' for perform and 'e' for end. value has a meaning for 'p' only and
  // is 0 otherwise.
  struct Edit {
    char kind;
    v3_param_id id;
    double value;
  };
  std::vector<v3_timer_handler**> timers;
  std::vector<Edit> edits;
  int resizeRequests = 0;

 private:
  // A VST3 interface pointer points to a pointer to a function table, so table must stay the first
  // member. The owner behind it is invisible to the plug-in.
  template <class Table>
  struct Object {
    const Table* table;
    ViewHost* owner;
  };
  v3_plugin_frame_cpp frameTable{};
  v3_run_loop_cpp loopTable{};
  v3_component_handler_cpp handlerTable{};
  Object<v3_plugin_frame_cpp> frame{&frameTable, this};
  Object<v3_run_loop_cpp> loop{&loopTable, this};
  Object<v3_component_handler_cpp> edit{&handlerTable, this};
};

class Vst3ViewTest : public ::testing::Test, protected HostWindow {
 protected:
  void SetUp() override {
    // A skip leaves SetUp at once but TearDown still runs, which is why it checks instance before
    // using it.
    if (!HaveDisplay()) GTEST_SKIP() << "no X display";
    OpenWindow();
    ASSERT_NE(display, nullptr);
    library = std::make_unique<Vst3Library>(SPARVELUNE_VST3_FILE);
    instance = std::make_unique<Vst3Instance>(*library, host, kMonoId);
    ASSERT_EQ(instance->controllerTable()->ctrl.set_component_handler(instance->controller(),
                                                                      views.handler()),
              kResultOk);
    ASSERT_EQ(instance->Setup(48000.0, 512), kResultOk);
    ASSERT_EQ(instance->Activate(true), kResultOk);
  }
  void TearDown() override {
    if (instance) instance->Activate(false);
    // The instance goes before the library that holds its code, and the window last.
    instance.reset();
    library.reset();
    CloseWindow();
  }

  v3_plugin_view** CreateView() {
    return instance->controllerTable()->ctrl.create_view(instance->controller(), "editor");
  }
  static v3_plugin_view_cpp* Table(v3_plugin_view** view) {
    return reinterpret_cast<v3_plugin_view_cpp*>(*view);
  }
  // Frame first, then attached, as hosts do.
  void Attach(v3_plugin_view** view) {
    ASSERT_EQ(Table(view)->view.is_platform_type_supported(view, V3_VIEW_PLATFORM_TYPE_X11),
              kResultOk);
    ASSERT_EQ(Table(view)->view.set_frame(view, views.plugFrame()), kResultOk);
    ASSERT_EQ(Table(view)->view.attached(view, reinterpret_cast<void*>(parent),
                                         V3_VIEW_PLATFORM_TYPE_X11),
              kResultOk);
  }
  // Plays the host in real time: about every 5 ms both sets of timers run and one block of 256
  // samples is processed, within the 512 given to Setup. There is one input pointer because the
  // class is mono.
  void Run(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::vector<float> in(256, 0.1f), left(256), right(256);
    const float* inputs[] = {in.data()};
    while (std::chrono::steady_clock::now() < end) {
      views.RunTimers();
      host.RunTimers();
      instance->Process(inputs, left.data(), right.data(), 256);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  // Declared before library and instance so that they are destroyed after them, as the plug-in
  // holds pointers into both.
  Vst3TestHost host;
  ViewHost views;
  std::unique_ptr<Vst3Library> library;
  std::unique_ptr<Vst3Instance> instance;
};

TEST_F(Vst3ViewTest, LivesAsHostsUseItAHundredTimesWithoutLeaking) {
  EXPECT_EQ(instance->controllerTable()->ctrl.create_view(instance->controller(), "other"),
            nullptr);
  size_t baseline = 0;
  for (int round = 0; round < 100; ++round) {
    v3_plugin_view** view = CreateView();
    ASSERT_NE(view, nullptr) << "round " << round;
    // The size before there is a window: the default at the scale.
    v3_plugin_view_content_scale** scale = nullptr;
    // A successful query adds a reference, given back by the unref below. Without that the final
    // unref of the view could not return 0.
    ASSERT_EQ(Table(view)->query_interface(view, v3_plugin_view_content_scale_iid,
                                           reinterpret_cast<void**>(&scale)),
              kResultOk);
    reinterpret_cast<v3_plugin_view_content_scale_cpp*>(*scale)->scale.set_content_scale_factor(
        scale, round % 2 == 0 ? 1.0f : 2.0f);
    reinterpret_cast<v3_funknown*>(*scale)->unref(scale);
    v3_view_rect rect{};
    ASSERT_EQ(Table(view)->view.get_size(view, &rect), kResultOk);
    EXPECT_EQ(rect.right, round % 2 == 0 ? 980 : 1960);
    Attach(view);
    ASSERT_EQ(views.timers.size(), 1u) << "round " << round;
    views.RunTimers();
    // The size differs each round, from 800 x 560 up to 899 x 659. check_size_constraint may
    // rewrite it, so the check in round 0 also shows that 800 x 560 is accepted unchanged.
    v3_view_rect next{0, 0, 800 + round, 560 + round};
    ASSERT_EQ(Table(view)->view.check_size_constraint(view, &next), kResultOk);
    ASSERT_EQ(Table(view)->view.on_size(view, &next), kResultOk);
    views.RunTimers();
    if (round == 0) {
      XWindowAttributes attributes{};
      XGetWindowAttributes(display, EditorWindow(), &attributes);
      EXPECT_EQ(attributes.width, 800);
      EXPECT_EQ(attributes.height, 560);
    }
    // Some hosts clear the frame before removed: the run loop is kept until removed.
    Table(view)->view.set_frame(view, nullptr);
    ASSERT_EQ(Table(view)->view.removed(view), kResultOk);
    EXPECT_TRUE(views.timers.empty()) << "round " << round;
    EXPECT_EQ(Table(view)->unref(view), 0u);
    // Taken after eleven rounds, so that allocations made once and then kept do not count as
    // growth.
    if (round == 10) baseline = mallinfo2().uordblks;
  }
  const size_t now = mallinfo2().uordblks;
  // Allows 2 MiB over the 89 rounds after the baseline, so a steady leak of about 24 kB a round
  // fails.
  EXPECT_LT(now, baseline + (2u << 20)) << "heap grew from " << baseline << " to " << now;
}

TEST_F(Vst3ViewTest, AMouseDragIsOneEditAndTheHostsValueMovesTheControl) {
  v3_plugin_view** view = CreateView();
  ASSERT_NE(view, nullptr);
  Attach(view);
  Run(0.3);
  // The view got neither a scale factor nor an on_size, so positions in the default layout serve
  // directly as window pixels.
  const editor::Layout layout = editor::MakeLayout(editor::kDefaultWidth, editor::kDefaultHeight);
  const editor::ControlBox* box = nullptr;
  for (const editor::ControlBox& b : layout.controls) {
    if (host::kValues[b.control->position].parameter == ParamMix) box = &b;
  }
  ASSERT_NE(box, nullptr);
  const int y = int(box->track.y + box->track.h / 2);
  const int from = int(box->track.x + box->track.w * 0.2f);
  const int to = int(box->track.x + box->track.w * 0.6f);
  ASSERT_TRUE(StartDrag(from, to, y));
  Run(1.5);
  const v3_param_id mix = 130;
  std::vector<ViewHost::Edit> edits;
  for (const auto& e : views.edits) {
    if (e.id == mix) edits.push_back(e);
  }
  // The shortest complete gesture is one begin, one perform and one end.
  ASSERT_GE(edits.size(), 3u);
  EXPECT_EQ(edits.front().kind, 'b');
  EXPECT_EQ(edits.back().kind, 'e');
  for (size_t i = 1; i + 1 < edits.size(); ++i) EXPECT_EQ(edits[i].kind, 'p');
  // The last edit is the end, so the one before it carries the final value. The drag stops at 60 %
  // of the track, and the tolerance covers rounding to whole pixels.
  EXPECT_NEAR(edits[edits.size() - 2].value, 0.6, 0.02);  // mix is 0 .. 1: normalised = plain
  EXPECT_NEAR(instance->Plain(mix), 0.6, 0.02);

  // The host sets the mix to 10 % on the controller: the fill ends there.
  instance->controllerTable()->ctrl.set_parameter_normalised(instance->controller(), mix, 0.1);
  Run(0.3);
  // At 10 % the fill covers the point at 5 % but not the one at 40 %. With the dragged value of 60
  // % still shown, both would be filled, so the second point proves that the control moved.
  const uint32_t fill = PixelAt(int(box->track.x + box->track.w * 0.05f), y);
  const uint32_t track = PixelAt(int(box->track.x + box->track.w * 0.4f), y);
  // Bits 16 to 23 are compared, which hold red in the usual 0xRRGGBB pixel: high in the fill, low
  // in the bare track.
  EXPECT_GT((fill >> 16) & 0xff, 0xc0u) << std::hex << fill;
  EXPECT_LT((track >> 16) & 0xff, 0x60u) << std::hex << track;
  Table(view)->view.removed(view);
  Table(view)->unref(view);
}

}  // namespace
}  // namespace sparvelune::testing
