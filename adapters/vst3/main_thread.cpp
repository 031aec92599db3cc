/*
 * Each platform brings its own Start, Stop and running. On Windows a shared table leads from timer
 * id to handler, since the callback can tell timers apart only by id; elsewhere the object keeps
 * the run loop it registered with. A nonzero id or non-null loop means running, so a repeated
 * Start or Stop does nothing. Start takes no reference on the handler, which must therefore live
 * until Stop.
 */
#include "adapters/vst3/main_thread.h"

#if defined(_WIN32)
#include <windows.h>

#include <array>
#endif

namespace sparvelune::vst3 {

#if defined(_WIN32)
namespace {

// The running timers, by id. Only the main thread starts, stops and runs them, so the table
// needs no lock; a fixed table allocates nothing.
struct Running {
  UINT_PTR id;
  v3_timer_handler** handler;
};
std::array<Running, 256> runningTimers{};

void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
  for (const Running& timer : runningTimers) {
    if (timer.id == id && timer.handler != nullptr) {
      reinterpret_cast<v3_timer_handler_cpp*>(*timer.handler)->timer.on_timer(timer.handler);
      // The handler may have started or stopped timers, so the table is not walked any further.
      return;
    }
  }
}

}  // namespace

bool MainThreadTimer::Start(v3_funknown**, v3_timer_handler** handler) noexcept {
  if (id != 0) return true;
  for (Running& slot : runningTimers) {
    // Id 0 marks a free slot; with all 256 taken, Start fails before making a system timer.
    if (slot.id != 0) continue;
    const UINT_PTR made = SetTimer(nullptr, 0, kTimerPeriodMs, &Tick);
    if (made == 0) return false;
    slot = {made, handler};
    id = made;
    target = handler;
    return true;
  }
  return false;
}

void MainThreadTimer::Stop() noexcept {
  if (id == 0) return;
  KillTimer(nullptr, id);
  for (Running& slot : runningTimers) {
    // A tick still queued after KillTimer then finds no entry and calls nothing.
    if (slot.id == id) slot = {};
  }
  id = 0;
  target = nullptr;
}

bool MainThreadTimer::running() const noexcept { return id != 0; }

#else

bool MainThreadTimer::Start(v3_funknown** source, v3_timer_handler** handler) noexcept {
  if (loop != nullptr) return true;
  if (source == nullptr || *source == nullptr || handler == nullptr) return false;
  v3_run_loop** found = nullptr;
  if ((*source)->query_interface(source, v3_run_loop_iid, reinterpret_cast<void**>(&found)) !=
          kResultOk ||
      found == nullptr) {
    return false;
  }
  auto* table = reinterpret_cast<v3_run_loop_cpp*>(*found);
  if (table->loop.register_timer(found, handler, kTimerPeriodMs) != kResultOk) {
    // The query handed over a reference, which a failed registration gives back.
    table->unref(found);
    return false;
  }
  loop = found;
  target = handler;
  return true;
}

void MainThreadTimer::Stop() noexcept {
  if (loop == nullptr) return;
  auto* table = reinterpret_cast<v3_run_loop_cpp*>(*loop);
  // Unregistering comes first, since the reference may be what keeps the loop alive.
  table->loop.unregister_timer(loop, target);
  table->unref(loop);
  loop = nullptr;
  target = nullptr;
}

bool MainThreadTimer::running() const noexcept { return loop != nullptr; }

#endif

}  // namespace sparvelune::vst3
