// A grain voice's start, hops and play. Hop k of a grain reads input hop k of its window and,
// from the latency on, writes output hop k - kLatencyHops back in place, scaled and shaped. The
// output hop lands where the window's input hop of the same number was, which every later hop
// has already read past, so the voice needs no second buffer.
#include "engine/grain_voice.h"

#include <algorithm>

#include "dsp/vector_ops.h"
#include "engine/delay_line.h"
#include "engine/grain_hops.h"
#include "pitch/pitch_shifter.h"

namespace sparvelune {

// Only the grain's own samples are copied: whatever the buffer holds beyond them is never
// read, neither by a hop (input hops past the grain's end are silence) nor by play. The voice
// keeps the rate, ratio and scale of now for all of its hops.
void GrainVoice::Start(const DelayLine& line, int32_t windowStart, const GrainDraw& grain,
                       double sampleRate, double fullScale, double invFullScale) noexcept {
  line.CopyOut(windowStart, grain.length, samples.data());
  grainLength = grain.length;
  next = 0;
  panning = grain.pan;
  windowDelay = grain.delay;
  shape = GrainEnvelope(grain.length, grain.sustain, grain.attackRelease, grain.gain);
  rate = sampleRate;
  ratio = grain.pitchRatio;
  scale = fullScale;
  inverseScale = invFullScale;
}

void GrainVoice::BeginHops(HopPath hopPath) noexcept {
  path = hopPath;
  if (path == HopPath::UnitRatio) {
    vocoder.ClearSamples();
  } else {
    vocoder.Clear();
  }
  hopsDone = 0;
  readyEnd = 0;
}

// Input hops past the grain's end are silence: the latency hops that flush the last output.
void GrainVoice::RunHop(PitchShifter& shifter, double* hopBuffer) noexcept {
  double* grain = samples.data();
  const int32_t k = hopsDone;
  const int32_t count = std::clamp(grainLength - kHopLength * k, 0, kHopLength);
  // The output hop of this hop: none within the latency, and none past the grain's end.
  const int32_t from = kHopLength * (k - kLatencyHops);
  const int32_t to = k < kLatencyHops ? from : std::min(grainLength, from + kHopLength);
  switch (path) {
    case HopPath::PhaseVocoder:
      if (count > 0) VecMulConst(grain + kHopLength * k, inverseScale, hopBuffer, count);
      std::fill(hopBuffer + count, hopBuffer + kHopLength, 0.0);
      shifter.ProcessHop(vocoder, hopBuffer, hopBuffer, rate, ratio, 1.0);
      break;
    case HopPath::UnitRatio:
      // The scaled input goes straight into the voice's history (past the grain's end, the
      // pointer stays inside the buffer and nothing is read).
      shifter.ProcessUnitRatioHop(vocoder, count > 0 ? grain + kHopLength * k : grain, count,
                                  inverseScale, hopBuffer, 1.0, to - from);
      break;
  }
  hopsDone = k + 1;
  if (k < kLatencyHops) return;
  shape.ApplyScaled(hopBuffer, scale, grain, from, to);
  readyEnd = to;
}

// Linear pan law: the side the grain is panned towards keeps the full level, the other side
// is scaled by 1 - |pan|.
VoiceMix GrainVoice::Play(int32_t count) noexcept {
  const int32_t playing = std::min(count, grainLength - next);
  const double p = panning;
  const VoiceMix mix = {samples.data() + next, p > 0.0 ? 1.0 - p : 1.0, p > 0.0 ? 1.0 : 1.0 + p,
                        playing};
  next += playing;
  if (next == grainLength) grainLength = -1;
  return mix;
}

}  // namespace sparvelune
