// What an output path names (see output_target.h).
#include "tools/sparvelune/output_target.h"

#include <sys/stat.h>

namespace sparvelune::tools {
namespace {

OutputTarget KindOf(mode_t mode) {
  if (S_ISREG(mode)) return OutputTarget::File;
  if (S_ISDIR(mode)) return OutputTarget::Folder;
  if (S_ISCHR(mode) || S_ISFIFO(mode)) return OutputTarget::Stream;
  return OutputTarget::Other;
}

}  // namespace

OutputTarget TargetOf(const std::string& path) {
  struct stat entry {};
  // Nothing there, or a path that cannot be looked at: the output's own creation reports why.
  if (lstat(path.c_str(), &entry) != 0) return OutputTarget::New;
  if (!S_ISLNK(entry.st_mode)) return KindOf(entry.st_mode);
  struct stat target {};
  if (stat(path.c_str(), &target) != 0) return OutputTarget::Link;  // dangling
  const OutputTarget kind = KindOf(target.st_mode);
  return kind == OutputTarget::File ? OutputTarget::Link : kind;
}

std::string OtherTargetKind(const std::string& path) {
  struct stat target {};
  if (stat(path.c_str(), &target) == 0 && S_ISBLK(target.st_mode)) return "a block device";
  return "a socket";
}

}  // namespace sparvelune::tools
