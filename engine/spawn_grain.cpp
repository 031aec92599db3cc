// SpawnGrain: the per-sample chance of a new grain, and its start in a free slot.
//
// Real-time path: a new grain makes its draws, its voice copies its window out of the delay
// line and has only its first output hop rendered here; the grain renderer renders the rest as
// playback reaches it (see MixVoices). Nothing is allocated.
#include <algorithm>
#include <cmath>

#include "engine/grain_engine.h"
#include "engine/sizes.h"

namespace sparvelune {

// The spawn test draws on every sample, also when every slot is busy (the sample loop makes
// it); a grain needs a free slot before anything further is drawn. A grain of no samples
// (possible when the sampling rate or the grain buffers are 0) still makes its draws but has
// nothing to render and takes no slot: a slot of length 0 would never be played and so never
// freed.
void GrainEngine::SpawnGrain(int32_t sampleInFrame) noexcept {
  const int32_t slot = LowestFreeSlot();
  if (slot < 0) return;
  const GrainDraw grain = DrawGrain(sampleInFrame);
  if (grain.length <= 0) return;
  GrainVoice& voice = grainSlots[slot];
  voice.Start(delayLine, delayLine.history() + sampleInFrame - grain.delay, grain,
              static_cast<double>(rate), fullScale, invFullScale);
  renderer.Begin(voice);
  grainFeed.GrainStarted(slot, voice, grainFeed.clock() + sampleInFrame);
}

// A grain starts with a probability of about grainsPerSecond / sampleRate.
bool GrainEngine::PassesSpawnTest(const SpawnTest& test) noexcept {
  return test.Passes(random.Next());
}

int32_t GrainEngine::LowestFreeSlot() const noexcept {
  for (int32_t i = 0; i < grainSlots.size(); ++i) {
    if (grainSlots[i].IsFree()) return i;
  }
  return -1;
}

double GrainEngine::UniformDraw() noexcept {
  return static_cast<double>(random.Next()) / static_cast<double>(RandomGenerator::kMax);
}

// The seven draws in their fixed order, each pulled towards the previous grain's value by
// correlation. Pan, sustain and attack/release are fractions before smoothing; the duration
// is whole samples before smoothing, and its smoothed value is rounded to nearest.
GrainDraw GrainEngine::DrawGrain(int32_t sampleInFrame) noexcept {
  const EngineSettings& s = values;
  const double c = s.correlation;
  const auto smooth = [c](double draw, double& previous) {
    previous = draw * (1.0 - c) + c * previous;
    return previous;
  };
  // low + r × (high - low) for the next draw r.
  const auto within = [this](const ValueRange& range) {
    return range.low + UniformDraw() * (range.high - range.low);
  };
  const double samplesPerMs = static_cast<double>(rate) / 1000.0;
  GrainDraw grain;
  grain.gain = std::pow(10.0, smooth(within(s.gainDb), prevGainDb) / 20.0);
  grain.pan = smooth(within(s.panPercent) / 100.0, prevPan);
  grain.pitchRatio = std::pow(2.0, smooth(within(s.pitchSemitones), prevPitchSemitones) / 12.0);
  grain.sustain = smooth(within(s.sustainPercent) / 100.0, prevSustain);
  grain.attackRelease = smooth(within(s.attackReleasePercent) / 100.0, prevAttackRelease);
  const double durationDraw =
      static_cast<double>(TruncateToInt32(std::ceil(within(s.durationMs) * samplesPerMs)));
  const int32_t length = TruncateToInt32((1.0 - c) * durationDraw + 0.5 +
                                         c * static_cast<double>(prevDurationSamples));
  const double delayMs = smooth(within(s.delayMs), prevDelayMs);
  const int32_t delay = TruncateToInt32(std::ceil(delayMs * static_cast<double>(rate) / 1000.0));
  LimitGrainWindow(sampleInFrame, length, delay, grain);
  prevDurationSamples = grain.length;
  return grain;
}

// The grain must fit a slot's buffer and its window start .. start + length - 1 must lie in
// the delay line, ending at or before the current sample. This holds by itself while the
// parameters keep their ordering and the smoothing memory lies within the current ranges; when
// it does not (a range lowered, the rate changed while correlation holds the old values, or
// an inverted duration range), the length is cut to what fits and the delay is kept between
// length - 1 samples and the current sample's entry. The memory records the length used.
void GrainEngine::LimitGrainWindow(int32_t sampleInFrame, int32_t length, int32_t delay,
                                   GrainDraw& grain) const noexcept {
  const int32_t current = delayLine.history() + sampleInFrame;  // the current sample's entry
  const int32_t fits = std::min(grainCapacity, current + 1);
  grain.length = std::clamp(length, 0, std::max(fits, 0));
  grain.delay = std::clamp(delay, std::max(grain.length - 1, 0), current);
}

}  // namespace sparvelune
