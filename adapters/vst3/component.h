// Component: one instance of a Sparvelune class. It is the processor and its own edit
// controller in one object, which hosts reach through its interfaces (faces): IComponent,
// IAudioProcessor, IEditController, IUnitInfo, IProcessContextRequirements, and on Linux the
// ITimerHandler the host's run loop calls. All faces share one reference count.
//
// The sound comes from host::PlugInCore; this object only translates the format's calls:
//   - buses: mono (or stereo) in, stereo out; other arrangements are refused;
//   - IParameterChanges: every point of every queue becomes a value change at its offset;
//   - ProcessContext: the tempo, for the values synced to it;
//   - IBStream: the core's state, on the component; the controller reads the same state;
//   - the built-in presets: a program list of the root unit (programs.h).
//
// Threads, as hosts call them:
//   initialize, terminate, setActive, setupProcessing, setBusArrangements, getState,
//   setState, the controller's calls, onTimer                       main thread
//   process, setProcessing                                           audio thread: no
//                                                                    allocation, no lock,
//                                                                    no host call
//
// The controller's values (what getParamNormalized answers) are a mirror of the core's: a
// value a host sets on the controller shows there at once, and reaches the sound only through
// process (or a state), as the format has it. Every change process applies shows there too.
//
// Values that reallocate are applied by the core off the audio thread (host/plugin_core.h), here
// on the host's main thread through a timer (main_thread.h); README.md, "VST3 plug-in", tells
// which timer each system gives and what a host without one, or processing offline, gets.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "adapters/vst3/classes.h"
#include "adapters/vst3/editor_view.h"
#include "adapters/vst3/main_thread.h"
#include "adapters/vst3/param_changes.h"
#include "adapters/vst3/travesty.h"
#include "host/plugin_core.h"
#include "host/plugin_values.h"

namespace sparvelune::vst3 {

class Component final : public ViewOwner {
 public:
  // A new instance holding one reference, or null when memory runs out.
  static Component* Create(const ClassInfo& kind) noexcept;

  v3_result QueryInterface(const v3_tuid iid, void** obj) noexcept;
  uint32_t Ref() noexcept;
  uint32_t Unref() noexcept;

  // ViewOwner: what the editor's view (editor_view.h) asks of its component.
  void BeginEdit(v3_param_id id) noexcept override;
  void PerformEdit(v3_param_id id, double normalised) noexcept override;
  void EndEdit(v3_param_id id) noexcept override;
  double ShownValue(size_t position) const noexcept override {
    return position < shown.size() ? shown[position].load(std::memory_order_relaxed) : 0.0;
  }
  void ShowValue(size_t position, double plain) noexcept override {
    if (position < shown.size()) shown[position].store(plain, std::memory_order_relaxed);
  }
  host::PlugInCore& Core() noexcept override { return core; }
  GrainFeed& Feed() override;
  void RetainOwner() noexcept override { Ref(); }
  void ReleaseOwner() noexcept override { Unref(); }

  // A face: the object a host holds, a pointer to one interface's table, and its owner.
  template <class Table>
  struct Face {
    const Table* table;
    Component* owner;
  };

 private:
  explicit Component(const ClassInfo& kind);
  ~Component();

  template <class Table>
  static Component* Of(void* self) {
    return static_cast<Face<Table>*>(self)->owner;
  }
  // FUnknown's three slots of a face's table.
  template <class Table>
  static v3_result V3_API QueryThunk(void* self, const v3_tuid iid, void** obj) {
    return Of<Table>(self)->QueryInterface(iid, obj);
  }
  template <class Table>
  static uint32_t V3_API RefThunk(void* self) {
    return Of<Table>(self)->Ref();
  }
  template <class Table>
  static uint32_t V3_API UnrefThunk(void* self) {
    return Of<Table>(self)->Unref();
  }
  template <class Table>
  static constexpr v3_funknown Unknown() {
    return {&QueryThunk<Table>, &RefThunk<Table>, &UnrefThunk<Table>};
  }

  // IPluginBase and IComponent (component.cpp).
  v3_result Initialize(v3_funknown** context) noexcept;
  v3_result Terminate() noexcept;
  int32_t BusCount(int32_t media, int32_t direction) const noexcept;
  v3_result BusInfo(int32_t media, int32_t direction, int32_t index, v3_bus_info* info) const;
  v3_result ActivateBus(int32_t media, int32_t direction, int32_t index, v3_bool state) noexcept;
  v3_result SetActive(bool state) noexcept;
  v3_result SetState(v3_bstream** stream) noexcept;
  v3_result GetState(v3_bstream** stream) noexcept;

  // IAudioProcessor (component.cpp).
  v3_result SetBusArrangements(const v3_speaker_arrangement* inputs, int32_t inputCount,
                               const v3_speaker_arrangement* outputs, int32_t outputCount) noexcept;
  v3_result BusArrangement(int32_t direction, int32_t index,
                           v3_speaker_arrangement* arrangement) const noexcept;
  v3_result SetupProcessing(const v3_process_setup* setup) noexcept;
  v3_result Process(v3_process_data* data) noexcept;
  uint32_t TailSamples() const noexcept;

  // IEditController and IUnitInfo (controller.cpp).
  v3_result SetComponentState(v3_bstream** stream) noexcept;
  v3_result ParameterInfo(int32_t index, v3_param_info* info) const noexcept;
  v3_result StringForValue(v3_param_id id, double normalised, int16_t* text) const noexcept;
  v3_result ValueForString(v3_param_id id, const int16_t* text, double* normalised) const noexcept;
  double NormalisedToPlain(v3_param_id id, double normalised) const noexcept;
  double PlainToNormalised(v3_param_id id, double plain) const noexcept;
  double Normalised(v3_param_id id) const noexcept;
  v3_result SetNormalised(v3_param_id id, double normalised) noexcept;
  v3_result SetComponentHandler(v3_component_handler** handler) noexcept;
  // The editor's view ("editor"), where the editor is built; null otherwise.
  v3_plugin_view** CreateView(const char* name) noexcept;

  // Shows values in the controller's mirror (any thread: atomics).
  void ShowValues(const host::ValueSet& values) noexcept;
  host::ValueSet ShownValues() const noexcept;
  // The controller's program-change parameter (controller.cpp).
  v3_result ProgramInfo(v3_param_info* info) const noexcept;
  v3_result SelectProgram(double normalised) noexcept;
  // The core's link to the main thread (see the file comment); runs on the audio thread.
  static bool ScheduleMainThread(void* context) noexcept;
  // The timer's tick, on the main thread.
  void OnTimer() noexcept;
  void ReleaseHostObjects() noexcept;

  static const v3_component_cpp kComponentTable;
  static const v3_audio_processor_cpp kProcessorTable;
  static const v3_edit_controller_cpp kControllerTable;
  static const v3_unit_information_cpp kUnitTable;
  static const v3_process_context_requirements_cpp kContextTable;
  static const v3_timer_handler_cpp kTimerTable;

  Face<v3_component_cpp> componentFace{&kComponentTable, this};
  Face<v3_audio_processor_cpp> processorFace{&kProcessorTable, this};
  Face<v3_edit_controller_cpp> controllerFace{&kControllerTable, this};
  Face<v3_unit_information_cpp> unitFace{&kUnitTable, this};
  Face<v3_process_context_requirements_cpp> contextFace{&kContextTable, this};
  Face<v3_timer_handler_cpp> timerFace{&kTimerTable, this};
  std::atomic<uint32_t> references{1};

  const ClassInfo& kind;
  // The editor's grain feed, before the core: the audio thread may still write to it after an
  // editor closed, until the component ends.
  std::unique_ptr<GrainFeed> editorFeed;
  host::PlugInCore core;
  std::array<std::atomic<double>, host::kValueCount> shown;  // plain values
  std::atomic<int32_t> shownProgram{0};                      // the program last chosen

  // Main thread.
  bool initialized = false;
  bool activated = false;
  double sampleRate = 44100.0;
  uint32_t largestBlock = 1024;
  int32_t processMode = V3_REALTIME;
  bool busActive[2] = {true, true};  // input, output
  v3_funknown** hostContext = nullptr;
  v3_component_handler** componentHandler = nullptr;
  MainThreadTimer timer;
  std::atomic<bool> timerRunning{false};  // read by the audio thread
  std::atomic<bool> offline{false};

  // Audio thread.
  ChangeMerger changes;
  std::atomic<double> tempo{host::kDefaultTempoBpm};  // the host's, for the tail (any thread)
};

}  // namespace sparvelune::vst3
