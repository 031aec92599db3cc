// The engine's buffer operations. All run outside the audio path.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/grain_engine.h"
#include "engine/sizes.h"

namespace sparvelune {

void GrainEngine::AllocateDelayLine(int32_t history, int32_t frameRoom) {
  // A negative frame length leaves no room behind the history.
  delayLine = DelayLine::Zeroed(history, std::max(frameRoom, 0));
}

namespace {

// A zeroed buffer of capacity samples for each of count slots.
OwnedArray<SampleBuffer> SlotBuffers(int32_t count, int32_t capacity) {
  OwnedArray<SampleBuffer> buffers = OwnedArray<SampleBuffer>::Zeroed(count);
  for (SampleBuffer& buffer : buffers) buffer = SampleBuffer::Zeroed(capacity);
  return buffers;
}

}  // namespace

void GrainEngine::AllocateGrainBuffers(int32_t capacity) {
  OwnedArray<SampleBuffer> buffers = SlotBuffers(grainSlots.size(), capacity);
  for (int32_t i = 0; i < grainSlots.size(); ++i) {
    grainSlots[i].buffer = std::move(buffers[i]);
    grainSlots[i].Reset();
  }
  grainCapacity = capacity;
  grainFeed.SlotsCleared();
}

void GrainEngine::AllocateGrainSlots(int32_t count) {
  OwnedArray<GrainSlot> slots = OwnedArray<GrainSlot>::Zeroed(count);
  for (GrainSlot& slot : slots) slot.buffer = SampleBuffer::Zeroed(grainCapacity);
  grainSlots = std::move(slots);
  values.maxGrains = count;
  grainFeed.SlotsCleared();
}

void GrainEngine::FreeGrainBuffers() noexcept {
  for (GrainSlot& slot : grainSlots) {
    slot.buffer.Release();
    slot.Reset();
  }
}

void GrainEngine::FreeGrainSlots() noexcept {
  for (GrainSlot& slot : grainSlots) slot.buffer.Release();
  grainSlots.Release();
}

void GrainEngine::ResetSmoothingMemory() noexcept {
  const EngineSettings& s = values;
  prevGainDb = (s.gainDb.high + s.gainDb.low) * 0.5;
  prevPan = (s.panPercent.high + s.panPercent.low) / 200.0;
  prevPitchSemitones = (s.pitchSemitones.high + s.pitchSemitones.low) * 0.5;
  prevSustain = (s.sustainPercent.high + s.sustainPercent.low) / 200.0;
  prevAttackRelease = (s.attackReleasePercent.high + s.attackReleasePercent.low) / 200.0;
  prevDurationSamples = TruncateToInt32(std::ceil((s.durationMs.high + s.durationMs.low) *
                                                  (static_cast<double>(rate) / 1000.0) * 0.5));
  prevDelayMs = (s.delayMs.high + s.delayMs.low) * 0.5;
}

}  // namespace sparvelune
