// TargetBins: the table of sources per target bin and the gather of magnitudes and
// frequencies through it.
#include "pitch/target_bins.h"

#include <algorithm>

namespace sparvelune {
namespace {

// The sums of targets with at most kSources sources, from their rows of listed sources. The
// definition starts each sum at +0.0; a magnitude is never -0.0, and adding +0.0 to one that
// is not leaves its bits as they are, so the sum may start at the first source, and a missing
// source may read the zero past the last bin. Every target thus runs the same kSources - 1
// additions, without a branch, and with one source at most there is nothing to add.
template <int32_t kSources>
void GatherListed(const int16_t* sources, int32_t stride, const int16_t* frequencyIndex,
                  const double* magnitude, const double* frequency, double* targetMagnitude,
                  double* targetFrequency, int32_t first, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const int32_t t = first + i;
    double sum = magnitude[sources[t]];
    for (int32_t j = 1; j < kSources; ++j) sum = magnitude[sources[j * stride + t]] + sum;
    targetMagnitude[i] = sum;
    targetFrequency[i] = frequency[frequencyIndex[t]];
  }
}

}  // namespace

TargetBins::TargetBins(int32_t bins)
    : binCount(bins),
      sources(OwnedArray<int16_t>::Zeroed(kListedSources * bins)),
      lastSource(OwnedArray<int16_t>::Zeroed(bins)),
      sourceBegin(OwnedArray<int16_t>::Zeroed(bins)),
      measured(OwnedArray<int16_t>::Zeroed(bins)),
      frequencyIndex(OwnedArray<int16_t>::Zeroed(bins)) {}

void TargetBins::Use(double pitchRatio) noexcept {
  if (pitchRatio == ratio) return;
  ratio = pitchRatio;
  const auto none = static_cast<int16_t>(binCount);
  std::fill(sources.begin(), sources.end(), none);
  std::fill(lastSource.begin(), lastSource.end(), none);
  std::fill(sourceBegin.begin(), sourceBegin.end(), none);
  mostSources = 0;
  highestTarget = -1;
  const double limit = binCount;
  double bin = 0.0;  // k as a double, counted rather than converted
  for (int16_t k = 0; k < binCount; ++k, bin += 1.0) {
    // Not negative for a positive ratio, so truncation is the floor.
    const double position = bin * pitchRatio + 0.5;
    if (!(position < limit)) break;  // the targets only grow from here
    const auto t = static_cast<int32_t>(position);
    if (lastSource[t] == none) sourceBegin[t] = k;
    lastSource[t] = k;
    highestTarget = t;
    const int32_t listed = k - sourceBegin[t];
    if (listed < kListedSources) sources[listed * binCount + t] = k;
    mostSources = std::max(mostSources, listed + 1);
  }
  measuredCount = 0;
  for (int32_t t = 0; t < binCount; ++t) {
    if (lastSource[t] == none) {
      frequencyIndex[t] = none;
      continue;
    }
    measured[measuredCount] = lastSource[t];
    frequencyIndex[t] = static_cast<int16_t>(measuredCount++);
  }
}

void TargetBins::Gather(const double* magnitude, const double* frequency, double* targetMagnitude,
                        double* targetFrequency, int32_t first, int32_t count) const noexcept {
  // Targets above the highest one reached receive nothing (ratios below 1 leave the upper
  // part of the spectrum empty).
  const int32_t withSources = std::clamp(highestTarget + 1 - first, 0, count);
  std::fill(targetMagnitude + withSources, targetMagnitude + count, 0.0);
  std::fill(targetFrequency + withSources, targetFrequency + count, 0.0);
  count = withSources;
  const int16_t* const listed = sources.data();
  const int16_t* const last = lastSource.data();
  const int16_t* const where = frequencyIndex.data();
  switch (mostSources) {
    case 0:
    case 1:
      return GatherListed<1>(listed, binCount, where, magnitude, frequency, targetMagnitude,
                             targetFrequency, first, count);
    case 2:
      return GatherListed<2>(listed, binCount, where, magnitude, frequency, targetMagnitude,
                             targetFrequency, first, count);
    case 3:
      return GatherListed<3>(listed, binCount, where, magnitude, frequency, targetMagnitude,
                             targetFrequency, first, count);
    case 4:
      return GatherListed<4>(listed, binCount, where, magnitude, frequency, targetMagnitude,
                             targetFrequency, first, count);
    default:
      break;
  }
  // Many sources per target (a ratio below about a quarter): each sum in its own loop.
  for (int32_t i = 0; i < count; ++i) {
    double sum = 0.0;
    for (int32_t k = sourceBegin[first + i]; k <= last[first + i] && k < binCount; ++k) {
      sum = magnitude[k] + sum;
    }
    targetMagnitude[i] = sum;
    targetFrequency[i] = frequency[where[first + i]];
  }
}

}  // namespace sparvelune
