/*
 * Compares the range the effect stores with the range its request could hold at this moment, and
 * asks again where the two differ. ReachableRange derives that target from the table's limits and
 * the coupled ceiling; HeldBack drops it when it is already stored. The check and the restore
 * share this test, and no state is kept between calls.
 */
#include "host/coupled_values.h"

#include <algorithm>
#include <cmath>

#include "host/parameter_request.h"

namespace sparvelune::host {
namespace {

ValuePair StoredRange(VXEffect& effect, int32_t index) {
  double pair[2] = {0.0, 0.0};
  effect.GetParameter(index, pair);
  return {pair[0], pair[1]};
}

// The range's target when it differs from what the effect stores.
std::optional<ValuePair> HeldBack(VXEffect& effect, int32_t index, ValuePair requested) {
  const std::optional<ValuePair> reachable = ReachableRange(effect, index, requested);
  if (!reachable || StoredRange(effect, index) == *reachable) return std::nullopt;
  return reachable;
}

}  // namespace

RequestedValues DefaultRequests() {
  RequestedValues values{};
  for (int32_t index = 1; index < kParameterCount; ++index) {
    const ParameterEntry& entry = kParameters[static_cast<size_t>(index)];
    values[static_cast<size_t>(index)] = {entry.defaultValue,
                                          entry.kind == KindRange ? entry.defaultHigh : 0.0};
  }
  return values;
}

std::optional<ValuePair> ReachableRange(VXEffect& effect, int32_t index, ValuePair requested) {
  // A NaN bound would pass the clamps and the order test, then never equal a stored range, so it
  // would be asked for again on each restore.
  if (std::isnan(requested.low) || std::isnan(requested.high)) return std::nullopt;
  const ParameterEntry& entry = kParameters[static_cast<size_t>(index)];
  const double low = std::clamp(requested.low, entry.lower, entry.upper);
  double high = std::clamp(requested.high, entry.lower, entry.upper);
  if (low > high) return std::nullopt;
  for (const Coupling& coupling : kCouplings) {
    if (coupling.range != index) continue;
    const double ceiling = StoredRange(effect, coupling.ceilingFrom).low;
    // Written as a negation so that a NaN ceiling is refused too.
    if (!(ceiling >= entry.lower)) return std::nullopt;
    high = std::min(high, ceiling);
  }
  // With limits 1 to 100, a request of 20 to 80 under a ceiling of 10 gives high 10, and low
  // follows down to 10.
  return ValuePair{std::min(low, high), high};
}

bool HasHeldBackValues(VXEffect& effect, const RequestedValues& requested) {
  for (int32_t index = 1; index < kParameterCount; ++index) {
    if (kParameters[static_cast<size_t>(index)].kind != KindRange) continue;
    if (HeldBack(effect, index, requested[static_cast<size_t>(index)])) return true;
  }
  return false;
}

int RestoreHeldBackValues(VXEffect& effect, const RequestedValues& requested) {
  int count = 0;
  for (int32_t index = 1; index < kParameterCount; ++index) {
    if (kParameters[static_cast<size_t>(index)].kind != KindRange) continue;
    // The effect is read afresh for each index, so a range restored earlier in the loop already
    // counts here.
    if (const auto target = HeldBack(effect, index, requested[static_cast<size_t>(index)])) {
      RequestValue(effect, index, {target->low, target->high});
      ++count;
    }
  }
  return count;
}

}  // namespace sparvelune::host
