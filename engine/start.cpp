// The engine's setup operations: construction, Prepare, Start, the rate and frame changes and
// the settings, of which three size buffers.
//
// Prepare, Start, the rate change and the largest frame let no exception out. They fit the
// buffers the engine holds (a buffer of the right size is cleared and kept, any other released
// before its replacement is built); when memory runs out the engine falls silent: it releases
// the delay line and the grain buffers, so that every size matches its (empty) buffer, and
// Process writes silence until a Prepare, Start or rate change builds every buffer again.
#include <new>

#include "engine/grain_engine.h"
#include "engine/sizes.h"

namespace sparvelune {

GrainEngine::GrainEngine(const EngineSettings& initial) : values(initial) {}

GrainEngine::~GrainEngine() {
  delayLine.Release();
  FreeGrainBuffers();
  FreeGrainSlots();
}

// Every buffer at the size the settings and the rate give, with no voice sounding.
bool GrainEngine::Rebuild(int32_t largestFrame) noexcept {
  grainFeed.SlotsCleared();
  try {
    FitDelayLine(BufferSizeForMs(values.delayMs.high, rate), largestFrame);
    FitGrainSlots(values.maxGrains);
    FitGrainBuffers(BufferSizeForMs(values.durationMs.high, rate));
  } catch (const std::bad_alloc&) {
    FallSilent();
    return false;
  }
  silent = false;
  return true;
}

bool GrainEngine::Prepare(int32_t sampleRate, int32_t largestFrame) noexcept {
  rate = sampleRate;
  ResetSmoothingMemory();
  return Rebuild(largestFrame);
}

bool GrainEngine::Start(double scale, uint32_t seed, int32_t largestFrame) noexcept {
  fullScale = scale;
  invFullScale = 1.0 / fullScale;
  lineLimit = LineSampleLimit(fullScale);  // the line is cleared below: nothing lies beyond
  random.Seed(seed);
  feedbackSample = 0.0;
  grainFeed.Restart();
  ResetSmoothingMemory();
  return Rebuild(largestFrame);
}

bool GrainEngine::ChangeSampleRate(int32_t sampleRate, int32_t largestFrame) noexcept {
  rate = sampleRate;
  return Rebuild(largestFrame);
}

bool GrainEngine::SetLargestFrame(int32_t largestFrame) noexcept {
  if (silent) return false;
  try {
    FitDelayLine(delayLine.history(), largestFrame);
  } catch (const std::bad_alloc&) {
    FallSilent();
    return false;
  }
  return true;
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

// Each builds its new buffers before it releases the old ones and stores the value, so a
// failed allocation leaves value and buffers as they were. While silent only the value is
// stored: the next rebuild uses it.
void GrainEngine::SetMaxGrains(int32_t count) {
  if (silent) {
    values.maxGrains = count;
    return;
  }
  AllocateGrainSlots(count);  // stores maxGrains
  grainFeed.SlotsCleared();
}

void GrainEngine::SetDurationHigh(double ms) {
  if (!silent) {
    AllocateGrainBuffers(BufferSizeForMs(ms, rate));
    grainFeed.SlotsCleared();
  }
  values.durationMs.high = ms;
}

void GrainEngine::SetDelayHigh(double ms, int32_t largestFrame) {
  if (!silent) AllocateDelayLine(BufferSizeForMs(ms, rate), largestFrame);
  values.delayMs.high = ms;
}

}  // namespace sparvelune
