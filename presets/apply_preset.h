// Applying a preset to an effect instance through SetParameter, as any host would.
#pragma once

#include "presets/preset.h"
#include "sdk/vx_effect.h"

namespace sparvelune::presets {

// Sets every parameter (indices 1 to 15) to the preset's value once, in index order, so that
// the input delay is set before the grain duration whose ceiling it is. Applied to an instance
// that holds the defaults, every built-in preset arrives unchanged (tests/presets/).
void ApplyPreset(VXEffect& effect, const Preset& preset);

}  // namespace sparvelune::presets
