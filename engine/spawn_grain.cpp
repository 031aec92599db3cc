// SpawnGrain: the per-sample chance of a new grain, and its rendering into a free slot.
//
// Real-time path: a grain is rendered completely inside the sample on which it starts, in
// buffers that exist beforehand (grainScratch, hopBuffer, the slots, the shifter's arrays).
#include <algorithm>
#include <cmath>

#include "dsp/vector_ops.h"
#include "engine/grain_envelope.h"
#include "engine/plug_in.h"
#include "engine/sizes.h"

namespace sparvelune {

// The spawn test draws on every sample, also when every slot is busy; a grain needs a free
// slot before anything further is drawn. A grain of no samples (possible when the sampling
// rate or the grain buffers are 0) still makes its draws but has nothing to render and takes
// no slot: a slot of length 0 would never be played and so never freed.
void PlugIn::SpawnGrain(int32_t m) noexcept {
  if (!PassesSpawnTest()) return;
  const int32_t slot = LowestFreeSlot();
  if (slot < 0) return;
  const GrainDraw grain = DrawGrain(m);
  if (grain.length <= 0) return;
  ExtractGrain(delayHistory + m - grain.delay, grain.length);
  TransposeGrain(grain.length, grain.pitchRatio);
  ApplyGrainEnvelope(grainScratch.data(), grain.length, grain.sustain, grain.attackRelease,
                     grain.gain);
  AssignGrain(slot, grain);
}

// A grain starts with a probability of about grainsPerSecond / sampleRate.
bool PlugIn::PassesSpawnTest() noexcept {
  const double r = static_cast<double>(random.Next());
  return r * static_cast<double>(sampleRate) / 32767.0 < grainsPerSecond;
}

int32_t PlugIn::LowestFreeSlot() const noexcept {
  for (int32_t i = 0; i < grainSlots.size(); ++i) {
    if (grainSlots[i].IsFree()) return i;
  }
  return -1;
}

double PlugIn::UniformDraw() noexcept { return static_cast<double>(random.Next()) / 32767.0; }

// The seven draws in their fixed order, each pulled towards the previous grain's value by
// correlation. Pan, sustain and attack/release are fractions before smoothing; the duration
// is whole samples before smoothing, and its smoothed value is rounded to nearest.
GrainDraw PlugIn::DrawGrain(int32_t m) noexcept {
  const double c = correlation;
  const auto smooth = [c](double draw, double& previous) {
    previous = draw * (1.0 - c) + c * previous;
    return previous;
  };
  const double rate = static_cast<double>(sampleRate);
  GrainDraw grain;
  grain.gain = std::pow(
      10.0, smooth(gainMinDb + UniformDraw() * (gainMaxDb - gainMinDb), prevGainDb) / 20.0);
  grain.pan = smooth((panMin + UniformDraw() * (panMax - panMin)) / 100.0, prevPan);
  grain.pitchRatio = std::pow(
      2.0, smooth(pitchMinSemitones + UniformDraw() * (pitchMaxSemitones - pitchMinSemitones),
                  prevPitchSemitones) /
               12.0);
  grain.sustain = smooth((sustainMinPct + UniformDraw() * (sustainMaxPct - sustainMinPct)) / 100.0,
                         prevSustain);
  grain.attackRelease = smooth(
      (attackReleaseMinPct + UniformDraw() * (attackReleaseMaxPct - attackReleaseMinPct)) / 100.0,
      prevAttackRelease);
  const double durationDraw = static_cast<double>(TruncateToInt32(std::ceil(
      (durationMinMs + UniformDraw() * (durationMaxMs - durationMinMs)) * (rate / 1000.0))));
  const int32_t length = TruncateToInt32((1.0 - c) * durationDraw + 0.5 +
                                         c * static_cast<double>(prevDurationSamples));
  const double delayMs =
      smooth(delayMinMs + UniformDraw() * (delayMaxMs - delayMinMs), prevDelayMs);
  const int32_t delay = TruncateToInt32(std::ceil(delayMs * rate / 1000.0));
  LimitGrainWindow(m, length, delay, grain);
  prevDurationSamples = grain.length;
  return grain;
}

// The grain must fit grainScratch and its window start .. start + length - 1 must lie in the
// delay line, ending at or before the current sample H + m. This holds by itself while the
// parameters keep their ordering and the smoothing memory lies within the current ranges; when
// it does not (a range lowered, the rate changed while correlation holds the old values, or
// an inverted duration range), the length is cut to what fits and the delay is kept between
// length - 1 and H + m samples. The memory records the length actually used.
void PlugIn::LimitGrainWindow(int32_t m, int32_t length, int32_t delay,
                              GrainDraw& grain) const noexcept {
  const int32_t current = delayHistory + m;  // the current sample's entry
  const int32_t fits = std::min(grainCapacity, current + 1);
  grain.length = std::clamp(length, 0, std::max(fits, 0));
  grain.delay = std::clamp(delay, std::max(grain.length - 1, 0), current);
}

// Window start .. start + length - 1 of the delay line into grainScratch, zero behind it. The
// window may wrap around the end of the ring.
void PlugIn::ExtractGrain(int32_t start, int32_t length) noexcept {
  double* scratch = grainScratch.data();
  std::fill(scratch, scratch + grainCapacity, 0.0);
  const double* line = delayLine.data();
  const int32_t first = DelayIndex(start);
  const int32_t untilEnd = std::min(length, delayLine.size() - first);
  std::copy(line + first, line + first + untilEnd, scratch);
  std::copy(line, line + (length - untilEnd), scratch + untilEnd);
}

// The grain through the pitch shifter in hops of 256 samples, at the shifter's scale (divided
// by fullScale) and back. The shifter's output lags its input by three hops, so three silent
// hops follow the grain, and the output of hop k replaces input hop k - 3 in grainScratch.
void PlugIn::TransposeGrain(int32_t length, double pitchRatio) noexcept {
  double* scratch = grainScratch.data();
  const int32_t hops = GrainHopCount(length);
  pitchShifter->ClearState();
  for (int32_t k = 0; k < hops; ++k) {
    const int32_t remaining = length - kHopLength * k;
    const int32_t count = std::clamp(remaining, 0, kHopLength);
    if (count > 0) VecMulConst(scratch + kHopLength * k, invFullScale, hopBuffer, count);
    std::fill(hopBuffer + count, hopBuffer + kHopLength, 0.0);
    pitchShifter->ProcessHop(hopBuffer, hopBuffer, static_cast<double>(sampleRate), pitchRatio,
                             1.0);
    if (k >= 3) {
      const int32_t j = k - 3;
      const int32_t outCount = std::min(length - kHopLength * j, kHopLength);
      VecMulConst(hopBuffer, fullScale, scratch + kHopLength * j, outCount);
    }
  }
}

// The finished grain into the slot; the slot's buffer receives all of grainScratch.
void PlugIn::AssignGrain(int32_t index, const GrainDraw& grain) noexcept {
  GrainSlot& slot = grainSlots[index];
  std::copy(grainScratch.begin(), grainScratch.end(), slot.buffer.begin());
  slot.length = grain.length;
  slot.position = 0;
  slot.pan = grain.pan;
}

}  // namespace sparvelune
