// The engine's buffer operations. All run outside the audio path.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/plug_in.h"
#include "engine/sizes.h"

namespace sparvelune {

int32_t PlugIn::AskFrameLength() {
  StreamFormat format{};
  hostCallback(this, GetStreamFormat, 0, reinterpret_cast<intptr_t>(&format));
  return format.frameLength;
}

void PlugIn::AllocateDelayLine(int32_t history) {
  // A negative frame length leaves no room behind the history.
  const int32_t room = std::max(AskFrameLength(), 0);
  delayLine = DelayLine::Zeroed(history, room);
}

namespace {

// A zeroed buffer of capacity samples for each of count slots.
OwnedArray<SampleBuffer> SlotBuffers(int32_t count, int32_t capacity) {
  OwnedArray<SampleBuffer> buffers = OwnedArray<SampleBuffer>::Zeroed(count);
  for (SampleBuffer& buffer : buffers) buffer = SampleBuffer::Zeroed(capacity);
  return buffers;
}

}  // namespace

void PlugIn::AllocateGrainBuffers(int32_t capacity) {
  OwnedArray<SampleBuffer> buffers = SlotBuffers(grainSlots.size(), capacity);
  for (int32_t i = 0; i < grainSlots.size(); ++i) {
    grainSlots[i].buffer = std::move(buffers[i]);
    grainSlots[i].Reset();
  }
  grainCapacity = capacity;
  grainFeed.SlotsCleared();
}

void PlugIn::AllocateGrainSlots(int32_t count) {
  OwnedArray<GrainSlot> slots = OwnedArray<GrainSlot>::Zeroed(count);
  for (GrainSlot& slot : slots) slot.buffer = SampleBuffer::Zeroed(grainCapacity);
  grainSlots = std::move(slots);
  maxGrains = count;
  grainFeed.SlotsCleared();
}

void PlugIn::FreeGrainBuffers() noexcept {
  for (GrainSlot& slot : grainSlots) {
    slot.buffer.Release();
    slot.Reset();
  }
}

void PlugIn::FreeGrainSlots() noexcept {
  for (GrainSlot& slot : grainSlots) slot.buffer.Release();
  grainSlots.Release();
}

void PlugIn::ResetSmoothingMemory() noexcept {
  prevGainDb = (gainMaxDb + gainMinDb) * 0.5;
  prevPan = (panMax + panMin) / 200.0;
  prevPitchSemitones = (pitchMaxSemitones + pitchMinSemitones) * 0.5;
  prevSustain = (sustainMaxPct + sustainMinPct) / 200.0;
  prevAttackRelease = (attackReleaseMaxPct + attackReleaseMinPct) / 200.0;
  prevDurationSamples = TruncateToInt32(std::ceil(
      (durationMaxMs + durationMinMs) * (static_cast<double>(sampleRate) / 1000.0) * 0.5));
  prevDelayMs = (delayMaxMs + delayMinMs) * 0.5;
}

}  // namespace sparvelune
