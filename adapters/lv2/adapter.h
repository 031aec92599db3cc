// Adapter: one LV2 plug-in instance, a translation of the LV2 ports onto the plug-in core
// (host/plugin_core.h), which hosts the effect and keeps every rule a plug-in format shares.
//
// Threads, as the LV2 threading classes put them:
//   construction, Activate, destruction   instantiation class (may allocate)
//   Run, WorkResponse                     audio thread: no allocation, no lock, no I/O
//   Work                                  the host's worker thread
//
// Control ports. Each run reads the control ports and passes the values that changed to the
// core before the block (an unconnected port or a NaN leaves its value as it was). Values
// that reallocate settle for 80 ms and are then applied on the host's worker thread
// (work:schedule), whose Work call services the core's request; a host without the worker
// feature (an offline renderer such as lv2apply) gets them applied inside run. The first run
// after Activate does not wait: what the host set before it applies at once.
//
// Bypass. The effect bypasses while the bypass port is on or the host's `enabled` port is 0.
//
// Tempo. The tempo ports are the core's tempo values; the host's tempo comes in time:Position
// objects on the control atom input (read once per run, the last one counting), and stays
// 120 BPM while none has come.
//
// Seed. The seed port is read at activation (and once more in the first run, for hosts that
// set their ports only then): 0 gives a fresh seed, any other value seeds the generator as
// `sparvelune render --seed` does. A later change waits for the next activation.
//
// Editor. While the editor says it is open (control atom port), the effect writes its grain
// feed and each run passes what arrived to the notify atom port (adapters/lv2/feed_ports.h);
// while none is open the effect has no feed attached.
#pragma once

#include <array>
#include <cstdint>

#include "adapters/lv2/feed_ports.h"
#include "adapters/lv2/ports.h"
#include "host/plugin_core.h"
#include "sdk/grain_feed.h"

namespace sparvelune::lv2 {

// How the adapter reaches the host's worker; schedule null means the host has none.
struct WorkerLink {
  using Schedule = int (*)(void* handle, uint32_t size, const void* data);  // 0 on success
  Schedule schedule = nullptr;
  void* handle = nullptr;
};

// The URIDs the atom input is read with, from the host's urid:map; all 0 without one (the
// input is then ignored).
struct PositionUrids {
  uint32_t atomObject = 0, atomBlank = 0, atomFloat = 0, atomDouble = 0;
  uint32_t timePosition = 0, beatsPerMinute = 0;
};

class Adapter {
 public:
  // Creates the effect at the given rate, with maxBlock as its largest block. Throws
  // std::bad_alloc (or the host library's errors).
  // feedUrids: for the editor's atom ports (none usable: no feed); positionUrids: for the
  // host's time:Position on the control port (none usable: no tempo from the host).
  Adapter(PortLayout layout, double sampleRate, int32_t maxBlock, WorkerLink worker,
          FeedUrids feedUrids = {}, PositionUrids positionUrids = {});
  Adapter(const Adapter&) = delete;
  Adapter& operator=(const Adapter&) = delete;

  void ConnectPort(uint32_t port, void* data) noexcept;
  // Applies the connected control ports' values, starts the effect and seeds it. Throws
  // std::bad_alloc; the instance then writes silence until an Activate succeeds.
  void Activate();
  void Run(uint32_t sampleCount) noexcept;

  // Worker thread: carries out the core's request.
  void Work() noexcept;

  int32_t maxBlock() const { return blockLimit; }
  VXEffect* effect() const { return core.effect(); }
  uint32_t seed() const { return core.seedInUse(); }

 private:
  static bool Schedule(void* context) noexcept;
  // Passes the control ports that changed since the last call to the core.
  void ReadControls() noexcept;
  // The tempo of the last time:Position on the atom input, if any.
  void ReadPosition() noexcept;

  PortLayout layout;
  double rate;
  int32_t blockLimit;
  WorkerLink worker;
  PositionUrids positionUrids;
  FeedUrids feedUrids;
  // The editor's feed, before the core so that it outlives the effect that writes into it.
  GrainFeed feed;
  bool editorOpen = false;
  host::PlugInCore core;
  bool firstRun = true;

  std::array<void*, kMostPorts> ports{};
  // The control ports' values last seen: the table's values, the seed, enabled, the tempo
  // values.
  static constexpr size_t kValuePorts = kControlPortCount + 2 + kTempoPortCount;
  std::array<float, kValuePorts> seen{};
};

}  // namespace sparvelune::lv2
