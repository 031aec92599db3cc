// Adapter: one LV2 plug-in instance, a translation of the LV2 ports onto the plug-in core
// (host/plugin_core.h), which hosts the effect and keeps every rule a plug-in format shares.
// What a host sees of it (control changes and their settle time, the worker, bypass, tempo,
// the seed, the block length) is described once, in README.md, "LV2 plug-in".
//
// Threads, as the LV2 threading classes put them:
//   construction, Activate, destruction   instantiation class (may allocate)
//   Run, WorkResponse                     audio thread: no allocation, no lock, no I/O
//   Work                                  the host's worker thread
//
// Each run passes the control ports that changed to the core before the block; a change that
// reallocates is scheduled on the worker (Work services the core's request), or applied inside
// run for a host without one. The host's tempo comes in time:Position objects on the control
// atom input, the last one of a run counting. The seed port is read at activation and once
// more in the first run. While the editor says it is open (control atom port), each run passes
// the effect's grain feed to the notify atom port (adapters/lv2/feed_ports.h); while none is
// open the effect has no feed attached.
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
