// A small VST3 host of our own for the tests, on the same interface headers as the plug-in:
// loads a module by path (ModuleEntry or InitDll, GetPluginFactory), offers a host context
// with a run loop whose timers the test runs by hand, memory streams, parameter changes, and
// drives one component through the calls a host makes. It counts the plug-in's calls into the
// host, and those made while process runs.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "adapters/vst3/travesty.h"
#include "support/stereo_samples.h"

namespace sparvelune::testing {

// The result codes (kResultOk, kNoInterface, ...).
using namespace sparvelune::vst3;

// The loaded module and its factory.
class Vst3Library {
 public:
  // Throws std::runtime_error when the file does not load or lacks an entry point.
  explicit Vst3Library(const std::string& path);
  ~Vst3Library();
  Vst3Library(const Vst3Library&) = delete;
  Vst3Library& operator=(const Vst3Library&) = delete;

  v3_plugin_factory** factory() const { return pluginFactory; }
  v3_plugin_factory_cpp* table() const {
    return reinterpret_cast<v3_plugin_factory_cpp*>(*pluginFactory);
  }
  // Whether the module exports a symbol of this name.
  bool Exports(const char* name) const;

 private:
  void* handle = nullptr;
  v3_plugin_factory** pluginFactory = nullptr;
};

// The host context (IHostApplication) and, when offered, its run loop (IRunLoop).
class Vst3TestHost {
 public:
  explicit Vst3TestHost(bool offerRunLoop = true);
  Vst3TestHost(const Vst3TestHost&) = delete;
  Vst3TestHost& operator=(const Vst3TestHost&) = delete;

  v3_funknown** context() { return reinterpret_cast<v3_funknown**>(&application); }
  // Calls every registered timer once, as the run loop would.
  void RunTimers();
  size_t timerCount() const { return timers.size(); }

  bool offersRunLoop;
  std::atomic<int> calls{0};
  std::atomic<int> callsInProcess{0};
  std::atomic<bool> inProcess{false};

 private:
  template <class Table>
  struct Object {
    const Table* table;
    Vst3TestHost* owner;
  };
  void Note();

  v3_host_application_cpp applicationTable{};
  v3_run_loop_cpp loopTable{};
  Object<v3_host_application_cpp> application{&applicationTable, this};
  Object<v3_run_loop_cpp> loop{&loopTable, this};
  std::vector<v3_timer_handler**> timers;
};

// An IBStream over bytes in memory; reads hand out at most chunk bytes each.
class MemoryStream {
 public:
  explicit MemoryStream(std::vector<uint8_t> content = {}, size_t chunk = SIZE_MAX);
  v3_bstream** stream() { return reinterpret_cast<v3_bstream**>(&object); }
  std::vector<uint8_t> bytes;
  size_t position = 0;
  size_t chunk;

 private:
  struct Object {
    const v3_bstream_cpp* table;
    MemoryStream* owner;
  };
  v3_bstream_cpp table{};
  Object object{&table, this};
};

// IParameterChanges for one process call: queues and points made room for beforehand, so that
// process allocates nothing on the host's side either.
class ParameterChanges {
 public:
  ParameterChanges();
  ParameterChanges(const ParameterChanges&) = delete;
  ParameterChanges& operator=(const ParameterChanges&) = delete;
  // Adds a point to the queue of id (a new queue for a new id).
  void Add(v3_param_id id, int32_t offset, double normalised);
  void Clear();
  bool empty() const { return queueCount == 0; }
  v3_param_changes** changes() { return reinterpret_cast<v3_param_changes**>(&object); }

 private:
  static constexpr size_t kQueues = 64;
  static constexpr size_t kPoints = 512;
  struct Queue {
    const v3_param_value_queue_cpp* table;
    ParameterChanges* owner;
    v3_param_id id;
    int32_t count;
    std::array<std::pair<int32_t, double>, kPoints> points;
  };
  struct Object {
    const v3_param_changes_cpp* table;
    ParameterChanges* owner;
  };
  v3_param_changes_cpp changesTable{};
  v3_param_value_queue_cpp queueTable{};
  Object object{&changesTable, this};
  std::vector<Queue> queues;
  int32_t queueCount = 0;
};

// One component, with its processor and controller faces.
class Vst3Instance {
 public:
  // Throws std::runtime_error when the class does not create or initialise.
  Vst3Instance(const Vst3Library& library, Vst3TestHost& host, const v3_tuid classId);
  ~Vst3Instance();
  Vst3Instance(const Vst3Instance&) = delete;
  Vst3Instance& operator=(const Vst3Instance&) = delete;

  v3_component** component() const { return componentObject; }
  v3_audio_processor** processor() const { return processorObject; }
  v3_edit_controller** controller() const { return controllerObject; }
  v3_component_cpp* componentTable() const;
  v3_audio_processor_cpp* processorTable() const;
  v3_edit_controller_cpp* controllerTable() const;
  uint32_t inputChannels() const { return channelsIn; }

  v3_result Setup(double sampleRate, int32_t maxBlock, int32_t sampleSize = V3_SAMPLE_32,
                  int32_t mode = V3_REALTIME);
  v3_result Activate(bool state);

  // One process call of frames samples: inputs[c] per input channel, left and right receive
  // the output (inputs and left null: no buses, for a call that only passes changes). context,
  // when not null, is passed as the process context.
  v3_result Process(const float* const* inputs, float* left, float* right, int32_t frames,
                    ParameterChanges* changes = nullptr, v3_process_context* context = nullptr);
  v3_result Process64(const double* const* inputs, double* left, double* right, int32_t frames,
                      ParameterChanges* changes = nullptr);

  // The controller's value of id, normalised and plain.
  double Normalised(v3_param_id id) const;
  double Plain(v3_param_id id) const;
  double ToNormalised(v3_param_id id, double plain) const;

  // The component's state, and loading one (through a stream handing out chunk bytes a read).
  std::vector<uint8_t> Save() const;
  v3_result Load(const std::vector<uint8_t>& bytes, size_t chunk = SIZE_MAX);
  v3_result LoadController(const std::vector<uint8_t>& bytes);

  // With countAllocations set, the heap allocations made inside process are added up here.
  bool countAllocations = false;
  uint64_t allocationsInProcess = 0;

 private:
  v3_result Run(v3_process_data& data);

  Vst3TestHost& owner;
  v3_component** componentObject = nullptr;
  v3_audio_processor** processorObject = nullptr;
  v3_edit_controller** controllerObject = nullptr;
  uint32_t channelsIn = 1;
  int32_t sampleSize = V3_SAMPLE_32;
  std::vector<float*> inputs32, outputs32;
  std::vector<double*> inputs64, outputs64;
};

// Renders input (per channel) through an active instance in blocks of blockSize, with the
// changes given at absolute sample times (plain values); returns left and right.
struct TimedChange {
  uint64_t time;
  v3_param_id id;
  double plain;
};
using Vst3Output = StereoSamples;
Vst3Output RenderBlocks(Vst3Instance& instance, const std::vector<std::vector<float>>& input,
                        uint32_t blockSize, const std::vector<TimedChange>& changes = {});

}  // namespace sparvelune::testing
