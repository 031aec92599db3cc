// Values that end where the host set them. The effect holds some values back: the grain
// duration's high bound stays at or below the input delay's low bound (and its low bound at or
// below its high bound), so lowering the delay's low bound pulls the duration down with it.
// A host that only sends what its controls changed would then leave the duration where the
// coupling put it, even after the delay's low bound is raised again. The functions below keep
// what the host asked for apart from what the effect stores, and ask again for a range that a
// coupling held back once the coupling lets more of the request through.
//
// A request the effect clamps to a range's fixed limits, or one whose low bound lies above its
// high bound, is never asked again: asking would change nothing. So after one restore the
// stored values equal what can be held, and a second restore requests nothing.
//
// Nothing here allocates; a re-request may make the effect reallocate buffers (the grain
// duration's high bound sizes them), so restores belong where such changes are applied.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "sdk/parameters.h"
#include "sdk/vx_effect.h"

namespace sparvelune::host {

// A parameter's value as a host asks for it: a range's two bounds, or the value in low.
struct ValuePair {
  double low = 0.0;
  double high = 0.0;
  friend bool operator==(const ValuePair&, const ValuePair&) = default;
};

// What the host asked each parameter to be, by parameter index (the pin type's entry unused).
using RequestedValues = std::array<ValuePair, kParameterCount>;

// The defaults of the parameter table: what a host that has asked for nothing stands for.
RequestedValues DefaultRequests();

// A range whose high bound the effect also keeps at or below another range's stored low bound.
struct Coupling {
  int32_t range;
  int32_t ceilingFrom;
};
inline constexpr std::array<Coupling, 1> kCouplings = {
    {{ParamGrainDuration, ParamInputDelayRange}}};

// The value the range index can hold now for the request: both bounds within the range's
// limits, the high bound also within its coupled ceiling (read from the effect), the low bound
// at most the high bound. Empty where no state answers the request: its low bound above its
// high bound (the result then depends on the order of the host's changes), or a coupled
// ceiling below the range's floor. index must be a range's index.
std::optional<ValuePair> ReachableRange(VXEffect& effect, int32_t index, ValuePair requested);

// Whether some range is stored other than ReachableRange gives for its request.
bool HasHeldBackValues(VXEffect& effect, const RequestedValues& requested);

// Asks again, in index order, for each range stored other than ReachableRange gives: sends
// that value, reads back, and sends once more when the two-step rule held the low bound back.
// Returns how many ranges were asked again. Throws std::bad_alloc as SendValue does.
int RestoreHeldBackValues(VXEffect& effect, const RequestedValues& requested);

}  // namespace sparvelune::host
