// PlugIn: one instance of the granular effect, as the host sees it through VXEffect.
//
// The class holds the instance's host state (the two host values, the parameters, the
// smoothing memory of the grain draws, the sample scale, the random generator), the delay
// line, the grain voices (the slots) and the grain renderer. Its operations are defined by
// subject:
//   effect/   construction and destruction, name, host codes, pins, parameters
//   engine/   buffers, Start, rate and frame changes, Process, SpawnGrain, MixVoices
//
// Threading: one call at a time per instance. Process and everything it calls allocate
// nothing, take no lock, make no host call and never throw. Setup operations (construction,
// Start, SampleRateChanged, the pin-type set and the setters of the buffer sizes) own every
// allocation; each builds the replacement buffer before releasing the old one, so a failed
// allocation (std::bad_alloc) leaves the instance as it was.
#pragma once

#include <cstdint>
#include <memory>

#include "dsp/owned_array.h"
#include "engine/delay_line.h"
#include "engine/grain_draw.h"
#include "engine/grain_feed_producer.h"
#include "engine/grain_renderer.h"
#include "engine/grain_slot.h"
#include "engine/line_sample.h"
#include "engine/random_generator.h"
#include "engine/spawn_test.h"
#include "sdk/extension.h"
#include "sdk/parameters.h"
#include "sdk/vx_effect.h"

namespace sparvelune {

class PlugInProbe;  // read access for tests and benchmarks
struct PinSamples;

class PlugIn : public VXEffect {
 public:
  // Asks the host for its frame size, sampling rate and stream format (in that order),
  // sets every parameter to its default and allocates the engine's buffers.
  PlugIn(HostCallback callback, int32_t valueA, int32_t valueB);
  ~PlugIn() override;

  // Host-facing operations (effect/).
  void GetEffectName(char* buffer) override;
  int32_t SendHostCode2(int32_t a, int32_t b) override;
  int32_t SendHostCode3(int32_t a, int32_t b) override;
  bool GetPinName(int32_t index, int32_t direction, char* buffer) override;
  int32_t GetPinInfo(int32_t index, int32_t direction, PinInfo* info) override;
  void SetParameter(int32_t index, void* value, int32_t reserved) override;
  int32_t GetParameter(int32_t index, void* value) override;
  int32_t NudgeParameter(int32_t a, int32_t b, int32_t index, double* value) override;
  void RegisterParameters() override;

  // Engine operations (engine/).
  void Start() override;
  void SampleRateChanged(int32_t rate, int32_t flag) override;
  void FrameSizeChanged(int32_t size, int32_t flag) override;
  int32_t Process(HostBuffer** inputs, HostBuffer** outputs, int32_t reserved) override;

  // The in-process interface (sdk/extension.h) that LoadEffectExtended hands out with the
  // instance; it lives as long as the instance.
  EffectExtension& extension() noexcept { return inProcess; }

  // The random generator's state (also offered through the extension). Start reseeds it from
  // the clock.
  void SetRandomState(uint32_t state) noexcept { random.Seed(state); }
  uint32_t RandomState() const noexcept { return random.State(); }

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

   private:
    PlugIn& plugIn;
  };

  // Buffers (engine/buffers.cpp). Each Allocate builds every new buffer first, then releases
  // the old ones and records the new size, so sizes always match the buffers.
  // The delay line: history samples plus room for the frame length the host reports now.
  void AllocateDelayLine(int32_t history);
  // Every slot's buffer, capacity samples each; frees every slot.
  void AllocateGrainBuffers(int32_t capacity);
  // count slots, each with a zeroed buffer of grainCapacity samples and its vocoder state;
  // sets maxGrains.
  void AllocateGrainSlots(int32_t count);
  void FreeGrainBuffers() noexcept;
  void FreeGrainSlots() noexcept;
  // The frame length the host reports in a zeroed StreamFormat (GetStreamFormat).
  int32_t AskFrameLength();
  // Smoothing memory at the middle of every range.
  void ResetSmoothingMemory() noexcept;

  // Sample loop (engine/process.cpp, engine/spawn_grain.cpp, engine/mix_voices.cpp).
  // sampleInFrame counts the samples of the part of the frame being processed, from 0; the
  // current sample is delay-line entry delayLine.history() + sampleInFrame.
  // SpawnGrain runs on a sample whose spawn test (PassesSpawnTest) has passed.
  void SpawnGrain(int32_t sampleInFrame) noexcept;
  // The next count samples of every sounding voice, from sample sampleInFrame on, summed into
  // left[0 .. count - 1] and right[0 .. count - 1].
  void MixVoices(int32_t sampleInFrame, double* left, double* right, int32_t count) noexcept;
  // Steps of Process (engine/process.cpp); a part is at most delayLine.frameRoom() samples.
  void ProcessPart(const PinSamples& input, const PinSamples* outputs, int32_t offset,
                   int32_t count) noexcept;
  void UpdateDelayLine(const PinSamples& input, int32_t offset, int32_t count) noexcept;
  void RunSampleLoop(const PinSamples& input, const PinSamples* outputs, int32_t offset,
                     int32_t count, bool lineHasRoom) noexcept;
  void MixFeedback(int32_t sampleInFrame) noexcept;
  void MixFeedbackAfter(int32_t first, const double* left, const double* right,
                        int32_t count) noexcept;
  // The delay-line values of the part's count samples to the attached grain feed.
  void ReportLine(int32_t count, bool lineHasRoom) noexcept;
  // Steps of SpawnGrain (engine/spawn_grain.cpp).
  bool PassesSpawnTest(const SpawnTest& test) noexcept;  // draws r for the sample
  // Draws the spawn tests of the samples from on, up to and including the first that passes:
  // its index, or limit when none before limit passes.
  int32_t NextSpawn(const SpawnTest& test, int32_t from, int32_t limit) noexcept {
    return from + random.DrawUntil(limit - from, [&test](int32_t r) { return test.Passes(r); });
  }
  int32_t LowestFreeSlot() const noexcept;  // -1 when every slot is busy
  double UniformDraw() noexcept;            // r / RandomGenerator::kMax for the next r
  GrainDraw DrawGrain(int32_t sampleInFrame) noexcept;
  void LimitGrainWindow(int32_t sampleInFrame, int32_t length, int32_t delay,
                        GrainDraw& grain) const noexcept;
  void StartGrain(GrainSlot& slot, int32_t start, const GrainDraw& grain) noexcept;

  // Parameters (effect/parameters.cpp, effect/pins.cpp).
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
  // The fields that hold a parameter's value, by index; null for an index of another kind.
  struct RangeFields {
    double* low;
    double* high;
  };
  RangeFields RangeOf(int32_t index) noexcept;
  int32_t* SwitchOf(int32_t index) noexcept;
  double* ScalarOf(int32_t index) noexcept;

  int32_t Notify(int32_t index);

  // The host's frame length and sampling rate.
  int32_t frameSize;
  int32_t sampleRate;

  // Parameters, written only by the setters; construction gives them the table's defaults.
  int32_t bypass = DefaultInteger(ParamBypass);
  int32_t mute = DefaultInteger(ParamMute);
  int32_t freeze = DefaultInteger(ParamFreeze);
  int32_t maxGrains = DefaultInteger(ParamMaxGrains);
  double gainMinDb = DefaultLow(ParamGainRange), gainMaxDb = DefaultHigh(ParamGainRange);
  double panMin = DefaultLow(ParamPanRange), panMax = DefaultHigh(ParamPanRange);
  double pitchMinSemitones = DefaultLow(ParamPitchRange);
  double pitchMaxSemitones = DefaultHigh(ParamPitchRange);
  double sustainMinPct = DefaultLow(ParamSustainRange);
  double sustainMaxPct = DefaultHigh(ParamSustainRange);
  double attackReleaseMinPct = DefaultLow(ParamAttackReleaseRange);
  double attackReleaseMaxPct = DefaultHigh(ParamAttackReleaseRange);
  double durationMinMs = DefaultLow(ParamGrainDuration);
  double durationMaxMs = DefaultHigh(ParamGrainDuration);
  double delayMinMs = DefaultLow(ParamInputDelayRange);
  double delayMaxMs = DefaultHigh(ParamInputDelayRange);
  double correlation = DefaultLow(ParamCorrelation);
  double feedback = DefaultLow(ParamFeedback);
  double mix = DefaultLow(ParamMix);
  double grainsPerSecond = DefaultLow(ParamGrainsPerSecond);

  // Engine state.
  double feedbackSample = 0.0;
  double prevGainDb = 0.0;
  double prevPan = 0.0;
  double prevPitchSemitones = 0.0;
  double prevSustain = 0.0;
  double prevAttackRelease = 0.0;
  double prevDelayMs = 0.0;
  int32_t prevDurationSamples = 0;
  int32_t grainCapacity = 0;  // samples of every slot's buffer
  double fullScale = 32768.0;
  double invFullScale = 1.0 / 32768.0;
  double lineLimit = LineSampleLimit(32768.0);  // what the delay line may hold (line_sample.h)
  DelayLine delayLine;
  OwnedArray<GrainSlot> grainSlots;  // the voices
  GrainRenderer renderer;
  RandomGenerator random;
  GrainFeedProducer grainFeed;  // pushes into the attached grain feed, if any
  InProcess inProcess{*this};
};

}  // namespace sparvelune
