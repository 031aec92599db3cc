/*
 * Presents the editor window to a VST3 host as a plug-in view. Attaching creates the window, fills
 * it with the owner's values and connects it to the core's grain feed; removing undoes this in
 * reverse. While it is open, a timer polls the owner's values and passes on those that changed,
 * and the user's edits travel the other way, through ViewOwner to the host. Outside Windows the
 * timer comes from the host's frame, so the frame must be set before the view is attached for the
 * editor to get ticks.
 */
#include "adapters/vst3/editor_view.h"

#include <atomic>
#include <cstring>
#include <memory>

#include "adapters/vst3/main_thread.h"
#include "editor/editor.h"
#include "host/plugin_values.h"

namespace sparvelune::vst3 {
namespace {

#if defined(_WIN32)
// The one parent window type this build takes: the support query and Attached both compare against
// it.
constexpr const char* kPlatform = V3_VIEW_PLATFORM_TYPE_HWND;
#else
constexpr const char* kPlatform = V3_VIEW_PLATFORM_TYPE_X11;
#endif

// Takes the pointer by reference and clears it, so that a second call does nothing.
template <class T>
void Release(T**& object) {
  if (object != nullptr) reinterpret_cast<v3_funknown*>(*object)->unref(object);
  object = nullptr;
}

// Three faces share one reference count, which starts at 1 for whoever created the view. The
// object deletes itself when the count reaches 0, so it must live on the heap.
class EditorView final : public editor::EditorHost {
 public:
  explicit EditorView(ViewOwner& viewOwner) : owner(viewOwner) {
    owner.RetainOwner();
    // Gives GetSize an answer before any window exists.
    editor::DefaultSize(1.0, &width, &height);
  }
  // Also covers a host that drops the view without calling removed. The owner goes last: Removed
  // still uses its core, and this may be the reference that keeps the component alive.
  ~EditorView() override {
    Removed();
    Release(frame);
    owner.ReleaseOwner();
  }
  EditorView(const EditorView&) = delete;
  EditorView& operator=(const EditorView&) = delete;

  v3_plugin_view** view() { return reinterpret_cast<v3_plugin_view**>(&viewFace); }

  // EditorHost.
  void BeginEdit(size_t position) override { owner.BeginEdit(host::kValues[position].id); }
  void Edit(size_t position, double value) override {
    owner.ShowValue(position, value);
    // Recording the value as already shown keeps the next Tick from sending the user's own edit
    // back to the window.
    shown[position] = owner.ShownValue(position);
    owner.PerformEdit(host::kValues[position].id,
                      host::ToNormalised(host::kValues[position], value));
  }
  void EndEdit(size_t position) override { owner.EndEdit(host::kValues[position].id); }
  bool RequestSize(unsigned w, unsigned h) override {
    if (frame == nullptr) return false;
    v3_view_rect rect{0, 0, int32_t(w), int32_t(h)};
    // The host answers with onSize, which resizes the window.
    return reinterpret_cast<v3_plugin_frame_cpp*>(*frame)->frame.resize_view(frame, view(),
                                                                             &rect) == kResultOk;
  }

 private:
  template <class Table>
  struct Face {
    // Must stay the first member: the host treats the face's address as a pointer to the table
    // pointer.
    const Table* table;
    EditorView* self;
  };
  template <class Table>
  static EditorView* Of(void* face) {
    return static_cast<Face<Table>*>(face)->self;
  }
  template <class Table>
  static constexpr v3_funknown Unknown() {
    return {[](void* face, const v3_tuid iid, void** obj) -> v3_result {
              return Of<Table>(face)->Query(iid, obj);
            },
            [](void* face) -> uint32_t { return Of<Table>(face)->Ref(); },
            [](void* face) -> uint32_t { return Of<Table>(face)->Unref(); }};
  }

  v3_result Query(const v3_tuid iid, void** obj) noexcept {
    if (obj == nullptr) return kInvalidArgument;
    void* face = nullptr;
    // The base interface is answered with the view face every time, so the object keeps one
    // identity.
    if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_plugin_view_iid)) {
      face = &viewFace;
    } else if (v3_tuid_match(iid, v3_plugin_view_content_scale_iid)) {
      face = &scaleFace;
    } else if (v3_tuid_match(iid, v3_timer_handler_iid)) {
      face = &timerFace;
    }
    *obj = face;
    if (face == nullptr) return kNoInterface;
    Ref();
    return kResultOk;
  }
  uint32_t Ref() noexcept { return references.fetch_add(1) + 1; }
  uint32_t Unref() noexcept {
    // The count is kept in a local because no member may be read after the delete.
    const uint32_t left = references.fetch_sub(1) - 1;
    if (left == 0) delete this;
    return left;
  }

  v3_result Attached(void* parent, const char* type) noexcept {
    if (parent == nullptr || type == nullptr || std::strcmp(type, kPlatform) != 0) {
      return kInvalidArgument;
    }
    // One window at a time: a second attach is refused until removed is called.
    if (editorWindow) return kResultFalse;
    editor::EditorOptions options;
    options.parent = reinterpret_cast<uintptr_t>(parent);
    options.scale = scale;
    options.width = width;
    options.height = height;
    try {
      editorWindow = editor::Editor::Create(*this, options);
      if (!editorWindow) return kResultFalse;
      GrainFeed& feed = owner.Feed();
      GrainEvent event;
      DelayPeak peak;
      // The feed outlives each editor, so entries from an earlier one may remain. They are
      // discarded before the core is connected and can add new ones.
      while (feed.events.Pop(event)) {
      }
      while (feed.peaks.Pop(peak)) {
      }
      editorWindow->UseFeed(&feed);
      owner.Core().AttachGrainFeed(&feed);
    } catch (...) {
      editorWindow.reset();
      return kResultFalse;
    }
    // Every value is sent once here; from then on Tick sends only differences from this copy.
    for (size_t i = 0; i < shown.size(); ++i) {
      shown[i] = owner.ShownValue(i);
      editorWindow->SetValue(i, shown[i]);
    }
    if (owner.Core().sampleRate() > 0.0) editorWindow->SetSampleRate(owner.Core().sampleRate());
    editorWindow->Show();
    // Started last, so that the first tick finds a window that is fully set up.
    StartTimer();
    return kResultOk;
  }

  // May run twice, by the host and then by the destructor: each step does nothing when its work is
  // already done.
  v3_result Removed() noexcept {
    // The timer first: no tick may reach an editor that is being freed.
    StopTimer();
    if (editorWindow) owner.Core().AttachGrainFeed(nullptr);
    editorWindow.reset();
    return kResultOk;
  }

  void StartTimer() noexcept {
#if defined(_WIN32)
    // A thread timer of the host's main thread, served by its message loop.
    windowsTimer.Start(nullptr, reinterpret_cast<v3_timer_handler**>(&timerFace));
#else
    if (loop != nullptr || frame == nullptr) return;
    v3_run_loop** found = nullptr;
    auto* unknown = reinterpret_cast<v3_funknown*>(*frame);
    // A successful query hands over a reference. It is kept in loop while the timer is registered
    // and given back in StopTimer, or just below if registration fails.
    if (unknown->query_interface(frame, v3_run_loop_iid, reinterpret_cast<void**>(&found)) !=
            kResultOk ||
        found == nullptr) {
      return;
    }
    auto* timerHandler = reinterpret_cast<v3_timer_handler**>(&timerFace);
    if (reinterpret_cast<v3_run_loop_cpp*>(*found)->loop.register_timer(
            found, timerHandler, editor::kFramePeriodMs) != kResultOk) {
      Release(found);
      return;
    }
    // Set only after registration succeeded, so a non-null loop means there is a timer to
    // unregister.
    loop = found;
#endif
  }

  void StopTimer() noexcept {
#if defined(_WIN32)
    windowsTimer.Stop();
#else
    if (loop == nullptr) return;
    reinterpret_cast<v3_run_loop_cpp*>(*loop)->loop.unregister_timer(
        loop, reinterpret_cast<v3_timer_handler**>(&timerFace));
    Release(loop);
#endif
  }

  void Tick() noexcept {
    if (!editorWindow) return;
    for (size_t i = 0; i < shown.size(); ++i) {
      const double value = owner.ShownValue(i);
      if (value != shown[i]) {
        shown[i] = value;
        editorWindow->SetValue(i, value);
      }
    }
    // Runs on every tick, even when no value changed.
    editorWindow->Idle();
  }

  v3_result GetSize(v3_view_rect* rect) const noexcept {
    if (rect == nullptr) return kInvalidArgument;
    unsigned w = width, h = height;
    // An open window knows its own size best; the stored size answers before attaching and after
    // removal.
    if (editorWindow) editorWindow->GetSize(&w, &h);
    *rect = {0, 0, int32_t(w), int32_t(h)};
    return kResultOk;
  }

  v3_result OnSize(v3_view_rect* rect) noexcept {
    // An empty or inverted rectangle is refused, so the differences below are positive and fit an
    // unsigned. {10, 20, 810, 520} gives 800 by 500.
    if (rect == nullptr || rect->right <= rect->left || rect->bottom <= rect->top) {
      return kInvalidArgument;
    }
    width = unsigned(rect->right - rect->left);
    height = unsigned(rect->bottom - rect->top);
    if (editorWindow) editorWindow->SetSize(width, height);
    return kResultOk;
  }

  // Corrects the rectangle in place, keeping its left and top corner: {0, 0, 300, 600} becomes 380
  // by 600.
  v3_result CheckSize(v3_view_rect* rect) const noexcept {
    if (rect == nullptr) return kInvalidArgument;
    // An inverted rectangle counts as 0 wide; without the clamp a negative width would turn into a
    // huge unsigned one and pass the minimum.
    unsigned w = unsigned(std::max(0, rect->right - rect->left));
    unsigned h = unsigned(std::max(0, rect->bottom - rect->top));
    w = std::max(w, 380u);
    h = std::max(h, 250u);
    rect->right = rect->left + int32_t(w);
    rect->bottom = rect->top + int32_t(h);
    return kResultOk;
  }

  v3_result SetFrame(v3_plugin_frame** next) noexcept {
    // The run loop was taken from the frame at attached and is kept until removed.
    if (next != nullptr) reinterpret_cast<v3_funknown*>(*next)->ref(next);
    // The new frame was retained first, so setting the same frame again cannot free it in between.
    Release(frame);
    frame = next;
    return kResultOk;
  }

  v3_result SetScale(float factor) noexcept {
    // Written as a negation so that NaN is refused too.
    if (!(factor > 0.0f)) return kInvalidArgument;
    // Only the first factor given before a window exists picks a new default size. Later ones
    // change the scale and leave the stored size alone.
    if (scale == 0.0 && !editorWindow) editor::DefaultSize(factor, &width, &height);
    scale = factor;
    if (editorWindow) editorWindow->SetScale(factor);
    return kResultOk;
  }

  static const v3_plugin_view_cpp kViewTable;
  static const v3_plugin_view_content_scale_cpp kScaleTable;
  static const v3_timer_handler_cpp kTimerTable;

  Face<v3_plugin_view_cpp> viewFace{&kViewTable, this};
  Face<v3_plugin_view_content_scale_cpp> scaleFace{&kScaleTable, this};
  Face<v3_timer_handler_cpp> timerFace{&kTimerTable, this};
  std::atomic<uint32_t> references{1};

  ViewOwner& owner;
  v3_plugin_frame** frame = nullptr;
  v3_run_loop** loop = nullptr;  // Linux
#if defined(_WIN32)
  MainThreadTimer windowsTimer;
#endif
  double scale = 0.0;
  unsigned width = 0, height = 0;
  std::unique_ptr<editor::Editor> editorWindow;
  // What the window was last given, in plain values; Tick compares against it.
  std::array<double, host::kValueCount> shown{};
};

const v3_plugin_view_cpp EditorView::kViewTable = {
    Unknown<v3_plugin_view_cpp>(),
    {
        [](void*, const char* type) -> v3_result {
          return type != nullptr && std::strcmp(type, kPlatform) == 0 ? kResultOk : kResultFalse;
        },
        [](void* self, void* parent, const char* type) -> v3_result {
          return Of<v3_plugin_view_cpp>(self)->Attached(parent, type);
        },
        [](void* self) -> v3_result { return Of<v3_plugin_view_cpp>(self)->Removed(); },
        [](void*, float) -> v3_result { return kResultFalse; },  // the window's own events
        [](void*, int16_t, int16_t, int16_t) -> v3_result { return kResultFalse; },
        [](void*, int16_t, int16_t, int16_t) -> v3_result { return kResultFalse; },
        [](void* self, v3_view_rect* rect) -> v3_result {
          return Of<v3_plugin_view_cpp>(self)->GetSize(rect);
        },
        [](void* self, v3_view_rect* rect) -> v3_result {
          return Of<v3_plugin_view_cpp>(self)->OnSize(rect);
        },
        [](void*, v3_bool) -> v3_result { return kResultOk; },
        [](void* self, v3_plugin_frame** frame) -> v3_result {
          return Of<v3_plugin_view_cpp>(self)->SetFrame(frame);
        },
        [](void*) -> v3_result { return kResultOk; },
        [](void* self, v3_view_rect* rect) -> v3_result {
          return Of<v3_plugin_view_cpp>(self)->CheckSize(rect);
        },
    },
};

const v3_plugin_view_content_scale_cpp EditorView::kScaleTable = {
    Unknown<v3_plugin_view_content_scale_cpp>(),
    {[](void* self, float factor) -> v3_result {
      return Of<v3_plugin_view_content_scale_cpp>(self)->SetScale(factor);
    }},
};

const v3_timer_handler_cpp EditorView::kTimerTable = {
    Unknown<v3_timer_handler_cpp>(),
    {[](void* self) { Of<v3_timer_handler_cpp>(self)->Tick(); }},
};

}  // namespace

// The caller receives the view's first reference and must release it. A failed allocation gives
// null, as no exception may reach the host.
v3_plugin_view** CreateEditorView(ViewOwner& owner) noexcept {
  try {
    return (new EditorView(owner))->view();
  } catch (...) {
    return nullptr;
  }
}

}  // namespace sparvelune::vst3
