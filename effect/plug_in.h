// PlugIn: one instance of the granular effect, as the host sees it through VXEffect: the shell
// over a GrainEngine (engine/grain_engine.h).
//
// The shell keeps what belongs to the host interface: the host callback and the two host
// values (the base part), the host's frame length, the pins and their sample formats, the
// registration of the sixteen parameters, their get, set and nudge with the clamps and rules
// of the interface, and the ParameterChanged notifications. It asks the host what the engine
// needs (the sampling rate, the frame length of the stream format, the sample width) and turns
// every host call into engine calls; the engine owns all signal state and every buffer.
//   effect/plug_in.cpp      construction, destruction, name, host codes
//   effect/start.cpp        Start, rate and frame-size changes
//   effect/process.cpp      Process: the pins' samples to and from the engine's doubles
//   effect/pins.cpp         pin names and infos, the pin-type parameter
//   effect/parameters.cpp, parameter_setters.cpp, registration.cpp   the parameters
//   effect/extension.cpp    the in-process interface (sdk/extension.h)
//
// Threading: one call at a time per instance. Process and everything it calls allocate
// nothing, take no lock, make no host call and never throw.
//
// Memory: no operation of the host interface lets an exception out. When memory runs out in
// construction LoadEffect gives null; in Start, the rate change or the pin type the instance
// writes silence, consistent, until a later Start or rate change has the memory to build
// every buffer again. The setters of the values that size buffers build the new buffers
// first, so a failure keeps the old value and buffers; SetParameter then records it for
// the extension's TakeAllocationFailure, through which the programs that link the effect (our
// host library, and the plug-ins on it) learn that the change did not happen.
#pragma once

#include <cstdint>

#include "effect/frame_buffers.h"
#include "engine/engine_settings.h"
#include "engine/grain_engine.h"
#include "sdk/extension.h"
#include "sdk/parameters.h"
#include "sdk/vx_effect.h"

namespace sparvelune {

class PlugInProbe;  // read access for tests and benchmarks

class PlugIn : public VXEffect {
 public:
  // Asks the host for its frame size, sampling rate and stream format (in that order),
  // sets every parameter to its default and has the engine allocate its buffers.
  PlugIn(HostCallback callback, int32_t valueA, int32_t valueB);
  ~PlugIn() override = default;

  void GetEffectName(char* buffer) override;
  int32_t SendHostCode2(int32_t a, int32_t b) override;
  int32_t SendHostCode3(int32_t a, int32_t b) override;
  bool GetPinName(int32_t index, int32_t direction, char* buffer) override;
  int32_t GetPinInfo(int32_t index, int32_t direction, PinInfo* info) override;
  void SetParameter(int32_t index, void* value, int32_t reserved) override;
  int32_t GetParameter(int32_t index, void* value) override;
  int32_t NudgeParameter(int32_t a, int32_t b, int32_t index, double* value) override;
  void RegisterParameters() override;
  void Start() override;
  void SampleRateChanged(int32_t rate, int32_t flag) override;
  void FrameSizeChanged(int32_t size, int32_t flag) override;
  int32_t Process(HostBuffer** inputs, HostBuffer** outputs, int32_t reserved) override;

  // The in-process interface (sdk/extension.h) that LoadEffectExtended hands out with the
  // instance; it lives as long as the instance.
  EffectExtension& extension() noexcept { return inProcess; }

  // The random generator's state (also offered through the extension). Start reseeds it from
  // the clock.
  void SetRandomState(uint32_t state) noexcept { engine.SetRandomState(state); }
  uint32_t RandomState() const noexcept { return engine.RandomState(); }

 private:
  friend class PlugInProbe;

  // The extension's operations, each forwarded to its instance (effect/extension.cpp).
  class InProcess final : public EffectExtension {
   public:
    explicit InProcess(PlugIn& instance) noexcept : plugIn(instance) {}
    uint32_t RandomState() const noexcept override;
    void SetRandomState(uint32_t state) noexcept override;
    double DryMix(double dry, double mix) const noexcept override;
    void AttachGrainFeed(GrainFeed* feed) noexcept override;
    bool TakeAllocationFailure() noexcept override;

   private:
    PlugIn& plugIn;
  };

  // The frame length the host reports in a zeroed StreamFormat (GetStreamFormat): the largest
  // frame the engine makes room for. The frame buffers are sized for it (none, when memory
  // runs out: Process then writes silence).
  int32_t AdoptFrameLength();

  // Parameters (effect/parameters.cpp, effect/pins.cpp). SetParameter catches what
  // ApplyParameter lets out.
  void ApplyParameter(int32_t index, void* value);
  void SetPinType(const StreamFormat* format);
  int32_t GetPinType(void* value);
  // One setter per kind of parameter; each stores, reallocates what depends on the value and
  // then reports its own change. pair points to the caller's two doubles (low, high), which
  // receive the bounds that were stored.
  void SetSwitch(int32_t index, int32_t requested);
  void SetScalar(int32_t index, double requested);
  void SetMaxGrains(int32_t requested);
  void SetRange(int32_t index, void* pair);
  void SetInputDelay(void* pair);
  void SetGrainDuration(void* pair);
  // Keeps the grain duration within a new input-delay low bound.
  void FitGrainDurationToDelay();
  // The fields of settings that hold a parameter's value, by index; null for an index of
  // another kind.
  static ValueRange* RangeOf(EngineSettings& settings, int32_t index) noexcept;
  static int32_t* SwitchOf(EngineSettings& settings, int32_t index) noexcept;
  static double* ScalarOf(EngineSettings& settings, int32_t index) noexcept;

  int32_t Notify(int32_t index);

  int32_t frameSize;  // the host's frame length (GetPinInfo)
  FrameBuffers frame;
  GrainEngine engine;
  InProcess inProcess{*this};
  bool allocationFailed = false;  // a SetParameter ran out of memory (TakeAllocationFailure)
};

}  // namespace sparvelune
