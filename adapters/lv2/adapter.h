// Adapter: one LV2 plug-in instance, hosting one PlugIn through our host library exactly as
// any host of the effect interface would. It turns port values into SetParameter calls and
// each run into one Process call per piece of at most maxBlock samples.
//
// Threads, as the LV2 threading classes put them:
//   construction, Activate, destruction   instantiation class (may allocate)
//   Run, WorkResponse                     audio thread: no allocation, no lock, no I/O
//   Work                                  the host's worker thread
//
// Real-time scheme. Three parameters allocate inside SetParameter: the input delay (its high
// bound reallocates the delay line, and a low bound below the grain duration's high bound
// sets the grain duration), the grain duration (its high bound reallocates the grain buffers)
// and the maximum number of grains (the slots). A block in which one of them changed is not
// processed by the effect: Run puts every change of that block into one WorkRequest and asks
// the host to run it on its worker thread (work:schedule). Until the answer arrives the effect
// belongs to the worker: Run does not touch it and writes what the effect writes with no grain
// sounding (the mix of the dry input, or the input under bypass, or silence under mute), and
// takes no further control change. Every change of a block thus reaches the effect in index
// order, before the first Process after it, and Run itself never allocates. A host without the
// worker feature (an offline renderer such as lv2apply) gets those changes applied inside Run.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "adapters/lv2/ports.h"
#include "host/host.h"
#include "host/module.h"

namespace sparvelune::lv2 {

// Every control change of one block, handed to the worker thread. Plain bytes: the host copies
// it through its ring buffer.
struct WorkRequest {
  struct Change {
    int32_t parameter;
    double low;  // the value, or a range's low bound
    double high;
  };
  uint32_t count = 0;
  std::array<Change, kParameterCount> changes{};
};

// How the adapter reaches the host's worker; schedule null means the host has none.
struct WorkerLink {
  using Schedule = int (*)(void* handle, uint32_t size, const void* data);  // 0 on success
  Schedule schedule = nullptr;
  void* handle = nullptr;
};

class Adapter {
 public:
  // Creates the effect at the given rate, with maxBlock as its frame length, and fixes its
  // pins to 32-bit float. Throws std::bad_alloc (or the host library's errors).
  Adapter(double sampleRate, int32_t maxBlock, WorkerLink worker);
  ~Adapter();
  Adapter(const Adapter&) = delete;
  Adapter& operator=(const Adapter&) = delete;

  void ConnectPort(uint32_t port, void* data) noexcept;
  void Activate();
  void Run(uint32_t sampleCount) noexcept;

  // Worker thread: applies a WorkRequest; the caller then answers the audio thread.
  void Work(uint32_t size, const void* data) noexcept;
  // Audio thread: the worker's answer. Run also takes the effect back by itself once the
  // worker is done, so a lost answer cannot keep the effect away.
  void WorkResponse() noexcept;

  int32_t maxBlock() const { return blockLimit; }
  VXEffect* effect() const { return instance; }

 private:
  // Waits until no worker request holds the effect; false if one still does after a while.
  bool WaitForWorker() noexcept;
  // Reads the control ports; applies or schedules what changed since the last block.
  void TakeControlChanges() noexcept;
  // Lets std::bad_alloc pass: only buffer-size changes allocate.
  static void Apply(VXEffect& effect, const WorkRequest& request);
  void ProcessPieces(uint32_t sampleCount) noexcept;
  // What the effect writes with no grain sounding, while the worker holds it.
  void WriteWithoutEffect(uint32_t sampleCount) noexcept;
  double SentValue(int32_t parameter) const noexcept;

  int32_t blockLimit;
  WorkerLink worker;
  host::Module module;
  host::Host host;
  VXEffect* instance = nullptr;
  bool lentToWorker = false;          // audio thread only
  std::atomic<bool> workDone{false};  // set by the worker once the effect is free again

  std::array<float*, kPortCount> ports{};
  // The values of the control ports last passed to the effect (its defaults at first).
  std::array<float, kControlPortCount> sent{};
  std::vector<float> inputCopy;  // maxBlock samples: the effect reads its input from here
  HostBuffer inputRecord{}, leftRecord{}, rightRecord{};
  HostBuffer* inputs[1] = {&inputRecord};
  HostBuffer* outputs[2] = {&leftRecord, &rightRecord};
};

}  // namespace sparvelune::lv2
