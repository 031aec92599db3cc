// Bounded reading of a whole text file (see text_file.h).
#include "tools/sparvelune/text_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "tools/sparvelune/activity.h"
#include "tools/sparvelune/errors.h"

namespace sparvelune::tools {

// Reads blocks of 64 KiB until fread returns nothing, checking the total before each append, so an
// endless stream is abandoned at the limit; the file is closed on return and on throw.
std::string ReadTextFile(const std::string& path, const std::string& what) {
  const Activity step("reading the " + what + " " + path);
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                             std::fclose);
  if (!file) throw Failure(path + ": cannot read the " + what + ": " + std::strerror(errno));
  std::string text;
  char block[1 << 16];
  for (;;) {
    const size_t got = std::fread(block, 1, sizeof block, file.get());
    if (got == 0) break;
    // The subtraction cannot wrap, because text never grows past the limit. Exactly 16 MiB passes;
    // one byte more throws.
    if (got > kTextFileLimit - text.size()) {
      throw Failure(path + ": larger than 16 MiB, the limit of " + what +
                    "s (a device that never ends?); not read");
    }
    text.append(block, got);
  }
  // A zero count ends the loop at end of file and on a read error alike; ferror tells them apart.
  if (std::ferror(file.get())) {
    throw Failure(path + ": cannot read the " + what + ": " + std::strerror(errno));
  }
  return text;
}

}  // namespace sparvelune::tools
