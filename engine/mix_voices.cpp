// MixVoices: a block of samples of every sounding grain into the left and right sums.
#include <algorithm>

#include "engine/plug_in.h"

namespace sparvelune {

namespace {

// sums[i] += x[i] and scaled[i] += factor * x[i]: one voice into the two sides.
void AddVoice(const double* x, double factor, double* scaled, double* sums,
              int32_t count) noexcept {
  for (int32_t i = 0; i < count; ++i) {
    scaled[i] += factor * x[i];
    sums[i] += x[i];
  }
}

}  // namespace

// Linear pan law: the side the grain is panned towards keeps the full level, the other side
// is scaled by 1 - |pan|. The voices are added in slot order, sample by sample, so every sum
// is rounded as when the voices are mixed one sample at a time. A grain's hops are rendered
// before playback reaches them. A slot frees itself after its last sample, so a spawn on the
// next sample can take it.
void PlugIn::MixVoices(double* left, double* right, int32_t count) noexcept {
  std::fill(left, left + count, 0.0);
  std::fill(right, right + count, 0.0);
  for (GrainSlot& slot : grainSlots) {
    if (!slot.IsSounding()) continue;
    const int32_t playing = std::min(count, slot.length - slot.position);
    renderer.RenderThrough(slot, slot.position + playing);
    const double* x = slot.buffer.data() + slot.position;
    const double p = slot.pan;
    if (p > 0.0) {
      AddVoice(x, 1.0 - p, left, right, playing);
    } else {
      AddVoice(x, 1.0 + p, right, left, playing);
    }
    slot.position += playing;
    if (slot.position == slot.length) slot.length = -1;
  }
}

}  // namespace sparvelune
