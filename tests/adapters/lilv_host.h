// A small LV2 host on lilv for tests: loads the build's bundle, instantiates a plug-in with
// the features a real-time host gives (URID map, options with the maximum block length,
// bounded block length, and a worker), connects buffers by port symbol and runs blocks.
//
// The worker is driven by hand: the plug-in's schedule_work only queues the request (into
// memory reserved beforehand, as a real host's ring buffer); RunWork() then does what the
// host's worker thread would, and the responses reach the plug-in at the end of the next
// Run, on the audio thread, as hosts deliver them. With threadedWorker a thread of its own
// runs the requests as they come, concurrently with Run, as in a real-time host.
#pragma once

#include <lilv/lilv.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sdk/vx_effect.h"

namespace sparvelune::testing {

class Lv2TestHost {
 public:
  struct Options {
    double sampleRate = 48000.0;
    int32_t maxBlock = 256;
    bool worker = true;
    bool threadedWorker = false;
    const char* uri = "urn:sparvelune:lv2";  // or "urn:sparvelune:lv2:stereo"
  };

  explicit Lv2TestHost(Options chosen);
  ~Lv2TestHost();
  Lv2TestHost(const Lv2TestHost&) = delete;
  Lv2TestHost& operator=(const Lv2TestHost&) = delete;

  const LilvPlugin* plugin() const { return plug; }
  LilvWorld* world() const { return lilvWorld; }
  bool instantiated() const { return instance != nullptr; }

  // The port's index by symbol; fails the test (and returns 0) for an unknown symbol.
  uint32_t Port(const std::string& symbol) const;
  void SetControl(const std::string& symbol, float value);
  float Control(const std::string& symbol) const;
  // Connects an audio output to another buffer (for in-place processing).
  void ConnectAudio(const std::string& symbol, float* data);

  void Activate();
  // The effect inside the plug-in instance, to read the values it stores (the test program is
  // built from the same adapter sources as the plug-in).
  VXEffect* effect() const;
  // One run of n samples (n at most the buffers' capacity): the plug-in reads input and
  // writes left and right. Delivers the worker's pending responses after the run.
  void Run(uint32_t n);
  // Runs the queued worker requests, as the host's worker thread would.
  void RunWork();
  // The next run gets a time:Position with this tempo on the plug-in's atom input (which
  // otherwise carries an empty sequence).
  void SetTempo(float beatsPerMinute);
  uint32_t scheduledWork() const { return scheduled; }
  // While set, schedule_work answers that the host's queue is full.
  bool refuseWork = false;

  // capacity samples each; inputRight only feeds the stereo plug-in's second input
  std::vector<float> input, inputRight, left, right;

 private:
  static LV2_URID Map(LV2_URID_Map_Handle handle, const char* uri);
  static LV2_Worker_Status Schedule(LV2_Worker_Schedule_Handle handle, uint32_t size,
                                    const void* data);
  static LV2_Worker_Status Respond(LV2_Worker_Respond_Handle handle, uint32_t size,
                                   const void* data);

  struct Message {
    uint32_t size = 0;
    std::array<uint8_t, 4096> data{};
  };

  Options settings;
  LilvWorld* lilvWorld = nullptr;
  const LilvPlugin* plug = nullptr;
  LilvInstance* instance = nullptr;
  const LV2_Worker_Interface* workerInterface = nullptr;

  std::vector<std::string> uris;
  LV2_URID_Map map{};
  int32_t maxBlockValue = 0;
  std::array<LV2_Options_Option, 2> options{};
  LV2_Worker_Schedule schedule{};
  LV2_Feature mapFeature{}, optionsFeature{}, boundedFeature{}, scheduleFeature{};
  std::vector<const LV2_Feature*> features;

  std::vector<float> controls;  // one value per port
  void ClearPosition();
  std::vector<uint64_t> position;  // the atom input's sequence, 8-byte aligned
  void WorkerThread();

  std::vector<Message> requests, responses;
  size_t requestCount = 0, responseCount = 0;
  uint32_t scheduled = 0;
  std::mutex queueLock;  // requests and responses, with a threaded worker
  std::condition_variable queued;
  bool stopping = false;
  std::thread worker;
};

}  // namespace sparvelune::testing
