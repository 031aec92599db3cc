// The engine's setup operations: construction, Prepare, Start, the rate and frame changes and
// the settings, of which three size buffers.
#include "engine/grain_engine.h"
#include "engine/sizes.h"

namespace sparvelune {

GrainEngine::GrainEngine(const EngineSettings& initial) : values(initial) {}

GrainEngine::~GrainEngine() {
  delayLine.Release();
  FreeGrainBuffers();
  FreeGrainSlots();
}

void GrainEngine::Prepare(int32_t sampleRate, int32_t largestFrame) {
  rate = sampleRate;
  ResetSmoothingMemory();
  AllocateDelayLine(BufferSizeForMs(values.delayMs.high, rate), largestFrame);
  AllocateGrainBuffers(BufferSizeForMs(values.durationMs.high, rate));
  AllocateGrainSlots(values.maxGrains);
}

void GrainEngine::Start(double scale, uint32_t seed, int32_t largestFrame) {
  fullScale = scale;
  invFullScale = 1.0 / fullScale;
  lineLimit = LineSampleLimit(fullScale);  // the line is cleared below: nothing lies beyond
  random.Seed(seed);
  feedbackSample = 0.0;
  grainFeed.Restart();
  ResetSmoothingMemory();
  AllocateDelayLine(delayLine.history(), largestFrame);
  AllocateGrainBuffers(grainCapacity);  // every sounding grain is dropped
}

void GrainEngine::ChangeSampleRate(int32_t sampleRate, int32_t largestFrame) {
  rate = sampleRate;
  AllocateGrainBuffers(BufferSizeForMs(values.durationMs.high, rate));
  AllocateDelayLine(BufferSizeForMs(values.delayMs.high, rate), largestFrame);
}

void GrainEngine::SetLargestFrame(int32_t largestFrame) {
  AllocateDelayLine(delayLine.history(), largestFrame);
}

void GrainEngine::SetValues(const EngineSettings& next) noexcept {
  const int32_t maxGrains = values.maxGrains;
  const double durationHigh = values.durationMs.high;
  const double delayHigh = values.delayMs.high;
  values = next;
  values.maxGrains = maxGrains;
  values.durationMs.high = durationHigh;
  values.delayMs.high = delayHigh;
}

void GrainEngine::SetMaxGrains(int32_t count) { AllocateGrainSlots(count); }

void GrainEngine::SetDurationHigh(double ms) {
  AllocateGrainBuffers(BufferSizeForMs(ms, rate));
  values.durationMs.high = ms;
}

void GrainEngine::SetDelayHigh(double ms, int32_t largestFrame) {
  AllocateDelayLine(BufferSizeForMs(ms, rate), largestFrame);
  values.delayMs.high = ms;
}

}  // namespace sparvelune
