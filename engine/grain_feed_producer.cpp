#include "engine/grain_feed_producer.h"

#include <algorithm>

namespace sparvelune {

void GrainFeedProducer::Attach(GrainFeed* feed) noexcept {
  target = feed;
  peakFilled = 0;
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

void GrainFeedProducer::Push(GrainEventKind kind, int32_t slot, const GrainSlot& voice,
                             int64_t sample) noexcept {
  GrainEvent event;
  event.kind = kind;
  event.slot = slot;
  event.sample = sample;
  event.delay = voice.delay;
  event.duration = voice.length;
  event.attack = voice.envelope.attackLength();
  event.release = std::max(voice.length - voice.envelope.releaseBegin(), 0);
  event.pitchRatio = voice.pitchRatio;
  event.gain = voice.envelope.level();
  event.pan = voice.pan;
  target->events.Push(event);
}

void GrainFeedProducer::TakeLineValues(int64_t first, const double* values,
                                       int32_t count) noexcept {
  if (target == nullptr) return;
  const int32_t span = target->samplesPerPeak();
  for (int32_t done = 0; done < count;) {
    const int32_t n = std::min(count - done, span - peakFilled);
    double low = values != nullptr ? values[done] : 0.0;
    double high = low;
    if (values != nullptr) {
      for (int32_t i = done + 1; i < done + n; ++i) {
        low = std::min(low, values[i]);
        high = std::max(high, values[i]);
      }
    }
    peakLow = peakFilled == 0 ? low : std::min(peakLow, low);
    peakHigh = peakFilled == 0 ? high : std::max(peakHigh, high);
    peakFilled += n;
    done += n;
    if (peakFilled == span) {
      target->peaks.Push({first + done, static_cast<float>(peakLow), static_cast<float>(peakHigh)});
      peakFilled = 0;
    }
  }
}

}  // namespace sparvelune
