// The engine's buffer operations. All run outside the audio path.
//
// Two kinds. Each Fit brings one kind of buffer to the size the settings and the rate give: a
// buffer that has that size already is cleared and kept (so a Start allocates nothing), every
// other is released before its replacement is built, so that old and new never take memory at
// once; when memory runs out the caller falls silent. Each Allocate builds the new buffers
// first and then releases the old ones, so that a failure leaves the old ones in place: the
// setters of a single size use them, and keep their value when memory runs out.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/grain_engine.h"
#include "engine/sizes.h"

namespace sparvelune {

void GrainEngine::FitDelayLine(int32_t history, int32_t frameRoom) {
  // A negative frame length leaves no room behind the history.
  const int32_t room = std::max(frameRoom, 0);
  if (delayLine.history() == history && delayLine.frameRoom() == room &&
      delayLine.size() == history + room) {
    delayLine.Clear();
    return;
  }
  delayLine.Release();
  delayLine = DelayLine::Zeroed(history, room);
}

void GrainEngine::FitGrainSlots(int32_t count) {
  if (grainSlots.size() != count) {
    FreeGrainSlots();
    grainCapacity = 0;  // the new slots' buffers are empty until FitGrainBuffers
    grainSlots = OwnedArray<GrainVoice>::Zeroed(count);
  }
  for (GrainVoice& slot : grainSlots) slot.Free();
}

void GrainEngine::FitGrainBuffers(int32_t capacity) {
  for (GrainVoice& slot : grainSlots) {
    slot.Free();
    if (slot.buffer().size() != capacity) slot.storage().Release();
  }
  grainCapacity = 0;  // until every buffer has the new size
  for (GrainVoice& slot : grainSlots) {
    if (slot.buffer().size() == capacity && slot.buffer().data() != nullptr) {
      std::fill(slot.storage().data(), slot.storage().data() + capacity, 0.0);
    } else {
      slot.storage() = SampleBuffer::Zeroed(capacity);
    }
  }
  grainCapacity = capacity;
}

void GrainEngine::AllocateDelayLine(int32_t history, int32_t frameRoom) {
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
    grainSlots[i].storage() = std::move(buffers[i]);
    grainSlots[i].Free();
  }
  grainCapacity = capacity;
}

void GrainEngine::AllocateGrainSlots(int32_t count) {
  OwnedArray<GrainVoice> slots = OwnedArray<GrainVoice>::Zeroed(count);
  for (GrainVoice& slot : slots) slot.storage() = SampleBuffer::Zeroed(grainCapacity);
  grainSlots = std::move(slots);
  values.maxGrains = count;
}

void GrainEngine::FreeGrainBuffers() noexcept {
  for (GrainVoice& slot : grainSlots) {
    slot.storage().Release();
    slot.Free();
  }
  grainCapacity = 0;
}

void GrainEngine::FreeGrainSlots() noexcept {
  for (GrainVoice& slot : grainSlots) slot.storage().Release();
  grainSlots.Release();
}

void GrainEngine::FallSilent() noexcept {
  delayLine.Release();
  FreeGrainBuffers();
  silent = true;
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
