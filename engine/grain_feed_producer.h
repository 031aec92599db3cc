// GrainFeedProducer: the instance's side of a grain feed (sdk/grain_feed.h). It keeps the
// sample clock that stamps the records and the peak of the delay-line samples not yet reported,
// and pushes into the attached feed. With no feed attached every push is one pointer test.
//
// Real-time: nothing allocates, locks or throws; a full ring drops the record.
#pragma once

#include <cstdint>

#include "engine/grain_voice.h"
#include "sdk/grain_feed.h"

namespace sparvelune {

class GrainFeedProducer {
 public:
  // Ends held back at most: as many as there can be voices, each ending at most once in a
  // block.
  static constexpr int32_t kMostHeld = 100;

  // feed null detaches. The peak in progress starts afresh.
  void Attach(GrainFeed* feed) noexcept;
  bool attached() const noexcept { return target != nullptr; }

  // Sample clock: samples processed since the last Restart.
  int64_t clock() const noexcept { return samples; }
  void Advance(int32_t count) noexcept { samples += count; }
  // A new run (Start): the clock and the peak in progress begin again at 0.
  void Restart() noexcept;

  // The grain in slot began (its first sample plays on sample) or ended (its last sample
  // played on sample); voice holds the values it was spawned with.
  void GrainStarted(int32_t slot, const GrainVoice& voice, int64_t sample) noexcept {
    if (target != nullptr) Push(GrainEventKind::Start, slot, voice, sample);
  }
  // Ends are held back until PushEnded, so that the ends of one block of voices, found in slot
  // order, go out in the order of their samples.
  void GrainEnded(int32_t slot, const GrainVoice& voice, int64_t sample) noexcept {
    if (target != nullptr) HoldEnd(slot, voice, sample);
  }
  // The ends held back, oldest first (slot order for ends on one sample).
  void PushEnded() noexcept;
  // Every slot was freed at once.
  void SlotsCleared() noexcept;

  // The delay-line values of count samples from sample first on, in line order, following
  // those of the last call; values null stands for count zeros (no delay line to take them
  // from).
  void TakeLineValues(int64_t first, const double* values, int32_t count) noexcept;

 private:
  static GrainEvent EventOf(GrainEventKind kind, int32_t slot, const GrainVoice& voice,
                            int64_t sample) noexcept;
  void Push(GrainEventKind kind, int32_t slot, const GrainVoice& voice, int64_t sample) noexcept;
  void HoldEnd(int32_t slot, const GrainVoice& voice, int64_t sample) noexcept;

  GrainEvent held[kMostHeld];
  int32_t heldCount = 0;

  GrainFeed* target = nullptr;
  int64_t samples = 0;
  int32_t peakFilled = 0;  // samples in the peak in progress
  double peakLow = 0.0;
  double peakHigh = 0.0;
};

}  // namespace sparvelune
