// Adapter: one LV2 plug-in instance, hosting one PlugIn through our host library exactly as
// any host of the effect interface would. It turns port values into SetParameter calls and
// each run into one Process call per piece of at most maxBlock samples.
//
// Threads, as the LV2 threading classes put them:
//   construction, Activate, destruction   instantiation class (may allocate)
//   Run, WorkResponse                     audio thread: no allocation, no lock, no I/O
//   Work                                  the host's worker thread
//
// Values end where the ports say. The effect holds some values back (the grain duration stays
// within the input delay's low bound; a range moved above its old high bound takes a second
// request), so after the changes of a block the ranges a coupling held back are requested
// again (host/coupled_values.h): lower the delay's low bound and raise it again, and the
// duration returns to its ports' values.
//
// Values that reallocate. The input delay's high bound, the grain duration's high bound and
// the maximum number of grains make the effect build buffers again and lose what they held (a
// new delay maximum clears the delay line). A change of one of them is applied only once its
// port has been steady for kSettleSeconds; until then the effect goes on with the old value,
// so a sweep of such a port keeps sounding and arrives once, at its end. Every other change
// reaches the effect before the block it arrives with. The first run after Activate does not
// wait: what the host set before it applies at once.
//
// Real-time scheme. A block whose changes make the effect allocate (a settled value, or a
// delay low bound that moves the grain duration) is not processed by the effect: Run puts the
// block's requested values into one WorkRequest and asks the host to apply it on its worker
// thread (work:schedule). Until the answer arrives the effect belongs to the worker: Run does
// not touch it and writes what the effect writes with no grain sounding (the mix of the dry
// input, or the input under bypass, or silence under mute), and takes no further control
// change. Run itself never allocates. A host without the worker feature (an offline renderer
// such as lv2apply) gets those changes applied inside Run.
//
// Seed. The seed port is read at activation (and once more in the first run, for hosts that
// set their ports only then): 0 gives a fresh seed from the system's entropy source, drawn in
// Activate; any other value seeds the generator as `sparvelune render --seed` does, so the
// same input, settings and seed give the same output. A later change waits for the next
// activation.
//
// Outputs. A sample that is not finite (runaway feedback with a high gain) is written as 0,
// so no infinity or NaN reaches the host's bus.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "adapters/lv2/ports.h"
#include "host/coupled_values.h"
#include "host/host.h"
#include "host/module.h"

namespace sparvelune::lv2 {

// The requested values of one block, handed to the worker thread. Plain bytes: the host copies
// it through its ring buffer.
struct WorkRequest {
  uint32_t changed = 0;  // bit i: parameter i changed in this block
  host::RequestedValues values{};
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
  Adapter(PortLayout layout, double sampleRate, int32_t maxBlock, WorkerLink worker);
  ~Adapter();
  Adapter(const Adapter&) = delete;
  Adapter& operator=(const Adapter&) = delete;

  void ConnectPort(uint32_t port, void* data) noexcept;
  // Applies the connected control ports' values, starts the effect and seeds it.
  void Activate();
  void Run(uint32_t sampleCount) noexcept;

  // Worker thread: applies a WorkRequest; the caller then answers the audio thread.
  void Work(uint32_t size, const void* data) noexcept;
  // Audio thread: the worker's answer. Run also takes the effect back by itself once the
  // worker is done, so a lost answer cannot keep the effect away.
  void WorkResponse() noexcept;

  int32_t maxBlock() const { return blockLimit; }
  VXEffect* effect() const { return instance; }
  uint32_t seed() const { return seedUsed; }

 private:
  // Waits until no worker request holds the effect; false if one still does after a while.
  bool WaitForWorker() noexcept;
  // The control ports' values, with an unconnected port or a NaN left as sent.
  std::array<float, kControlPortCount> ReadControls() const noexcept;
  // Reads the control ports; applies or schedules what changed since the last block.
  void TakeControlChanges(uint32_t sampleCount) noexcept;
  // Whether applying next (the ports' values to send) makes the effect allocate.
  bool Reallocates(const std::array<float, kControlPortCount>& next) noexcept;
  WorkRequest MakeRequest(const std::array<float, kControlPortCount>& next) const noexcept;
  // The requested values, then the restore of what a coupling held back. Lets
  // std::bad_alloc from the setters pass.
  static void Apply(VXEffect& effect, const WorkRequest& request);
  // The seed port's value as a seed: rounded and limited to 0 .. kLargestSeed.
  uint32_t RequestedSeed() const noexcept;
  void ProcessPieces(uint32_t sampleCount) noexcept;
  // The effect's input for n samples from offset: the input, or the mean of the two.
  const float* Input(uint32_t offset, uint32_t n) noexcept;
  // What the effect writes with no grain sounding, while the worker holds it.
  void WriteWithoutEffect(uint32_t sampleCount) noexcept;
  double SentValue(int32_t parameter) const noexcept;

  PortLayout layout;
  int32_t blockLimit;
  WorkerLink worker;
  host::Module module;
  host::Host host;
  VXEffect* instance = nullptr;
  bool lentToWorker = false;          // audio thread only
  std::atomic<bool> workDone{false};  // set by the worker once the effect is free again

  std::array<void*, kMostPorts> ports{};
  // The values of the control ports last passed to the effect (its defaults at first).
  std::array<float, kControlPortCount> sent{};
  // For the ports that settle: the value last seen and for how many samples it has held.
  std::array<float, kControlPortCount> seen{};
  std::array<uint64_t, kControlPortCount> steadyFor{};
  uint64_t settleSamples;
  bool firstRun = true;  // the first run after Activate applies every change at once

  uint32_t seedRequested = 0;  // the seed port's value the seed was chosen for
  uint32_t freshSeed = 0;      // drawn in Activate, for a seed port of 0
  uint32_t seedUsed = 0;

  std::vector<float> inputCopy;  // maxBlock samples: the effect reads its input from here
  HostBuffer inputRecord{}, leftRecord{}, rightRecord{};
  HostBuffer* inputs[1] = {&inputRecord};
  HostBuffer* outputs[2] = {&leftRecord, &rightRecord};
};

}  // namespace sparvelune::lv2
