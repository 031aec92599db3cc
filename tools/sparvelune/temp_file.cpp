// Temporary files renamed into place, and their removal on interrupt.
#include "tools/sparvelune/temp_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <vector>

#include "tools/sparvelune/errors.h"

namespace sparvelune::tools {
namespace {

// Paths the interrupt handler removes. Fixed storage: the handler may only read it.
constexpr int kSlots = 1024;  // two files for each of at most 256 jobs, with room
constexpr size_t kPathRoom = 4096;
char slotPaths[kSlots][kPathRoom];
std::atomic<bool> slotUsed[kSlots];

int TakeSlot(const std::string& path) {
  if (path.size() >= kPathRoom) return -1;
  for (int i = 0; i < kSlots; ++i) {
    bool expected = false;
    if (slotUsed[i].compare_exchange_strong(expected, true)) {
      std::memcpy(slotPaths[i], path.c_str(), path.size() + 1);
      std::atomic_signal_fence(std::memory_order_seq_cst);
      return i;
    }
  }
  return -1;
}

void ReleaseSlot(int slot) {
  if (slot >= 0) slotUsed[slot].store(false);
}

extern "C" void RemoveTemporariesAndExit(int signal) {
  for (int i = 0; i < kSlots; ++i) {
    if (slotUsed[i].load()) unlink(slotPaths[i]);
  }
  _exit(128 + signal);
}

mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Read once, before any thread starts (umask can only be read by setting it).
mode_t FileMode() {
  static const mode_t mode = NewFileMode();
  return mode;
}

}  // namespace

void TempFile::InstallInterruptCleanup() {
  FileMode();
  // SIGPIPE too: a reader of standard output that goes away (| head) ends the render as an
  // interrupt does.
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    std::signal(signal, RemoveTemporariesAndExit);
  }
}

TempFile::TempFile(const std::string& target) : targetPath(target) {
  const std::filesystem::path path(target);
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  std::string hidden(1, '.');
  hidden.append(path.filename().string()).append(".XXXXXX");
  const std::string pattern = (folder / hidden).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  descriptor = mkstemp(name.data());
  if (descriptor < 0) {
    throw Failure(target + ": cannot write in " + folder.string() + ": " + std::strerror(errno));
  }
  temporaryPath = name.data();
  slot = TakeSlot(temporaryPath);
}

TempFile::~TempFile() {
  if (descriptor >= 0) close(descriptor);
  if (!committed) unlink(temporaryPath.c_str());
  ReleaseSlot(slot);
}

void TempFile::Commit() {
  const int closed = close(descriptor);
  descriptor = -1;
  if (closed != 0) throw Failure(targetPath + ": cannot write: " + std::strerror(errno));
  if (chmod(temporaryPath.c_str(), FileMode()) != 0 ||
      std::rename(temporaryPath.c_str(), targetPath.c_str()) != 0) {
    throw Failure(targetPath + ": cannot write: " + std::strerror(errno));
  }
  committed = true;
}

}  // namespace sparvelune::tools
