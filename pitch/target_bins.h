// TargetBins: where the magnitude and frequency of every target bin come from at one pitch
// ratio. Source bin k moves to target floor(k r + 0.5) (dropped beyond the last bin); the
// targets never decrease with k, so the sources of one target are consecutive bins. The table
// is rebuilt only when the ratio changes. Allocated in setup; Use and Gather allocate nothing.
#pragma once

#include <cstdint>

#include "dsp/owned_array.h"

namespace sparvelune {

class TargetBins {
 public:
  explicit TargetBins(int32_t binCount);

  // Makes the table describe pitchRatio (positive and finite).
  void Use(double pitchRatio) noexcept;

  // For the targets first ... first + count - 1: the sum of the magnitudes of its sources, in
  // ascending order from +0.0, and the frequency of its highest source; 0 and 0 for a target
  // that receives nothing. Writes element i of the outputs for target first + i. Both source
  // arrays hold binCount + 1 elements, the last of them zero (what a target without a source
  // reads when no target has more than one source).
  void Gather(const double* magnitude, const double* frequency, double* targetMagnitude,
              double* targetFrequency, int32_t first, int32_t count) const noexcept;

 private:
  OwnedArray<int32_t> sourceBegin;  // first source of each target
  OwnedArray<int32_t> sourceEnd;    // one past its last source; equal to the first for none
  double ratio = 0.0;               // the ratio described; 0 before the first Use
  bool singleSources = false;       // no target has more than one source
};

}  // namespace sparvelune
