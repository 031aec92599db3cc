/*
 * Treats the opaque handle as an Xlib Display and returns its connection's file descriptor, or -1.
 */
#include "editor/view/display_descriptor.h"

#if !defined(_WIN32)
#include <X11/Xlib.h>
#endif

namespace sparvelune::editor {

int DisplayDescriptor(void* nativeWorld) {
#if defined(_WIN32)
  (void)nativeWorld;
  return -1;
#else
  return nativeWorld ? ConnectionNumber(static_cast<Display*>(nativeWorld)) : -1;
#endif
}

}  // namespace sparvelune::editor
