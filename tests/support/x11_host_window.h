// The host's window for the editors' tests, on the X display DISPLAY names (Xvfb in CI): mapped
// at the screen's corner, as a host's plug-in window would be. Include it after every other
// header: Xlib's macros (None, Bool, Status) would break them.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstdlib>

namespace sparvelune::testing {

// Whether DISPLAY names a display; the editors' tests skip without one.
inline bool HaveDisplay() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && display[0] != '\0';
}

class HostWindow {
 public:
  // Opens the display and maps the window; display stays null if the display does not open.
  void OpenWindow() {
    display = XOpenDisplay(nullptr);
    if (display == nullptr) return;
    parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1200, 800, 0, 0, 0);
    XMapWindow(display, parent);
    XSync(display, False);
  }
  // Unmaps and closes; after the editor is gone.
  void CloseWindow() {
    if (display == nullptr) return;
    XDestroyWindow(display, parent);
    XCloseDisplay(display);
    display = nullptr;
  }
  // The editor's window inside the host's.
  Window EditorWindow() const {
    Window root = 0, up = 0, *children = nullptr;
    unsigned count = 0;
    XQueryTree(display, parent, &root, &up, &children, &count);
    const Window child = count > 0 ? children[count - 1] : 0;
    if (children != nullptr) XFree(children);
    return child;
  }
  // The colour at a point of the editor's window (0xRRGGBB).
  uint32_t PixelAt(int x, int y) const {
    XImage* image = XGetImage(display, EditorWindow(), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return 0;
    const uint32_t pixel = uint32_t(XGetPixel(image, 0, 0)) & 0xffffff;
    XDestroyImage(image);
    return pixel;
  }

  Display* display = nullptr;
  Window parent = 0;
};

}  // namespace sparvelune::testing
