// Drawing the progress bar.
#include "tools/sparvelune/progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace sparvelune::tools {

// Sums the jobs' atomic counters and redraws one line on stderr from them, beginning a second
// after construction and once some job has published its total. Draw sets the drawn flag and
// Finish clears the line only if it is set; neither takes a lock for it, so both belong to one
// thread.
Progress::Progress(bool wanted)
    : drawing(wanted && isatty(STDERR_FILENO) == 1), started(std::chrono::steady_clock::now()) {}

void Progress::Draw() {
  if (!drawing) return;
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (elapsed < 1.0) return;
  int64_t done = 0, total = 0;
  for (const JobProgress& job : jobs) {
    done += job.done.load(std::memory_order_relaxed);
    total += job.total.load(std::memory_order_relaxed);
  }
  if (total <= 0) return;
  const double fraction = std::min(1.0, static_cast<double>(done) / static_cast<double>(total));
  constexpr int kWidth = 40;
  const int filled = static_cast<int>(fraction * kWidth);
  const std::string bar = std::string(static_cast<size_t>(filled), '#') +
                          std::string(static_cast<size_t>(kWidth - filled), '-');
  // At a fraction of 0.25 after 10 s this gives 10 * 0.75 / 0.25 = 30 s; a zero fraction would
  // divide by zero.
  const double remaining = fraction > 0.0 ? elapsed * (1.0 - fraction) / fraction : 0.0;
  std::fprintf(stderr, "\rrendering [%s] %3d%%  %.0f s left ", bar.c_str(),
               static_cast<int>(fraction * 100.0), remaining);
  std::fflush(stderr);
  drawn = true;
}

void Progress::Finish() {
  if (!drawn) return;
  std::fprintf(stderr, "\r%*s\r", 72, "");
  std::fflush(stderr);
  drawn = false;
}

}  // namespace sparvelune::tools
