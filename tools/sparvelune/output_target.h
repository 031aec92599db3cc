// What an output path names before a render writes it, which decides how it is written: a new
// or regular file under a temporary name renamed onto it (temp_file.h), a character device or
// a FIFO directly, as standard output is when it is a pipe. Nothing that is not a regular file
// is ever replaced: a folder, a block device or a socket is refused. A symbolic link counts as
// an existing output whether or not its target exists; --force replaces the link itself, never
// what it points to (a rename onto a link replaces the link). Only a link to a character
// device or a FIFO (such as /dev/stdout) is followed, and written to as that device.
#pragma once

#include <string>

namespace sparvelune::tools {

enum class OutputTarget {
  New,     // nothing there
  File,    // a regular file
  Link,    // a symbolic link to a regular file, or to nothing
  Stream,  // a character device or a FIFO, or a link to one
  Folder,  // a folder, or a link to one
  Other,   // a block device or a socket, or a link to one
};

OutputTarget TargetOf(const std::string& path);

// For OutputTarget::Other: "a block device" or "a socket".
std::string OtherTargetKind(const std::string& path);

}  // namespace sparvelune::tools
