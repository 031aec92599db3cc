/*
 * Turns the feed's records into the list of sounding grains and a ring of peak columns. Drain
 * merges both rings by sample and passes each record to a Take, which moves the two clocks through
 * AdvanceTo before it touches its own store. Expire then drops overdue grains. The query methods
 * compute from those clocks, so their answers hold for the newest record taken, not for wall time.
 */
#include "editor/model/cloud.h"

#include <algorithm>

namespace sparvelune::editor {

// The ring keeps at least one column, because its size is the divisor wherever an index wraps.
Cloud::Cloud(size_t grainCapacity, size_t peakCapacity)
    : grainLimit(grainCapacity), peakRing(std::max<size_t>(peakCapacity, 1)) {
  sounding.reserve(grainCapacity);
  eventScratch.reserve(4096);
  peakScratch.reserve(8192);
}

void Cloud::Drain(GrainFeed& feed) {
  eventScratch.clear();
  peakScratch.clear();
  GrainEvent event;
  // Room is tested before Pop, so with a full scratch the record stays in the feed's ring.
  while (eventScratch.size() < eventScratch.capacity() && feed.events.Pop(event)) {
    eventScratch.push_back(event);
  }
  DelayPeak peakRecord;
  while (peakScratch.size() < peakScratch.capacity() && feed.peaks.Pop(peakRecord)) {
    peakScratch.push_back(peakRecord);
  }
  // Each ring is in sample order; merged, the line clock sees them as they happened.
  size_t e = 0, p = 0;
  while (e < eventScratch.size() || p < peakScratch.size()) {
    const bool eventFirst =
        p == peakScratch.size() ||
        (e < eventScratch.size() && eventScratch[e].sample <= peakScratch[p].sample);
    if (eventFirst) {
      Take(eventScratch[e++]);
    } else {
      Take(peakScratch[p++], feed.samplesPerPeak());
    }
  }
}

void Cloud::AdvanceTo(int64_t sample) {
  if (sample < latest) {
    // Far behind: the effect was started again and its count began anew. A little behind:
    // a record of the other ring that the merge took late; time does not run back.
    if (sample + (int64_t(1) << 20) >= latest) return;
    Reset();
  }
  // After a Reset latest is 0, so the whole sample count is added and the line starts level with
  // it.
  if (!isFrozen) line += sample - latest;
  latest = sample;
}

void Cloud::Take(const GrainEvent& event) {
  AdvanceTo(event.sample);
  switch (event.kind) {
    case GrainEventKind::Start: {
      std::erase_if(sounding, [&](const Grain& g) { return g.start.slot == event.slot; });
      // At the limit the new grain is left out and the sounding ones stay; its End then finds
      // nothing to erase.
      if (sounding.size() < grainLimit) sounding.push_back({event, line});
      break;
    }
    case GrainEventKind::End:
      std::erase_if(sounding, [&](const Grain& g) { return g.start.slot == event.slot; });
      break;
    case GrainEventKind::Cleared:
      sounding.clear();
      break;
  }
  Expire();
}

void Cloud::Take(const DelayPeak& record, int32_t samplesPerPeak) {
  AdvanceTo(record.sample);
  Expire();
  // While frozen the line stands still, and so does its picture.
  if (isFrozen) return;
  (void)samplesPerPeak;
  peakRing[peakNext] = {line, record.low, record.high};
  peakNext = (peakNext + 1) % peakRing.size();
  peakFill = std::min(peakFill + 1, peakRing.size());
}

void Cloud::SetFrozen(bool frozen) { isFrozen = frozen; }

// isFrozen survives, since it follows the freeze value and not the feed.
void Cloud::Reset() {
  sounding.clear();
  peakNext = 0;
  peakFill = 0;
  latest = 0;
  line = 0;
}

const PeakColumn& Cloud::peak(size_t oldestFirst) const {
  // Adding the size first keeps the unsigned subtraction from wrapping. With 8 places, 5 filled
  // and next at 5, the oldest is 0; when full with next at 3, it is 3.
  const size_t first = (peakNext + peakRing.size() - peakFill) % peakRing.size();
  return peakRing[(first + oldestFirst) % peakRing.size()];
}

void Cloud::Expire() {
  std::erase_if(sounding, [&](const Grain& g) {
    return latest >= g.start.sample + std::max<int32_t>(g.start.duration, 1);
  });
}

// A grain started 4800 back with 1000 samples played still reads 4800 back on a moving line, but
// 3800 if the line stood frozen throughout.
double Cloud::ReadBack(const Grain& grain) const {
  const double playedSamples = double(latest - grain.start.sample);
  const double lineMoved = double(line - grain.lineAtStart);
  return double(grain.start.delay) + lineMoved - playedSamples;
}

double Cloud::Played(const Grain& grain) const {
  if (grain.start.duration <= 0) return 1.0;
  return std::clamp(double(latest - grain.start.sample) / grain.start.duration, 0.0, 1.0);
}

// With duration 1000, attack 100 and release 200, t = 50 and t = 900 both give 0.5. The attack is
// tested first, so it wins where the two overlap.
double Cloud::Envelope(const Grain& grain) const {
  const double t = double(latest - grain.start.sample);
  const double duration = grain.start.duration;
  if (t < 0.0 || t >= duration) return 0.0;
  if (grain.start.attack > 0 && t < grain.start.attack) return t / grain.start.attack;
  const double fallFrom = duration - grain.start.release;
  if (grain.start.release > 0 && t >= fallFrom) return (duration - t) / grain.start.release;
  return 1.0;
}

}  // namespace sparvelune::editor
