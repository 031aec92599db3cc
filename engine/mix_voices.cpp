// MixVoices: one sample of every sounding grain into the left and right sums.
#include "engine/plug_in.h"

namespace sparvelune {

// Linear pan law: the side the grain is panned towards keeps the full level, the other side
// is scaled by 1 - |pan|. A grain whose playback reaches the end of what is rendered gets its
// next hop rendered first. A slot frees itself after its last sample, so a spawn on the next
// sample can take it.
void PlugIn::MixVoices(double& left, double& right) noexcept {
  left = 0.0;
  right = 0.0;
  for (GrainSlot& slot : grainSlots) {
    if (!slot.IsSounding()) continue;
    if (slot.NeedsHop()) renderer.RenderNextHop(slot);
    const double x = slot.buffer[slot.position];
    const double p = slot.pan;
    if (p > 0.0) {
      left += (1.0 - p) * x;
      right += x;
    } else {
      left += x;
      right += (1.0 + p) * x;
    }
    slot.position += 1;
    if (slot.position == slot.length) slot.length = -1;
  }
}

}  // namespace sparvelune
