// GrainEngine: the granular effect's signal processing, on doubles at the host's scale. It
// knows no host: it is given its settings, its sampling rate and the largest frame it must
// take, and it owns every buffer it plays from: the delay line, the grain voices (the slots)
// and the grain renderer with its pitch shifter. The host-facing shell (PlugIn, effect/)
// turns host calls into calls of this class.
//
// Its operations are defined by subject, in engine/:
//   buffers.cpp      the buffer operations (AllocateDelayLine, AllocateGrainBuffers, ...)
//   start.cpp        Prepare, Start, rate and frame changes, the settings that size buffers
//   process.cpp      Process: delay line, feedback, bypass, mute, the sample loop
//   spawn_grain.cpp  SpawnGrain: the spawn test, the seven draws, the start of a voice
//   mix_voices.cpp   MixVoices: one block of every sounding voice into the two sums
//
// Threading: one call at a time. Process and everything it calls allocate nothing, take no
// lock and never throw. The setup operations (Prepare, Start, the rate and frame changes and
// the setters of the values that size buffers) own every allocation. Prepare, Start, the rate
// change and the largest frame keep a buffer that already has the size it needs (cleared), and
// release the old one before building its replacement otherwise. They never throw: when memory
// runs out the engine falls silent (every buffer released, Process writing silence) until a
// Prepare, Start or rate change succeeds; each returns false then. The setters of a single
// size build first and throw std::bad_alloc, leaving the engine as it was.
#pragma once

#include <cstdint>

#include "dsp/owned_array.h"
#include "engine/delay_line.h"
#include "engine/engine_settings.h"
#include "engine/grain_draw.h"
#include "engine/grain_feed_producer.h"
#include "engine/grain_renderer.h"
#include "engine/grain_voice.h"
#include "engine/line_sample.h"
#include "engine/random_generator.h"
#include "engine/sample_scale.h"
#include "engine/spawn_test.h"

namespace sparvelune {

class PlugInProbe;  // read access for tests and benchmarks
class GrainFeed;

class GrainEngine {
 public:
  // The settings as given and the renderer; no buffer yet (Prepare makes them).
  explicit GrainEngine(const EngineSettings& initial);
  // Releases the delay line, the grain buffers and the slots, in that order.
  ~GrainEngine();
  GrainEngine(const GrainEngine&) = delete;
  GrainEngine& operator=(const GrainEngine&) = delete;

  // Sizes every buffer for sampleRate and frames of up to largestFrame samples (none fit when
  // it is 0 or less): the smoothing memory at the middle of every range, the delay line, the
  // grain buffers and the slots. The scale and the random generator keep the values Start
  // would give a 16-bit host and a seed of 1, so a frame before Start is defined.
  bool Prepare(int32_t sampleRate, int32_t largestFrame) noexcept;
  // A new run: the scale of the host's samples (the pitch shifter works on samples divided by
  // fullScale), the random generator's seed, the smoothing memory reset, the delay line
  // cleared (with room for frames of up to largestFrame samples) and every voice dropped.
  bool Start(double fullScale, uint32_t seed, int32_t largestFrame) noexcept;
  // A new sampling rate: the grain buffers and the delay line sized again for it; every
  // sounding voice is dropped.
  bool ChangeSampleRate(int32_t sampleRate, int32_t largestFrame) noexcept;
  // Room for frames of up to largestFrame samples; the delay line's history is lost.
  bool SetLargestFrame(int32_t largestFrame) noexcept;

  const EngineSettings& settings() const noexcept { return values; }
  // Every value of next but the three that size buffers (maxGrains and the high bounds of the
  // duration and the delay), which keep theirs; the next Process plays with them.
  void SetValues(const EngineSettings& next) noexcept;
  // The values that size buffers, each with its buffers built again first: std::bad_alloc
  // leaves value and buffers as they were. While silent only the value is stored, for the
  // next rebuild.
  // count slots; every sounding voice is dropped.
  void SetMaxGrains(int32_t count);
  // Grain buffers for grains of up to ms milliseconds; every sounding voice is dropped.
  void SetDurationHigh(double ms);
  // A delay line reaching ms milliseconds back, with room for frames of up to largestFrame
  // samples; its history is lost.
  void SetDelayHigh(double ms, int32_t largestFrame);
  // Whether memory ran out in the last setup operation that built buffers: Process then
  // writes silence.
  bool isSilent() const noexcept { return silent; }

  // One frame of count samples: input[0 .. count - 1] in, left and right[0 .. count - 1] out,
  // all at the host's scale; input null is silence. Every output sample is finite. A frame
  // longer than the largest frame is processed as consecutive parts that fit, which gives the
  // same result as that many shorter frames.
  void Process(const double* input, double* left, double* right, int32_t count) noexcept;

  int32_t sampleRate() const noexcept { return rate; }
  // The largest frame the delay line has room for; 0 when it has none.
  int32_t largestFrame() const noexcept { return delayLine.frameRoom(); }
  // The random generator's state; Start seeds it.
  uint32_t RandomState() const noexcept { return random.State(); }
  void SetRandomState(uint32_t state) noexcept { random.Seed(state); }
  // From the next Process on, grain events and delay-line peaks go to feed (null: none).
  void AttachGrainFeed(GrainFeed* feed) noexcept { grainFeed.Attach(feed); }

 private:
  friend class PlugInProbe;

  // Buffers (engine/buffers.cpp). Each Fit keeps a buffer of the right size, cleared, and
  // releases any other before building its replacement; each throws std::bad_alloc, and sizes
  // match the buffers also then.
  // The delay line: history samples plus room for frames of frameRoom samples, all zero.
  void FitDelayLine(int32_t history, int32_t frameRoom);
  // count slots, every one free; new slots have empty buffers (grainCapacity 0).
  void FitGrainSlots(int32_t count);
  // Every slot's buffer, capacity samples each, zeroed; frees every slot.
  void FitGrainBuffers(int32_t capacity);
  // Each Allocate builds the new buffers first, then releases the old ones.
  void AllocateDelayLine(int32_t history, int32_t frameRoom);
  // Every slot's buffer, capacity samples each; frees every slot.
  void AllocateGrainBuffers(int32_t capacity);
  // count slots, each with a zeroed buffer of grainCapacity samples; sets maxGrains.
  void AllocateGrainSlots(int32_t count);
  void FreeGrainBuffers() noexcept;
  void FreeGrainSlots() noexcept;
  // Releases the delay line and the grain buffers; Process writes silence from now on.
  void FallSilent() noexcept;
  // Fits every buffer to the settings, the rate and largestFrame, with no voice sounding;
  // false, and silent, when memory runs out.
  bool Rebuild(int32_t largestFrame) noexcept;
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
  void ProcessPart(const double* input, double* left, double* right, int32_t count) noexcept;
  void UpdateDelayLine(const double* input, int32_t count) noexcept;
  void RunSampleLoop(const double* input, double* left, double* right, int32_t count,
                     bool lineHasRoom) noexcept;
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

  EngineSettings values;
  int32_t rate = 0;  // samples per second

  double feedbackSample = 0.0;  // the mean grain output of the sample before
  // Smoothing memory of the draws: the previous grain's values, which the next one's follow.
  double prevGainDb = 0.0;
  double prevPan = 0.0;
  double prevPitchSemitones = 0.0;
  double prevSustain = 0.0;
  double prevAttackRelease = 0.0;
  double prevDelayMs = 0.0;
  int32_t prevDurationSamples = 0;
  int32_t grainCapacity = 0;  // samples of every slot's buffer
  double fullScale = kFullScale16;
  double invFullScale = 1.0 / kFullScale16;
  double lineLimit = LineSampleLimit(kFullScale16);  // what the line may hold (line_sample.h)
  DelayLine delayLine;
  OwnedArray<GrainVoice> grainSlots;  // the voices, one per slot
  GrainRenderer renderer;
  RandomGenerator random;
  GrainFeedProducer grainFeed;  // pushes into the attached grain feed, if any
  bool silent = false;          // memory ran out: see isSilent
};

}  // namespace sparvelune
