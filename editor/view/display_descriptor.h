// The descriptor of pugl's display connection (X11), kept apart from the window's code so that
// Xlib's macros stay in one file. -1 on Windows or without a connection.
#pragma once

namespace sparvelune::editor {

int DisplayDescriptor(void* nativeWorld);

}  // namespace sparvelune::editor
