// The grain renderer: hop k of a grain reads input hop k of its window and, from the latency
// on, writes output hop k - kLatencyHops back in place, scaled and shaped. The output hop
// lands where the window's input hop of the same number was, which every later hop has
// already read past, so the voice needs no second buffer.
#include "engine/grain_renderer.h"

#include <algorithm>
#include <cmath>

#include "dsp/vector_ops.h"
#include "engine/line_sample.h"
#include "pitch/unit_ratio_frame.h"

namespace sparvelune {

GrainRenderer::GrainRenderer() : pitchShifter(std::make_unique<PitchShifter>()) {}

// The hop path is chosen here, once per grain, from the grain as copied: a grain at ratio
// exactly 1 takes the closed form unless its samples are not finite or its peak lies where
// the step-by-step hop itself leaves the exact result (see UnitRatioFormHolds). The window
// was copied out of the delay line, so its samples are finite and within the line's limit.
HopPath GrainRenderer::ChooseHopPath(const GrainSlot& slot) const noexcept {
  const bool unit = unitRatioInClosedForm && slot.pitchRatio == 1.0 &&
                    PitchShifter::AcceptsArguments(slot.sampleRate, slot.pitchRatio) &&
                    UnitRatioFormHoldsWithin(slot.buffer.data(), slot.length, slot.invFullScale,
                                             LineSampleLimit(slot.fullScale));
  return unit ? HopPath::UnitRatio : HopPath::PhaseVocoder;
}

void GrainRenderer::Begin(GrainSlot& slot) noexcept {
  slot.hopPath = ChooseHopPath(slot);
  if (slot.hopPath == HopPath::UnitRatio) {
    slot.vocoder.ClearSamples();
  } else {
    slot.vocoder.Clear();
  }
  slot.hopsDone = 0;
  slot.renderedEnd = 0;
  const int32_t hops = wholeGrainAtBegin ? GrainHopCount(slot.length) : kHopsBeforeFirstOutput;
  for (int32_t k = 0; k < hops; ++k) RunHop(slot);
}

// Every hop from the latency on renders the next 256 samples (fewer at the grain's end).
void GrainRenderer::RenderThrough(GrainSlot& slot, int32_t end) noexcept {
  while (slot.renderedEnd < end && slot.renderedEnd < slot.length) RunHop(slot);
}

// Input hops past the grain's end are silence: the latency hops that flush the last output.
void GrainRenderer::RunHop(GrainSlot& slot) noexcept {
  double* grain = slot.buffer.data();
  const int32_t k = slot.hopsDone;
  const int32_t count = std::clamp(slot.length - kHopLength * k, 0, kHopLength);
  // The output hop of this hop: none within the latency, and none past the grain's end.
  const int32_t from = kHopLength * (k - kLatencyHops);
  const int32_t to = k < kLatencyHops ? from : std::min(slot.length, from + kHopLength);
  switch (slot.hopPath) {
    case HopPath::PhaseVocoder:
      if (count > 0) VecMulConst(grain + kHopLength * k, slot.invFullScale, hopBuffer, count);
      std::fill(hopBuffer + count, hopBuffer + kHopLength, 0.0);
      pitchShifter->ProcessHop(slot.vocoder, hopBuffer, hopBuffer, slot.sampleRate, slot.pitchRatio,
                               1.0);
      break;
    case HopPath::UnitRatio:
      // The scaled input goes straight into the voice's history (past the grain's end, the
      // pointer stays inside the buffer and nothing is read).
      pitchShifter->ProcessUnitRatioHop(slot.vocoder, count > 0 ? grain + kHopLength * k : grain,
                                        count, slot.invFullScale, hopBuffer, 1.0, to - from);
      break;
  }
  slot.hopsDone = k + 1;
  ++hopsSinceAhead;
  if (k < kLatencyHops) return;
  slot.envelope.ApplyScaled(hopBuffer, slot.fullScale, grain, from, to);
  slot.renderedEnd = to;
}

namespace {

// The recent past spans about this many samples (a few frames of any usual length).
constexpr double kRecentSamples = 4096.0;
// A voice is not rendered further ahead than this many samples past its position.
constexpr int32_t kMostAhead = 2 * kHopLength;

}  // namespace

// The mean counts every hop, ahead or not: all of a grain's hops run sooner or later, so it is
// the real work per sample whatever the schedule. A part that did less than the mean makes up
// the difference ahead; a part that did more (many grains started) renders nothing ahead and
// lives on what earlier parts rendered.
void GrainRenderer::RenderAhead(OwnedArray<GrainSlot>& slots, int32_t count) noexcept {
  const double usual = recentSamples > 0.0 ? recentHops / recentSamples * count : 0.0;
  int32_t hops = hopsSinceAhead;
  int32_t budget = static_cast<int32_t>(std::ceil(usual)) - hops;
  while (budget > 0) {
    GrainSlot* closest = nullptr;
    int32_t least = kMostAhead;
    for (GrainSlot& slot : slots) {
      if (!slot.IsSounding() || slot.renderedEnd == slot.length) continue;
      const int32_t ahead = slot.renderedEnd - slot.position;
      if (ahead < least) {
        least = ahead;
        closest = &slot;
      }
    }
    if (closest == nullptr) break;
    // The chosen voice gets all the hops it may take in a row, while its state is in cache.
    do {
      RunHop(*closest);
      ++hops;
      --budget;
    } while (budget > 0 && closest->renderedEnd < closest->length &&
             closest->renderedEnd - closest->position < kMostAhead);
  }
  const double keep = std::max(0.0, 1.0 - count / kRecentSamples);
  recentHops = recentHops * keep + hops;
  recentSamples = recentSamples * keep + count;
  hopsSinceAhead = 0;
}

}  // namespace sparvelune
