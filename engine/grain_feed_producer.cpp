/*
 * Turns grain starts, ends and clears into event records, and delay-line samples into low/high
 * peak records, for the attached feed. Starts and clears are pushed at once, while ends wait in a
 * sorted array until PushEnded. A peak may build up over several calls, so its extremes and fill
 * count persist between them.
 */
#include "engine/grain_feed_producer.h"

#include <algorithm>
#include <limits>

namespace sparvelune {
namespace {

// A line value as a float: the line holds finite values up to far beyond the float range,
// which saturate at its ends (a plain conversion of them would be undefined).
float ToPeakValue(double value) noexcept {
  constexpr double kMost = std::numeric_limits<float>::max();
  return static_cast<float>(std::clamp(value, -kMost, kMost));
}

}  // namespace

void GrainFeedProducer::Attach(GrainFeed* feed) noexcept {
  target = feed;
  peakFilled = 0;
  // Held ends are dropped with the old feed. PushEnded has no null test and relies on this count
  // being 0 after a detach.
  heldCount = 0;
}

void GrainFeedProducer::Restart() noexcept {
  samples = 0;
  peakFilled = 0;
}

void GrainFeedProducer::SlotsCleared() noexcept {
  if (target == nullptr) return;
  GrainEvent event;
  event.kind = GrainEventKind::Cleared;
  event.sample = samples;
  target->events.Push(event);
}

GrainEvent GrainFeedProducer::EventOf(GrainEventKind kind, int32_t slot, const GrainVoice& voice,
                                      int64_t sample) noexcept {
  GrainEvent event;
  event.kind = kind;
  event.slot = slot;
  event.sample = sample;
  event.delay = voice.delay();
  event.duration = voice.length();
  event.attack = voice.envelope().attackLength();
  // Rounding up can put the release's start past the end: length 3, sustain 0.5, attackRelease 1
  // give attack 2 and start 4, so -1 becomes 0.
  event.release = std::max(voice.length() - voice.envelope().releaseBegin(), 0);
  event.pitchRatio = voice.pitchRatio();
  event.gain = voice.envelope().level();
  event.pan = voice.pan();
  return event;
}

void GrainFeedProducer::Push(GrainEventKind kind, int32_t slot, const GrainVoice& voice,
                             int64_t sample) noexcept {
  target->events.Push(EventOf(kind, slot, voice, sample));
}

// Insertion after every held end of the same sample or earlier keeps slot order among equals.
void GrainFeedProducer::HoldEnd(int32_t slot, const GrainVoice& voice, int64_t sample) noexcept {
  // Flushing a full array keeps the write below in bounds; sample order then holds only within
  // each batch.
  if (heldCount == kMostHeld) PushEnded();
  int32_t at = heldCount;
  while (at > 0 && held[at - 1].sample > sample) {
    held[at] = held[at - 1];
    --at;
  }
  held[at] = EventOf(GrainEventKind::End, slot, voice, sample);
  ++heldCount;
}

void GrainFeedProducer::PushEnded() noexcept {
  for (int32_t i = 0; i < heldCount; ++i) target->events.Push(held[i]);
  heldCount = 0;
}

void GrainFeedProducer::TakeLineValues(int64_t first, const double* values,
                                       int32_t count) noexcept {
  if (target == nullptr) return;
  const int32_t span = target->samplesPerPeak();
  for (int32_t done = 0; done < count;) {
    // With span 256, peakFilled 100 and count 600 the pieces are 156, 256 and 188, the last
    // staying in progress. The span must exceed peakFilled, or n is 0 and the loop never ends.
    const int32_t n = std::min(count - done, span - peakFilled);
    double low = values != nullptr ? values[done] : 0.0;
    double high = low;
    if (values != nullptr) {
      for (int32_t i = done + 1; i < done + n; ++i) {
        low = std::min(low, values[i]);
        high = std::max(high, values[i]);
      }
    }
    // The first piece overwrites the old extremes, so resetting peakFilled alone starts a new
    // peak.
    peakLow = peakFilled == 0 ? low : std::min(peakLow, low);
    peakHigh = peakFilled == 0 ? high : std::max(peakHigh, high);
    peakFilled += n;
    done += n;
    if (peakFilled == span) {
      // The stamp is one past the peak's last sample, as done has already moved on.
      target->peaks.Push({first + done, ToPeakValue(peakLow), ToPeakValue(peakHigh)});
      peakFilled = 0;
    }
  }
}

}  // namespace sparvelune
