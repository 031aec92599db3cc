// Standard input: a look at a pipe's first bytes, and the copy of a FLAC stream.
#include "tools/sparvelune/standard_input.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tools/sparvelune/errors.h"

namespace sparvelune::tools {
namespace {

constexpr char kFlacMagic[] = {'f', 'L', 'a', 'C'};

bool IsPipe(int fd) {
  struct stat about {};
  return fstat(fd, &about) == 0 && S_ISFIFO(about.st_mode);
}

// The first bytes of the pipe on fd, left in it: tee(2) duplicates them into a pipe of our own,
// and only that copy is read. Fewer bytes when the writer closes sooner; none when tee cannot
// work on fd.
std::string PeekPipeBytes(int fd, size_t count) {
  int copy[2];
  if (pipe(copy) != 0) return "";
  std::string seen;
  for (;;) {
    const ssize_t got = tee(fd, copy[1], count, 0);  // waits for the first data
    if (got <= 0) break;
    seen.resize(static_cast<size_t>(got));
    if (read(copy[0], seen.data(), seen.size()) != got) {
      seen.clear();
      break;
    }
    if (seen.size() >= count) break;
    // Fewer bytes than asked for: wait for more, unless the writer has gone.
    pollfd about{fd, POLLIN, 0};
    if (poll(&about, 1, 0) == 1 && (about.revents & POLLHUP) != 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  close(copy[0]);
  close(copy[1]);
  return seen;
}

// An unnamed file in the temporary folder, removed when closed.
int UnnamedTemporaryFile(const std::filesystem::path& folder) {
  int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string pattern = (folder / "sparvelune-input.XXXXXX").string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  fd = mkstemp(name.data());
  if (fd >= 0) unlink(name.data());
  return fd;
}

int CopyToTemporaryFile(int from) {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  if (error) folder = "/tmp";
  const int to = UnnamedTemporaryFile(folder);
  const auto fail = [&](const char* what) {
    const std::string reason = std::strerror(errno);
    if (to >= 0) close(to);
    throw Failure("standard input: cannot " + std::string(what) + " the FLAC stream in " +
                  folder.string() + " (libsndfile reads FLAC from a file only): " + reason);
  };
  if (to < 0) fail("hold");
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t got = read(from, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) fail("read");
    if (got == 0) break;
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = write(to, buffer.data() + done, static_cast<size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) fail("copy");
      done += put;
    }
  }
  if (lseek(to, 0, SEEK_SET) != 0) fail("copy");
  return to;
}

}  // namespace

std::string PeekPipe(int fd, size_t count) { return IsPipe(fd) ? PeekPipeBytes(fd, count) : ""; }

InputDescriptor OpenStandardInput() {
  if (!IsPipe(STDIN_FILENO)) return {STDIN_FILENO, false};
  const std::string start = PeekPipeBytes(STDIN_FILENO, sizeof kFlacMagic);
  if (start.size() != sizeof kFlacMagic ||
      std::memcmp(start.data(), kFlacMagic, sizeof kFlacMagic) != 0) {
    return {STDIN_FILENO, false};
  }
  return {CopyToTemporaryFile(STDIN_FILENO), true};
}

}  // namespace sparvelune::tools
