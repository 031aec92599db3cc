// A timer on the host's main thread, for the work that may not run on the audio thread.
//   Linux: the host's IRunLoop, which a host offers through its host context or its component
//          handler; the timer calls the handler's onTimer.
//   Windows: a thread timer of the thread that starts it (the host's main thread, which runs
//          a message loop), calling the handler's onTimer from that loop.
// Start and Stop run on the main thread.
#pragma once

#include <cstdint>

#include "adapters/vst3/travesty.h"

namespace sparvelune::vst3 {

inline constexpr uint32_t kTimerPeriodMs = 20;

class MainThreadTimer {
 public:
  MainThreadTimer() = default;
  ~MainThreadTimer() { Stop(); }
  MainThreadTimer(const MainThreadTimer&) = delete;
  MainThreadTimer& operator=(const MainThreadTimer&) = delete;

  // Starts calling handler every kTimerPeriodMs, through a run loop that source offers (on
  // Linux; source is ignored on Windows). True when running (it may run already).
  bool Start(v3_funknown** source, v3_timer_handler** handler) noexcept;
  void Stop() noexcept;
  bool running() const noexcept;

 private:
#if defined(_WIN32)
  uintptr_t id = 0;
#else
  v3_run_loop** loop = nullptr;
#endif
  v3_timer_handler** target = nullptr;
};

}  // namespace sparvelune::vst3
