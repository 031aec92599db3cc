// TempFile: a file written under a temporary name in its target's folder and renamed onto the
// target only when complete, so that a failed or interrupted run leaves no partial output.
// An interrupt (SIGINT, SIGTERM, SIGHUP) or a closed output pipe (SIGPIPE) removes every
// temporary file still open.
#pragma once

#include <string>

namespace sparvelune::tools {

class TempFile {
 public:
  // Creates ".NAME.XXXXXX" beside target; throws Failure naming target when the folder is
  // not writable.
  explicit TempFile(const std::string& target);
  ~TempFile();  // removes the temporary file unless committed
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  int fd() const { return descriptor; }
  const std::string& path() const { return temporaryPath; }
  // Closes fd, gives the file the permissions a new file gets and renames it onto the target,
  // replacing it. Throws Failure naming the target.
  void Commit();

  // Installs the interrupt handlers; call once at start.
  static void InstallInterruptCleanup();

 private:
  std::string targetPath;
  std::string temporaryPath;
  int descriptor = -1;
  int slot = -1;  // in the interrupt handler's table
  bool committed = false;
};

}  // namespace sparvelune::tools
