// The editor's typefaces, DejaVu Sans and DejaVu Sans Bold (free licence, Debian's
// fonts-dejavu-core), compiled into the plug-in so that it needs no font on the user's system.
#pragma once

#include <cstddef>
#include <span>

namespace sparvelune::editor {

std::span<const unsigned char> RegularFont();
std::span<const unsigned char> BoldFont();

}  // namespace sparvelune::editor
