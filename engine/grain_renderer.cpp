// The grain renderer: hop k of a grain reads input hop k of its window and, from the latency
// on, writes output hop k - kLatencyHops back in place, scaled and shaped. The output hop
// lands where the window's input hop of the same number was, which every later hop has
// already read past, so the voice needs no second buffer.
#include "engine/grain_renderer.h"

#include <algorithm>

#include "dsp/vector_ops.h"

namespace sparvelune {

GrainRenderer::GrainRenderer() : pitchShifter(std::make_unique<PitchShifter>()) {}

// The hop path is chosen here, once per grain, from the grain as copied.
void GrainRenderer::Begin(GrainSlot& slot) noexcept {
  slot.hopPath = HopPath::PhaseVocoder;
  slot.vocoder.Clear();
  slot.hopsDone = 0;
  slot.renderedEnd = 0;
  const int32_t hops = wholeGrainAtBegin ? GrainHopCount(slot.length) : kHopsBeforeFirstOutput;
  for (int32_t k = 0; k < hops; ++k) RunHop(slot);
}

void GrainRenderer::RenderNextHop(GrainSlot& slot) noexcept {
  if (slot.renderedEnd < slot.length) RunHop(slot);
}

// Input hops past the grain's end are silence: the latency hops that flush the last output.
void GrainRenderer::RunHop(GrainSlot& slot) noexcept {
  double* grain = slot.buffer.data();
  const int32_t k = slot.hopsDone;
  const int32_t count = std::clamp(slot.length - kHopLength * k, 0, kHopLength);
  if (count > 0) VecMulConst(grain + kHopLength * k, slot.invFullScale, hopBuffer, count);
  std::fill(hopBuffer + count, hopBuffer + kHopLength, 0.0);
  switch (slot.hopPath) {
    case HopPath::PhaseVocoder:
      pitchShifter->ProcessHop(slot.vocoder, hopBuffer, hopBuffer, slot.sampleRate, slot.pitchRatio,
                               1.0);
      break;
  }
  slot.hopsDone = k + 1;
  if (k < kLatencyHops) return;
  const int32_t from = kHopLength * (k - kLatencyHops);
  const int32_t to = std::min(slot.length, from + kHopLength);
  VecMulConst(hopBuffer, slot.fullScale, grain + from, to - from);
  slot.envelope.Apply(grain, from, to);
  slot.renderedEnd = to;
}

}  // namespace sparvelune
