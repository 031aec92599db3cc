// GrainRenderer: decides when each voice runs its hops (GrainVoice::RunHop), which turn the
// voice's copied window into the transposed, shaped grain a hop at a time. It owns what the
// voices share and lends it to each hop: the pitch shifter's temporaries (transform, window,
// per-bin scratch) and the hop buffer. Each voice brings its own vocoder state, so voices can
// be rendered in any interleaving.
//
// Begin runs the hops a new grain needs for its first 256 output samples; RenderThrough runs
// the further hops that the samples MixVoices is about to play need, one hop for every 256
// samples of playback. So the work on one block of samples is bounded by the voices that
// cross a hop there, not by grain length. RenderAhead evens the work out between frames: after a
// frame with less than the usual work it renders the next hops of the voices closest to needing
// one, so that a frame in which many grains start finds the playing voices' hops already done. When
// a hop runs never changes what it computes. Construction allocates; everything else allocates
// nothing and never throws.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/grain_hops.h"
#include "engine/grain_voice.h"
#include "pitch/pitch_shifter.h"

namespace sparvelune {

class GrainRenderer {
 public:
  GrainRenderer();  // throws std::bad_alloc

  // The voice has just started (GrainVoice::Start): chooses its hop path and renders its first
  // output hop.
  void Begin(GrainVoice& voice) noexcept;
  // Renders the voice's next output hops until samples 0 .. end - 1 are rendered (end at most
  // the grain's length); nothing when they already are.
  void RenderThrough(GrainVoice& voice, int32_t end) noexcept;

  // After count samples were played from slots: hops ahead of playback, as many as bring the
  // hops run in these samples up to the recent mean for as many samples, each for the voice
  // with the least rendered ahead of its position, and none for a voice already two hops
  // ahead.
  void RenderAhead(OwnedArray<GrainVoice>& voices, int32_t count) noexcept;

  // Reference behaviour for tests: every grain rendered completely inside Begin, as one
  // piece. The output is the same either way.
  void SetRenderWholeGrainAtBegin(bool whole) noexcept { wholeGrainAtBegin = whole; }
  // Reference behaviour for tests: grains at ratio 1 through the step-by-step hop too. The
  // output agrees to rounding.
  void SetUnitRatioInClosedForm(bool closed) noexcept { unitRatioInClosedForm = closed; }

  const PitchShifter* shifter() const noexcept { return pitchShifter.get(); }

 private:
  HopPath ChooseHopPath(const GrainVoice& voice) const noexcept;
  void RunHop(GrainVoice& voice) noexcept;  // the voice's next hop, counted

  std::unique_ptr<PitchShifter> pitchShifter;
  double hopBuffer[kHopLength] = {};
  bool wholeGrainAtBegin = false;
  bool unitRatioInClosedForm = true;
  int32_t hopsSinceAhead = 0;  // hops run since the last RenderAhead
  // Hops and samples of the recent past, each older part weighing less.
  double recentHops = 0.0;
  double recentSamples = 0.0;
};

}  // namespace sparvelune
