// The editor's window: a pugl view with an OpenGL 2 context, drawn with NanoVG, embedded in
// the host's window. It owns the models and turns pugl's events into the pointer's calls.
// Debian's copy of pugl declares its functions without C linkage (its own users build it as
// C++); it is compiled as C here, so the declarations are wrapped.
extern "C" {
#include <pugl/gl.h>
#include <pugl/pugl.h>
}

#define GL_GLEXT_PROTOTYPES
#if defined(_WIN32)
#include <windows.h>
#endif
#include <GL/gl.h>
#include <nanovg.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "editor/editor.h"
#include "editor/model/cloud.h"
#include "editor/model/edit_state.h"
#include "editor/model/pointer.h"
#include "editor/view/display_descriptor.h"
#include "editor/view/painter.h"

extern "C" {
// Declared by hand because nanovg.h holds only the renderer-neutral API; the creation flags are
// likewise written as bit shifts where the context is made.
NVGcontext* nvgCreateGL2(int flags);
void nvgDeleteGL2(NVGcontext* ctx);
// The OpenGL 2 entry points (Windows fetches them from the current context); 0 if any lacks.
int sparvelune_load_gl(void);
}

namespace sparvelune::editor {
namespace {

// Two presses closer than this, at nearly one place, are a double-click.
constexpr double kDoubleClickSeconds = 0.4;
// Stands in until SetSampleRate brings a usable rate.
constexpr double kDefaultSampleRate = 48000.0;
// The resize grip's side, in logical pixels.
constexpr float kGripSize = 16.0f;

// Input reaches it from two sides: the host through the Editor calls, the user through pugl events
// that arrive in Handle. Both end in the same models, and Relayout derives zoom, layout and
// geometry again whenever something they depend on changes. Sizes are kept in physical pixels,
// while the models and the painter work in logical ones.
class Window final : public Editor {
 public:
  Window(EditorHost& host, const EditorOptions& options);
  ~Window() override;
  bool Open(const EditorOptions& options);

  void SetValue(size_t position, double value) override;
  void SetSampleRate(double sampleRate) override;
  // An external feed, once set, takes precedence over the window's own.
  GrainFeed& feed() override { return external ? *external : grainFeed; }
  // A null feed returns to the window's own. The cloud is emptied so that grains from the former
  // source don't mix with the new one's. The feed isn't owned and must stay alive while it is set.
  void UseFeed(GrainFeed* feed) override {
    external = feed;
    cloud.Reset();
  }
  void Take(const GrainEvent& event) override { cloud.Take(event); }
  void Take(const DelayPeak& peak, int32_t samplesPerPeak) override {
    cloud.Take(peak, samplesPerPeak);
  }
  void ResetCloud() override { cloud.Reset(); }
  void Idle() override;
  int fd() const override;
  uintptr_t nativeWindow() const override;
  void Show() override;
  void Hide() override;
  void SetSize(unsigned width, unsigned height) override;
  void GetSize(unsigned* width, unsigned* height) const override;
  void Constrain(unsigned* width, unsigned* height) const override;
  void SetScale(double scale) override;
  void SetParent(uintptr_t parent) override;
  bool Capture(std::vector<uint8_t>* rgba, unsigned* width, unsigned* height) override;

 private:
  static PuglStatus OnEvent(PuglView* view, const PuglEvent* event);
  PuglStatus Handle(const PuglEvent& event);
  void Relayout();
  void DrawFrame();
  Modifiers ModsOf(PuglMods state) const;
  // Events carry physical pixels; at a zoom of 1.5, x = 300 becomes 200.
  float LogicalX(double x) const { return float(x / zoom); }
  float LogicalY(double y) const { return float(y / zoom); }
  double SystemScale() const;
  // The grip at the bottom right corner, which asks the host for another size.
  bool InGrip(double x, double y) const;
  void DragGrip(double rootX, double rootY);

  // Held by reference, so the host must outlive the window.
  EditorHost& owner;
  EditState values;
  // Must stay declared after values: members are initialised in declaration order, and this one is
  // built from values.
  Pointer pointer;
  Cloud cloud;
  GrainFeed grainFeed;
  GrainFeed* external = nullptr;
  Layout layout;
  CloudGeometry geometry;
  Painter painter;

  PuglWorld* world = nullptr;
  PuglView* view = nullptr;
  NVGcontext* vg = nullptr;
  // True only between a successful create event and the destroy event; DrawFrame and Capture do
  // nothing without it.
  bool painterReady = false;
  // Zero means that the host gave no scale and the system's is used.
  double hostScale = 0.0;
  // Physical pixels per logical pixel, set by Relayout alone.
  float zoom = 1.0f;
  unsigned pixelWidth = 0, pixelHeight = 0;
  int staleConfigures = 0;  // configure events after a SetSize that may predate it
  bool resizing = false;
  double resizeFromX = 0, resizeFromY = 0;
  unsigned resizeFromWidth = 0, resizeFromHeight = 0;
  // Negative when there is no earlier press that the next one could pair with.
  double lastPressTime = -1.0;
  float lastPressX = 0, lastPressY = 0;
};

Window::Window(EditorHost& host, const EditorOptions& options)
    : owner(host), values(host), pointer(values), hostScale(options.scale) {
  geometry.sampleRate = kDefaultSampleRate;
}

// The view goes before its world. Freeing it still calls Handle, which works because the members
// live until this body has ended.
Window::~Window() {
  if (view) {
    puglFreeView(view);  // sends the destroy event with the context current
  }
  if (world) puglFreeWorld(world);
}

// The host's scale wins, then the view's, then 1.0 when there is no view yet or it reports nothing
// usable.
double Window::SystemScale() const {
  if (hostScale > 0.0) return hostScale;
  const double system = view ? puglGetScaleFactor(view) : 1.0;
  return system > 0.0 ? system : 1.0;
}

// Order matters: the backend, hints, sizes and parent have to be set before puglRealize. On
// failure nothing is undone here, since the destructor frees whatever was made.
bool Window::Open(const EditorOptions& options) {
  world = puglNewWorld(PUGL_MODULE, 0);
  if (!world) return false;
  puglSetClassName(world, "Sparvelune");
  view = puglNewView(world);
  if (!view) return false;
  // Set before the event function, so that OnEvent can find the window from the first event.
  puglSetHandle(view, this);
  puglSetBackend(view, puglGlBackend());
  puglSetEventFunc(view, OnEvent);
  puglSetViewHint(view, PUGL_CONTEXT_VERSION_MAJOR, 2);
  puglSetViewHint(view, PUGL_CONTEXT_VERSION_MINOR, 0);
  // The stencil buffer is needed by NanoVG, which fills paths and, with the flag used here, draws
  // strokes through it.
  puglSetViewHint(view, PUGL_STENCIL_BITS, 8);
  puglSetViewHint(view, PUGL_DOUBLE_BUFFER, 1);
  puglSetViewHint(view, PUGL_RESIZABLE, 1);
  puglSetViewHint(view, PUGL_IGNORE_KEY_REPEAT, 0);
  const double scale = SystemScale();
  unsigned width = options.width, height = options.height;
  // One zero side is enough to replace both.
  if (width == 0 || height == 0) DefaultSize(scale, &width, &height);
  Constrain(&width, &height);
  puglSetSizeHint(view, PUGL_DEFAULT_SIZE, PuglSpan(width), PuglSpan(height));
  puglSetSizeHint(view, PUGL_MIN_SIZE, PuglSpan(std::lround(kMinimumWidth * 0.5)),
                  PuglSpan(std::lround(kMinimumHeight * 0.5)));
  if (options.parent) puglSetParentWindow(view, options.parent);
  puglSetWindowTitle(view, "Sparvelune");
  pixelWidth = width;
  pixelHeight = height;
  // Done before realizing, so that events sent during it find a valid zoom and layout.
  Relayout();
  if (puglRealize(view) != PUGL_SUCCESS) return false;
  // puglRealize delivers the create event before it returns, so this already tells whether OpenGL,
  // NanoVG and the fonts loaded.
  return painterReady;
}

// The steps build on each other: zoom gives the logical size, that gives the layout, and the
// layout gives the plot area. The pointer gets the results last, so that it hits what the painter
// draws.
void Window::Relayout() {
  zoom = FitScale(float(SystemScale()), float(pixelWidth), float(pixelHeight));
  layout = MakeLayout(pixelWidth / zoom, pixelHeight / zoom);
  geometry.area = PlotArea(layout.cloud);
  geometry.spanMs =
      CloudGeometry::SpanFor(values.value(host::PositionOf(ParamInputDelayRange) + 1));
  pointer.Use(layout, geometry);
}

PuglStatus Window::OnEvent(PuglView* view, const PuglEvent* event) {
  auto* self = static_cast<Window*>(puglGetHandle(view));
  return self ? self->Handle(*event) : PUGL_SUCCESS;
}

// Ctrl and Super count as one modifier, so Command on macOS acts like Ctrl elsewhere.
Modifiers Window::ModsOf(PuglMods state) const {
  return {(state & PUGL_MOD_SHIFT) != 0, (state & (PUGL_MOD_CTRL | PUGL_MOD_SUPER)) != 0};
}

PuglStatus Window::Handle(const PuglEvent& event) {
  switch (event.type) {
    case PUGL_CREATE:
      // Leaving here keeps painterReady false, which makes Open fail.
      if (sparvelune_load_gl() == 0) break;
      vg = nvgCreateGL2(1 << 0 /* NVG_ANTIALIAS */ | 1 << 1 /* NVG_STENCIL_STROKES */);
      painterReady = vg && painter.Load(vg);
      break;
    case PUGL_DESTROY:
      if (vg) nvgDeleteGL2(vg);
      vg = nullptr;
      painterReady = false;
      break;
    case PUGL_CONFIGURE: {
      // At least one pixel, so that the logical size never becomes zero.
      const unsigned width = std::max<unsigned>(event.configure.width, 1);
      const unsigned height = std::max<unsigned>(event.configure.height, 1);
      // After a SetSize, the server may still report sizes from before it: those are stale
      // (a few at most, in case the size asked for never comes).
      if (staleConfigures > 0 && (width != pixelWidth || height != pixelHeight)) {
        // For example, after SetSize(800, 600) a report of 640x480 lowers the count from 4 to 3
        // and is dropped; 800x600 then clears it. Should only other sizes come, the fifth is
        // accepted.
        --staleConfigures;
        break;
      }
      staleConfigures = 0;
      pixelWidth = width;
      pixelHeight = height;
      Relayout();
      break;
    }
    case PUGL_UPDATE:
      break;
    case PUGL_EXPOSE:
      DrawFrame();
      break;
    case PUGL_BUTTON_PRESS: {
      const auto& b = event.button;
      if (b.button != 0 && b.button != 1) break;  // left and right only
      puglGrabFocus(view);
      // Tested before the pointer sees the press, so the grip wins over any control beneath it.
      if (b.button == 0 && InGrip(b.x, b.y)) {
        resizing = true;
        // Root coordinates, because they don't depend on the view, which changes during the drag.
        resizeFromX = b.xRoot;
        resizeFromY = b.yRoot;
        resizeFromWidth = pixelWidth;
        resizeFromHeight = pixelHeight;
        break;
      }
      const float x = LogicalX(b.x), y = LogicalY(b.y);
      const bool doubleClick = b.button == 0 && lastPressTime >= 0.0 &&
                               b.time - lastPressTime < kDoubleClickSeconds &&
                               std::fabs(x - lastPressX) < 4 && std::fabs(y - lastPressY) < 4;
      // Cleared after a double-click so that a third press starts afresh: left presses at 10.0,
      // 10.3 and 10.5 s in one place give single, double, single.
      lastPressTime = doubleClick ? -1.0 : b.time;
      lastPressX = x;
      lastPressY = y;
      pointer.Press(x, y, b.button == 0 ? Button::Left : Button::Right, ModsOf(b.state),
                    doubleClick);
      puglPostRedisplay(view);
      break;
    }
    case PUGL_BUTTON_RELEASE:
      if (resizing) {
        resizing = false;
        break;
      }
      pointer.Release(LogicalX(event.button.x), LogicalY(event.button.y));
      puglPostRedisplay(view);
      break;
    case PUGL_MOTION:
      if (resizing) {
        DragGrip(event.motion.xRoot, event.motion.yRoot);
        break;
      }
      pointer.Move(LogicalX(event.motion.x), LogicalY(event.motion.y), ModsOf(event.motion.state));
      if (pointer.dragging()) Relayout();  // a new delay maximum changes the view's span
      puglPostRedisplay(view);
      break;
    case PUGL_SCROLL: {
      const auto& s = event.scroll;
      // Sideways scrolling yields 0 and never reaches the pointer.
      const double steps = s.direction == PUGL_SCROLL_UP       ? 1.0
                           : s.direction == PUGL_SCROLL_DOWN   ? -1.0
                           : s.direction == PUGL_SCROLL_SMOOTH ? s.dy
                                                               : 0.0;
      if (steps != 0.0) pointer.Scroll(LogicalX(s.x), LogicalY(s.y), steps, ModsOf(s.state));
      puglPostRedisplay(view);
      break;
    }
    case PUGL_KEY_PRESS: {
      const uint32_t key = event.key.key;
      // With no entry or list open, keys are reported as not handled.
      if (!pointer.entry().open && !pointer.presetListOpen()) return PUGL_UNSUPPORTED;
      if (key == '\r' || key == '\n') {
        pointer.Commit();
      } else if (key == PUGL_KEY_ESCAPE) {
        pointer.Cancel();
      } else if (key == PUGL_KEY_BACKSPACE) {
        pointer.Backspace();
      }
      puglPostRedisplay(view);
      break;
    }
    case PUGL_TEXT:
      if (!pointer.entry().open) return PUGL_UNSUPPORTED;
      // Skips control characters such as Enter, which the key press handles. The cast matters
      // where char is signed: the first byte of a multi-byte UTF-8 character would be negative and
      // fail the test.
      if (static_cast<unsigned char>(event.text.string[0]) >= 32) {
        pointer.Type(event.text.string);
      }
      puglPostRedisplay(view);
      break;
    case PUGL_FOCUS_OUT:
      // Clicking away keeps what was typed; only Escape discards it.
      if (pointer.entry().open) pointer.Commit();
      break;
    default:
      break;
  }
  return PUGL_SUCCESS;
}

bool Window::InGrip(double x, double y) const {
  const double reach = kGripSize * zoom;
  return x >= pixelWidth - reach && y >= pixelHeight - reach;
}

// Measured from the size and place at the press, not from the last step, so limits and refusals
// don't add up to drift. Pressed at x = 500 with a width of 800, moving to 560 asks for 860. The
// floor of 1.0 comes before the conversion because a negative double can't be converted to
// unsigned.
void Window::DragGrip(double rootX, double rootY) {
  unsigned width = unsigned(std::max(1.0, resizeFromWidth + (rootX - resizeFromX)));
  unsigned height = unsigned(std::max(1.0, resizeFromHeight + (rootY - resizeFromY)));
  Constrain(&width, &height);
  if (width == pixelWidth && height == pixelHeight) return;
  // If the host refuses, the size stays and the next motion asks again.
  if (owner.RequestSize(width, height)) SetSize(width, height);
}

// Needs the OpenGL context current: pugl sees to that for expose events, Capture does it itself.
void Window::DrawFrame() {
  if (!painterReady) return;
  glViewport(0, 0, GLsizei(pixelWidth), GLsizei(pixelHeight));
  glClearColor(0.07f, 0.08f, 0.105f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const float width = pixelWidth / zoom, height = pixelHeight / zoom;
  // NanoVG takes the logical size plus the pixel ratio: 1200 pixels at zoom 1.5 are drawn as 800
  // units.
  nvgBeginFrame(vg, width, height, zoom);
  nvgScale(vg, 1.0f, 1.0f);
  painter.Draw({layout, geometry, values, pointer, cloud, width, height});
  nvgEndFrame(vg);
}

// The position must be a valid index into host::kValues. The value is stored first because the
// freeze and range steps read it back from values.
void Window::SetValue(size_t position, double value) {
  values.FromHost(position, value);
  const int32_t parameter = host::kValues[position].parameter;
  if (parameter == ParamFreeze) cloud.SetFrozen(values.value(position) != 0.0);
  if (parameter == ParamInputDelayRange) Relayout();
  if (view) puglPostRedisplay(view);
}

// A zero, negative or non-finite rate is ignored and the last good one stays.
void Window::SetSampleRate(double sampleRate) {
  if (sampleRate > 0.0 && std::isfinite(sampleRate)) geometry.sampleRate = sampleRate;
  pointer.Use(layout, geometry);
}

// Meant to be called regularly, as pugl's events are dispatched here. The redraw is posted before
// the update so that this call can serve it; the zero timeout keeps it from waiting. Freeze is
// read from values each time, so the cloud follows it however it was changed.
void Window::Idle() {
  if (!world) return;
  cloud.Drain(feed());
  cloud.SetFrozen(values.value(host::PositionOf(ParamFreeze)) != 0.0);
  if (view) puglPostRedisplay(view);
  puglUpdate(world, 0.0);
}

int Window::fd() const { return world ? DisplayDescriptor(puglGetNativeWorld(world)) : -1; }

uintptr_t Window::nativeWindow() const { return view ? puglGetNativeView(view) : 0; }

void Window::Show() {
  if (view) puglShow(view);
}

void Window::Hide() {
  if (view) puglHide(view);
}

// The new size counts at once, without waiting for a configure event. The stale count is set
// before puglSetSize, so that reports arriving during that call are already judged against the new
// size.
void Window::SetSize(unsigned width, unsigned height) {
  Constrain(&width, &height);
  pixelWidth = width;
  pixelHeight = height;
  staleConfigures = 4;
  if (view) puglSetSize(view, width, height);
  Relayout();
}

void Window::GetSize(unsigned* width, unsigned* height) const {
  *width = pixelWidth;
  *height = pixelHeight;
}

// Each side is clamped on its own, so proportions aren't kept. Sizes from configure events don't
// pass through here.
void Window::Constrain(unsigned* width, unsigned* height) const {
  // Smaller than half the minimum is unreadable even scaled down.
  *width = std::clamp<unsigned>(*width, unsigned(kMinimumWidth * 0.5f), 16384);
  *height = std::clamp<unsigned>(*height, unsigned(kMinimumHeight * 0.5f), 16384);
}

// An unusable scale, NaN included, falls back to the system's. The pixel size stays; only the zoom
// and what follows from it change.
void Window::SetScale(double scale) {
  hostScale = scale > 0.0 && std::isfinite(scale) ? scale : 0.0;
  Relayout();
  if (view) puglPostRedisplay(view);
}

void Window::SetParent(uintptr_t parent) {
  if (view) puglSetParentWindow(view, parent);
}

// Draws a fresh frame and reads it from the back buffer while the context is still entered.
// Returns false, leaving the outputs untouched, when nothing can be drawn.
bool Window::Capture(std::vector<uint8_t>* rgba, unsigned* width, unsigned* height) {
  if (!view || !painterReady) return false;
  puglEnterContext(view);
  DrawFrame();
  glFinish();
  // Widened before multiplying: 16384 x 16384 x 4 is 2^32, which would wrap to 0 in 32-bit
  // arithmetic.
  rgba->assign(size_t(pixelWidth) * pixelHeight * 4, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, GLsizei(pixelWidth), GLsizei(pixelHeight), GL_RGBA, GL_UNSIGNED_BYTE,
               rgba->data());
  puglLeaveContext(view);
  // OpenGL's rows run bottom to top.
  const size_t row = size_t(pixelWidth) * 4;
  // Swaps rows pairwise from the outside in; with 5 rows, 0 and 4, then 1 and 3, while row 2
  // stays.
  for (unsigned y = 0; y < pixelHeight / 2; ++y) {
    std::swap_ranges(rgba->begin() + std::ptrdiff_t(y * row),
                     rgba->begin() + std::ptrdiff_t((y + 1) * row),
                     rgba->begin() + std::ptrdiff_t((pixelHeight - 1 - y) * row));
  }
  *width = pixelWidth;
  *height = pixelHeight;
  return true;
}

}  // namespace

// Null if any step of opening fails; the half-open window is then cleaned up by its destructor.
std::unique_ptr<Editor> Editor::Create(EditorHost& host, const EditorOptions& options) {
  auto window = std::make_unique<Window>(host, options);
  if (!window->Open(options)) return nullptr;
  return window;
}

// The negated comparison also catches NaN, which compares false with everything.
void DefaultSize(double scale, unsigned* width, unsigned* height) {
  if (!(scale > 0.0) || !std::isfinite(scale)) scale = 1.0;
  *width = unsigned(std::lround(kDefaultWidth * scale));
  *height = unsigned(std::lround(kDefaultHeight * scale));
}

}  // namespace sparvelune::editor
