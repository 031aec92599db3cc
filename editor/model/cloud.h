// The editor's model of the grain cloud: which grains sound, where in the delay line each one
// reads, and the delay line's recent signal as a strip of peaks, built from the records of a
// GrainFeed (sdk/grain_feed.h). It knows nothing of pixels: the view asks it for grains and
// peaks in samples and maps them onto the screen itself.
//
// Time. The feed counts samples since the instance's Start; the model keeps the latest sample
// it has seen (now) and a line clock: how far the delay line has advanced. The line advances
// with every sample unless frozen, so a grain that starts reading delay samples back is, after
// t samples of playing, still delay samples behind the line's end while the line moves, and
// delay - t behind it while the line stands still (frozen): it reads through the frozen line
// towards its end.
//
// Thread: one, the editor's. Nothing here touches the audio thread; Drain pops the feed's
// rings, which are made for exactly one consumer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sdk/grain_feed.h"

namespace sparvelune::editor {

// One sounding grain as the feed reported its start, with the line clock it started on.
struct Grain {
  GrainEvent start;
  int64_t lineAtStart = 0;
};

// One column of the strip: the lowest and highest delay-line value over samplesPerPeak
// samples, ending at line position line.
struct PeakColumn {
  int64_t line = 0;
  float low = 0.0f;
  float high = 0.0f;
};

class Cloud {
 public:
  // Keeps at most grainCapacity grains and peakCapacity peak columns (allocated here).
  explicit Cloud(size_t grainCapacity = 256, size_t peakCapacity = 8192);

  // Takes every record waiting in the feed, in sample order across its two rings.
  void Drain(GrainFeed& feed);
  // One record, as Drain takes it; records must come in sample order.
  void Take(const GrainEvent& event);
  void Take(const DelayPeak& peak, int32_t samplesPerPeak);
  // Freeze on or off from now on (the editor follows the freeze value).
  void SetFrozen(bool frozen);
  bool frozen() const { return isFrozen; }
  // Forgets every grain and peak (the effect was started again, or the feed was replaced).
  void Reset();

  int64_t now() const { return latest; }
  int64_t lineNow() const { return line; }
  const std::vector<Grain>& grains() const { return sounding; }
  // The columns, oldest first (a ring unrolled into columns() order).
  size_t peakCount() const { return peakFill; }
  const PeakColumn& peak(size_t oldestFirst) const;

  // Where a grain reads now: samples back from the line's end of the sample it plays.
  double ReadBack(const Grain& grain) const;
  // The part of the grain that has played, 0 .. 1.
  double Played(const Grain& grain) const;
  // Its envelope now, 0 .. 1 (the rise, the sustain at 1, the fall).
  double Envelope(const Grain& grain) const;
  // How far back from the line's end the peak column reaches (its newest sample).
  double PeakBack(const PeakColumn& column) const { return double(line - column.line); }

 private:
  void AdvanceTo(int64_t sample);
  // Drops grains whose end must have passed even if their End was lost.
  void Expire();

  size_t grainLimit;
  std::vector<Grain> sounding;
  std::vector<PeakColumn> peakRing;
  size_t peakNext = 0;
  size_t peakFill = 0;
  // Scratch for Drain, sized once: the records of one drain before they are merged.
  std::vector<GrainEvent> eventScratch;
  std::vector<DelayPeak> peakScratch;
  int64_t latest = 0;
  int64_t line = 0;
  bool isFrozen = false;
};

}  // namespace sparvelune::editor
