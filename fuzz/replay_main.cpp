// Runs a fuzz target over files and folders of inputs, without the fuzzing engine: the
// committed seed corpus and every input that once crashed are replayed by CTest in the
// ordinary builds (native, 32-bit, sanitizers, valgrind). Each input has a time limit, as
// under the fuzzer: one that runs longer (a hang) is named and ends the replay with status 1.
// The limit is kInputSeconds, or SPARVELUNE_REPLAY_SECONDS when set; on Windows, which has
// no alarm, only CTest's limit on the whole replay holds.
#if !defined(_WIN32)
#include <signal.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

#if !defined(_WIN32)
// Under valgrind the slowest seed takes some seconds; a hang takes forever.
constexpr unsigned kInputSeconds = 120;

// The input being replayed, for the alarm's message (fixed storage: the handler only reads).
char current[4096];

extern "C" void ReportHang(int) {
  const char prefix[] = "replay: an input took longer than its time limit (a hang): ";
  [[maybe_unused]] ssize_t n = write(STDERR_FILENO, prefix, sizeof prefix - 1);
  n = write(STDERR_FILENO, current, std::strlen(current));
  n = write(STDERR_FILENO, "\n", 1);
  _exit(1);
}

unsigned InputSeconds() {
  const char* given = std::getenv("SPARVELUNE_REPLAY_SECONDS");
  const long seconds = given != nullptr ? std::strtol(given, nullptr, 10) : 0;
  return seconds > 0 ? static_cast<unsigned>(seconds) : kInputSeconds;
}

// Starts the time limit of the input file, or (with no file) stops it.
void LimitTime(const std::filesystem::path* file) {
  if (file == nullptr) {
    alarm(0);
    return;
  }
  std::snprintf(current, sizeof current, "%s", file->string().c_str());
  alarm(InputSeconds());
}
#else
void LimitTime(const std::filesystem::path*) {}
#endif

void Replay(const std::filesystem::path& file) {
  std::ifstream stream(file, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(stream)),
                                   std::istreambuf_iterator<char>());
  LimitTime(&file);
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  LimitTime(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
#if !defined(_WIN32)
  signal(SIGALRM, ReportHang);
#endif
  int replayed = 0;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path path(argv[i]);
    if (std::filesystem::is_directory(path)) {
      for (const auto& entry : std::filesystem::directory_iterator(path)) {
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') {
          Replay(entry.path());
          ++replayed;
        }
      }
    } else if (std::filesystem::exists(path)) {
      Replay(path);
      ++replayed;
    }
  }
  std::printf("replayed %d inputs\n", replayed);
  return replayed > 0 ? 0 : 1;
}
