// The `info` command: an audio file's type, length and text metadata, and the render record
// this command leaves in its outputs, with the command that renders the same bytes again.
#pragma once

#include <string>

namespace sparvelune::tools {

// Returns the text printed for path. Throws Failure when path is not audio.
std::string FileInfo(const std::string& path);

}  // namespace sparvelune::tools
