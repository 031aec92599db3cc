// Reading a text file the command is given (a preset, an automation file) whole, with a
// bound: a file larger than kTextFileLimit is refused rather than read into memory, so that
// a device that never ends (/dev/zero, /dev/urandom) or a huge file by mistake ends in a
// message, not in exhausted memory.
#pragma once

#include <cstddef>
#include <string>

namespace sparvelune::tools {

// 16 MiB: thousands of times any preset or automation file a person or a script writes.
inline constexpr size_t kTextFileLimit = size_t{16} << 20;

// The bytes of path. what names the file's kind for messages ("preset file"). Throws Failure
// naming path when it cannot be read or holds more than kTextFileLimit bytes.
std::string ReadTextFile(const std::string& path, const std::string& what);

}  // namespace sparvelune::tools
