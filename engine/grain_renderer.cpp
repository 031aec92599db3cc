// The grain renderer: when each voice runs its hops (the hops themselves: engine/grain_voice.cpp).
#include "engine/grain_renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/line_sample.h"
#include "pitch/unit_ratio_frame.h"

namespace sparvelune {

GrainRenderer::GrainRenderer() : pitchShifter(std::make_unique<PitchShifter>()) {}

// The hop path is chosen here, once per grain, from the grain as copied: a grain at ratio
// exactly 1 takes the closed form unless its samples are not finite or its peak lies where
// the step-by-step hop itself leaves the exact result (see UnitRatioFormHolds). The window
// was copied out of the delay line, so its samples are finite and within the line's limit.
HopPath GrainRenderer::ChooseHopPath(const GrainVoice& voice) const noexcept {
  const bool unit =
      unitRatioInClosedForm && voice.pitchRatio() == 1.0 &&
      PitchShifter::AcceptsArguments(voice.sampleRate(), voice.pitchRatio()) &&
      UnitRatioFormHoldsWithin(voice.buffer().data(), voice.length(), voice.invFullScale(),
                               LineSampleLimit(voice.fullScale()));
  return unit ? HopPath::UnitRatio : HopPath::PhaseVocoder;
}

void GrainRenderer::Begin(GrainVoice& voice) noexcept {
  voice.BeginHops(ChooseHopPath(voice));
  const int32_t hops = wholeGrainAtBegin ? GrainHopCount(voice.length()) : kHopsBeforeFirstOutput;
  for (int32_t k = 0; k < hops; ++k) RunHop(voice);
}

// Every hop from the latency on renders the next 256 samples (fewer at the grain's end).
void GrainRenderer::RenderThrough(GrainVoice& voice, int32_t end) noexcept {
  while (voice.NeedsHopFor(end)) RunHop(voice);
}

void GrainRenderer::RunHop(GrainVoice& voice) noexcept {
  voice.RunHop(*pitchShifter, hopBuffer);
  ++hopsSinceAhead;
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
void GrainRenderer::RenderAhead(OwnedArray<GrainVoice>& voices, int32_t count) noexcept {
  const double usual = recentSamples > 0.0 ? recentHops / recentSamples * count : 0.0;
  int32_t hops = hopsSinceAhead;
  int32_t budget = static_cast<int32_t>(std::ceil(usual)) - hops;
  while (budget > 0) {
    GrainVoice* closest = nullptr;
    int32_t least = kMostAhead;
    for (GrainVoice& voice : voices) {
      if (!voice.IsSounding() || voice.renderedEnd() == voice.length()) continue;
      const int32_t ahead = voice.renderedEnd() - voice.position();
      if (ahead < least) {
        least = ahead;
        closest = &voice;
      }
    }
    if (closest == nullptr) break;
    // The chosen voice gets all the hops it may take in a row, while its state is in cache.
    do {
      RunHop(*closest);
      ++hops;
      --budget;
    } while (budget > 0 && closest->renderedEnd() < closest->length() &&
             closest->renderedEnd() - closest->position() < kMostAhead);
  }
  const double keep = std::max(0.0, 1.0 - count / kRecentSamples);
  recentHops = recentHops * keep + hops;
  recentSamples = recentSamples * keep + count;
  hopsSinceAhead = 0;
}

}  // namespace sparvelune
