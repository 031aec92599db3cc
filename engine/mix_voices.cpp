// MixVoices: a block of samples of every sounding grain into the left and right sums.
#include <algorithm>

#include "engine/engine_kernels.h"
#include "engine/grain_engine.h"
#include "engine/mix_kernel.h"

namespace sparvelune {

namespace {

// A group of voices in slot order over samples 0 .. blockLength - 1, in runs over which the
// same voices play; the first group also zeroes the samples no voice of it reaches.
void MixGroup(VoiceMix* voices, int32_t count, bool first, double* left, double* right,
              int32_t blockLength) noexcept {
  for (int32_t done = 0; done < blockLength;) {
    int32_t playing = 0;
    int32_t end = blockLength;
    for (int32_t v = 0; v < count; ++v) {
      if (voices[v].playing <= done) continue;
      end = std::min(end, voices[v].playing);
      voices[playing++] = voices[v];
    }
    count = playing;
    if (count == 0) {
      if (first) {
        std::fill(left + done, left + blockLength, 0.0);
        std::fill(right + done, right + blockLength, 0.0);
      }
      return;
    }
    ChosenEngineKernels().mixRun(voices, count, first, left, right, done, end);
    done = end;
  }
}

// Voices mixed together in one pass over the block.
constexpr int32_t kGroup = 8;

}  // namespace

// Each voice plays its part with the gains of its pan (GrainVoice::Play). The voices are added
// in slot order, sample by sample, so every sum is rounded as when the voices are mixed one
// sample at a time. A grain's hops are rendered before playback reaches them. A voice frees
// itself after its last sample, so a spawn on the next sample can take its slot.
void GrainEngine::MixVoices(int32_t sampleInFrame, double* left, double* right,
                            int32_t count) noexcept {
  VoiceMix group[kGroup];
  int32_t grouped = 0;
  bool first = true;
  for (int32_t s = 0; s < grainSlots.size(); ++s) {
    GrainVoice& voice = grainSlots[s];
    if (!voice.IsSounding()) continue;
    renderer.RenderThrough(voice, std::min(voice.length(), voice.position() + count));
    const int32_t remaining = voice.length() - voice.position();
    if (remaining <= count) {
      grainFeed.GrainEnded(s, voice, grainFeed.clock() + sampleInFrame + remaining - 1);
    }
    group[grouped++] = voice.Play(count);
    if (grouped == kGroup) {
      MixGroup(group, grouped, first, left, right, count);
      first = false;
      grouped = 0;
    }
  }
  if (first || grouped > 0) MixGroup(group, grouped, first, left, right, count);
  if (grainFeed.attached()) grainFeed.PushEnded();
}

}  // namespace sparvelune
