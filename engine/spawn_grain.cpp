// SpawnGrain: the per-sample chance of a new grain.
#include "engine/plug_in.h"

namespace sparvelune {

// The spawn test draws on every sample, also when every slot is busy; a grain needs a free
// slot before anything further is drawn.
void PlugIn::SpawnGrain(int32_t) noexcept {
  const int32_t r = random.Next();
  if (!(static_cast<double>(r) * static_cast<double>(sampleRate) / 32767.0 < grainsPerSecond)) {
    return;
  }
  const int32_t slot = LowestFreeSlot();
  if (slot < 0) return;
  // Rendering of the grain is not built yet: no grain is started.
}

int32_t PlugIn::LowestFreeSlot() const noexcept {
  for (int32_t i = 0; i < grainSlots.size(); ++i) {
    if (grainSlots[i].IsFree()) return i;
  }
  return -1;
}

}  // namespace sparvelune
