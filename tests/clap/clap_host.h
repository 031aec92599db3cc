// A small CLAP host of our own for the tests: loads a .clap by path, walks its factory and
// drives one plug-in instance through the calls a host makes (init, activate, process with
// parameter events, flush, state, the timer and main-thread callbacks). It counts every call
// the plug-in makes into the host, and those made while process runs.
#pragma once

#include <clap/entry.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/timer-support.h>
#include <clap/plugin-factory.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "support/stereo_samples.h"

namespace sparvelune::testing {

// The loaded .clap: its entry, initialised, and its plug-in factory.
class ClapLibrary {
 public:
  // Throws std::runtime_error when the file does not load or has no usable entry.
  explicit ClapLibrary(const std::string& path);
  ~ClapLibrary();
  ClapLibrary(const ClapLibrary&) = delete;
  ClapLibrary& operator=(const ClapLibrary&) = delete;

  const clap_plugin_entry_t* entry() const { return entryPoint; }
  const clap_plugin_factory_t* factory() const { return pluginFactory; }

 private:
  void* handle = nullptr;
  const clap_plugin_entry_t* entryPoint = nullptr;
  const clap_plugin_factory_t* pluginFactory = nullptr;
};

// The host side: what it offers and what it was asked.
class ClapTestHost {
 public:
  explicit ClapTestHost(bool offerTimers = true);
  ClapTestHost(const ClapTestHost&) = delete;
  ClapTestHost& operator=(const ClapTestHost&) = delete;

  const clap_host_t* clap() const { return &host; }

  bool offersTimers;
  std::atomic<int> calls{0};           // every call into the host
  std::atomic<int> callsInProcess{0};  // those made while process or flush ran
  std::atomic<int> requestCallbacks{0};
  std::atomic<int> requestRestarts{0};
  std::atomic<int> rescans{0};
  std::atomic<int> timersRegistered{0};
  std::atomic<bool> inProcess{false};

 private:
  static ClapTestHost* Of(const clap_host_t* host);
  void Note();

  clap_host_t host{};
  clap_host_timer_support_t timerSupport{};
  clap_host_params_t params{};
};

// Parameter events for one process call, kept in time order.
class EventList {
 public:
  EventList();
  void Add(uint32_t time, clap_id id, double value);
  // Any other event: the plug-in must skip it.
  void AddForeign(uint32_t time);
  const clap_input_events_t* clap() const { return &list; }
  bool empty() const { return events.empty(); }
  void Clear() { events.clear(); }

 private:
  struct Entry {
    clap_event_param_value_t event;
  };
  std::vector<Entry> events;
  clap_input_events_t list{};
};

// One plug-in instance. Buffers for process are made at activation, so that process itself
// allocates nothing on the host's side either.
class ClapInstance {
 public:
  ClapInstance(const ClapLibrary& library, ClapTestHost& host, const char* id);
  ~ClapInstance();
  ClapInstance(const ClapInstance&) = delete;
  ClapInstance& operator=(const ClapInstance&) = delete;

  const clap_plugin_t* plugin() const { return instance; }
  const clap_plugin_params_t* params() const { return paramsExtension; }
  const clap_plugin_state_t* state() const { return stateExtension; }
  const clap_plugin_audio_ports_t* audioPorts() const { return portsExtension; }
  const clap_plugin_latency_t* latency() const { return latencyExtension; }
  const clap_plugin_timer_support_t* timers() const { return timerExtension; }
  uint32_t inputChannels() const { return channelsIn; }

  bool Activate(double sampleRate, uint32_t maxFrames);
  void Deactivate();
  bool active() const { return isActive; }

  // One process call of frames samples: inputs[c] per input channel (frames samples each),
  // left and right receive the output. With wide set, the buffers are 64-bit.
  clap_process_status Process(const float* const* inputs, float* left, float* right,
                              uint32_t frames, const EventList& events);
  clap_process_status Process64(const double* const* inputs, double* left, double* right,
                                uint32_t frames, const EventList& events);
  void Flush(const EventList& events);
  // What the host's timer and main-thread callback would do.
  void RunMainThread();

  double Value(clap_id id) const;
  std::vector<uint8_t> Save() const;

  // The transport given to process, or null (no transport).
  const clap_event_transport_t* transport = nullptr;

  // With countAllocations set, the heap allocations made inside process are added up here.
  bool countAllocations = false;
  uint64_t allocationsInProcess = 0;
  // Loads bytes through a stream that hands out at most chunk bytes per read; consumed
  // receives how many bytes the plug-in read.
  bool Load(const std::vector<uint8_t>& bytes, size_t chunk = SIZE_MAX, size_t* consumed = nullptr);

 private:
  clap_process_status ProcessBuffers(const clap_audio_buffer_t& in, clap_audio_buffer_t& out,
                                     uint32_t frames, const EventList& events);
  clap_process_status CountedProcess(const clap_process_t& process);

  ClapTestHost& owner;
  const clap_plugin_t* instance = nullptr;
  const clap_plugin_params_t* paramsExtension = nullptr;
  const clap_plugin_state_t* stateExtension = nullptr;
  const clap_plugin_audio_ports_t* portsExtension = nullptr;
  const clap_plugin_latency_t* latencyExtension = nullptr;
  const clap_plugin_timer_support_t* timerExtension = nullptr;
  uint32_t channelsIn = 1;
  bool isActive = false;
  int64_t steadyTime = 0;
  std::vector<float*> inputs32, outputs32;
  std::vector<double*> inputs64, outputs64;
};

// Renders input (per channel) through an active instance in blocks of blockSize, with the
// events given at absolute sample times; returns left and right.
struct TimedEvent {
  uint64_t time;
  clap_id id;
  double value;
};
using Rendered = StereoSamples;
Rendered RenderBlocks(ClapInstance& instance, const std::vector<std::vector<float>>& input,
                      uint32_t blockSize, const std::vector<TimedEvent>& events = {});

}  // namespace sparvelune::testing
