// TargetBins: where the magnitude and frequency of every target bin come from at one pitch
// ratio. Source bin k moves to target floor(k r + 0.5) (dropped beyond the last bin); the
// targets never decrease with k, so the sources of one target are consecutive bins. The table
// is rebuilt only when the ratio changes, so each voice keeps its own. Allocated in setup; Use
// and Gather allocate nothing.
#pragma once

#include <cstdint>

#include "dsp/owned_array.h"

namespace sparvelune {

class TargetBins {
 public:
  explicit TargetBins(int32_t binCount);  // at most 32767 bins

  // Makes the table describe pitchRatio (positive and finite).
  void Use(double pitchRatio) noexcept;

  // The bins whose phase and frequency a hop needs: the highest source of every target that
  // receives one, in ascending order. Above ratio 1 (one source per target) these are the
  // bins 0 ... MeasuredCount() - 1 (MeasuresLeadingBins); below it, one source in every run
  // of sources of one target. Frequencies are handed to Gather in this order.
  int32_t MeasuredCount() const noexcept { return measuredCount; }
  const int16_t* MeasuredBins() const noexcept { return measured.data(); }
  // Whether the targets that receive a source are those from 0 on (one per measured bin, so
  // MeasuredCount of them), as at ratios up to 1.
  bool ReachesLeadingTargets() const noexcept { return highestTarget + 1 == measuredCount; }
  bool MeasuresLeadingBins() const noexcept {
    return measuredCount > 0 && measured[measuredCount - 1] == measuredCount - 1;
  }

  // For the targets first ... first + count - 1: the sum of the magnitudes of its sources, in
  // ascending order from +0.0, and the frequency of its highest source; 0 and 0 for a target
  // that receives nothing. Writes element i of the outputs for target first + i. magnitude
  // is indexed by bin and frequency by position among the measured bins; both hold
  // binCount + 1 elements, the last of them zero: the stand-in for a missing source.
  void Gather(const double* magnitude, const double* frequency, double* targetMagnitude,
              double* targetFrequency, int32_t first, int32_t count) const noexcept;

 private:
  // Up to this many sources per target, each target lists its sources in rows of a table.
  static constexpr int32_t kListedSources = 4;

  int32_t binCount;
  // Row j, column t: source j of target t, or binCount where the target has fewer sources.
  OwnedArray<int16_t> sources;
  OwnedArray<int16_t> lastSource;      // the highest source of each target, or binCount for none
  OwnedArray<int16_t> sourceBegin;     // the first source of each target (binCount for none)
  OwnedArray<int16_t> measured;        // the measured bins, ascending
  OwnedArray<int16_t> frequencyIndex;  // where each target's frequency is (binCount for none)
  int32_t measuredCount = 0;
  double ratio = 0.0;          // the ratio described; 0 before the first Use
  int32_t mostSources = 0;     // the largest number of sources of one target
  int32_t highestTarget = -1;  // the highest target with a source
};

}  // namespace sparvelune
