// A progress bar on stderr for renders that take more than about a second, drawn only when
// stderr is a terminal. Jobs count their samples; a watcher thread draws the sum.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>

namespace sparvelune::tools {

struct JobProgress {
  std::atomic<int64_t> done{0};
  std::atomic<int64_t> total{0};  // 0 until the job knows its length
};

class Progress {
 public:
  explicit Progress(bool wanted);  // draws nothing unless wanted and stderr is a terminal

  JobProgress& AddJob() { return jobs.emplace_back(); }
  bool enabled() const { return drawing; }
  // Redraws the bar (after the first second); call from one thread only.
  void Draw();
  // Clears the bar's line.
  void Finish();

 private:
  bool drawing;
  bool drawn = false;
  std::chrono::steady_clock::time_point started;
  std::deque<JobProgress> jobs;  // stable addresses
};

}  // namespace sparvelune::tools
