// Setting parameters from preset values through SetParameter, as any host would.
#pragma once

#include <cstdint>

#include "presets/preset.h"
#include "sdk/vx_effect.h"

namespace sparvelune::presets {

// Sets one parameter (index 1 to 15) to a value with host::RequestValue: a range to
// (low, high), any other kind to low (a switch on when nonzero, an integer rounded). Throws
// std::bad_alloc when the effect reports that the change failed for memory (host::SendValue).
void SetValue(VXEffect& effect, int32_t index, double low, double high);

// Sets every parameter (indices 1 to 15) to the preset's value with SetValue, in index order,
// so that the input delay is set before the grain duration whose ceiling it is. Applied to an
// instance that holds the defaults, every built-in preset arrives as written (tests/presets/).
void ApplyPreset(VXEffect& effect, const Preset& preset);

}  // namespace sparvelune::presets
