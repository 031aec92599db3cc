// TargetBins: the table of sources per target bin and the gather of magnitudes and
// frequencies through it.
#include "pitch/target_bins.h"

#include <algorithm>

namespace sparvelune {

TargetBins::TargetBins(int32_t binCount)
    : sourceBegin(OwnedArray<int32_t>::Zeroed(binCount)),
      sourceEnd(OwnedArray<int32_t>::Zeroed(binCount)) {}

void TargetBins::Use(double pitchRatio) noexcept {
  if (pitchRatio == ratio) return;
  ratio = pitchRatio;
  const int32_t binCount = sourceBegin.size();
  // A target without a source points at the zero past the last bin.
  std::fill(sourceBegin.begin(), sourceBegin.end(), binCount);
  std::fill(sourceEnd.begin(), sourceEnd.end(), binCount);
  const double limit = binCount;
  double bin = 0.0;  // k as a double, counted rather than converted
  for (int32_t k = 0; k < binCount; ++k, bin += 1.0) {
    // Not negative for a positive ratio, so truncation is the floor.
    const double position = bin * pitchRatio + 0.5;
    if (!(position < limit)) break;  // the targets only grow from here
    const auto t = static_cast<int32_t>(position);
    if (sourceBegin[t] == binCount) sourceBegin[t] = k;
    sourceEnd[t] = k + 1;
  }
  singleSources = true;
  for (int32_t t = 0; t < binCount; ++t) {
    if (sourceEnd[t] - sourceBegin[t] > 1) singleSources = false;
  }
}

void TargetBins::Gather(const double* magnitude, const double* frequency, double* targetMagnitude,
                        double* targetFrequency, int32_t first, int32_t count) const noexcept {
  if (singleSources) {
    // One source or none: its magnitude plus +0.0 is the magnitude itself (a magnitude is
    // never -0.0), so the sum needs no addition.
    for (int32_t i = 0; i < count; ++i) {
      const int32_t k = sourceBegin[first + i];
      targetMagnitude[i] = magnitude[k];
      targetFrequency[i] = frequency[k];
    }
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    const int32_t begin = sourceBegin[first + i];
    const int32_t end = sourceEnd[first + i];
    double sum = 0.0;
    for (int32_t k = begin; k < end; ++k) sum = magnitude[k] + sum;
    targetMagnitude[i] = sum;
    targetFrequency[i] = begin < end ? frequency[end - 1] : 0.0;
  }
}

}  // namespace sparvelune
