// The setters of the fifteen parameters the effect stores, one per kind.
//
// Each compares the request with the stored value first; only a difference is a change (also
// when the clamp brings the value back to the stored one). A change is stored, the buffers
// sized by it are built again, and then the host hears of it with one ParameterChanged.
// Buffers are built before anything is stored, so a failed allocation (std::bad_alloc, which
// SetParameter keeps from the host and records) leaves the old value with the old buffers.
#include <algorithm>

#include "effect/parameter_value.h"
#include "effect/plug_in.h"
#include "effect/range_rule.h"
#include "sdk/parameters.h"

namespace sparvelune {
namespace {

// The caller's pair receives each bound the setter stored.
void WriteBackLow(void* pair, double low) { WriteHostValue(pair, low, 0); }
void WriteBackHigh(void* pair, double high) { WriteHostValue(pair, high, 1); }

}  // namespace

// Any int32 is stored as it is; nonzero means on.
void PlugIn::SetSwitch(int32_t index, int32_t requested) {
  EngineSettings next = engine.settings();
  int32_t* stored = SwitchOf(next, index);
  if (requested == *stored) return;
  *stored = requested;
  engine.SetValues(next);
  Notify(index);
}

void PlugIn::SetScalar(int32_t index, double requested) {
  EngineSettings next = engine.settings();
  double* stored = ScalarOf(next, index);
  if (!IsChange(requested, *stored)) return;
  *stored = ClampScalar(requested, Parameter(index).lower, Parameter(index).upper);
  engine.SetValues(next);
  Notify(index);
}

// 1 .. 100 slots; a new count replaces every slot, dropping the sounding grains.
void PlugIn::SetMaxGrains(int32_t requested) {
  if (requested == engine.settings().maxGrains) return;
  const auto& entry = Parameter(ParamMaxGrains);
  const int32_t count =
      std::clamp(requested, static_cast<int32_t>(entry.lower), static_cast<int32_t>(entry.upper));
  engine.SetMaxGrains(count);
  Notify(ParamMaxGrains);
}

// The ranges that size no buffer: gain, pan, pitch, sustain, attack/release.
void PlugIn::SetRange(int32_t index, void* pair) {
  EngineSettings next = engine.settings();
  ValueRange* stored = RangeOf(next, index);
  const RangeUpdate update =
      StepRange(stored->low, stored->high, ReadHostValue<double>(pair, 0),
                ReadHostValue<double>(pair, 1), Parameter(index).lower, Parameter(index).upper);
  if (update.lowChanged) {
    stored->low = update.low;
    WriteBackLow(pair, update.low);
  }
  if (update.highChanged) {
    stored->high = update.high;
    WriteBackHigh(pair, update.high);
  }
  if (!update.lowChanged && !update.highChanged) return;
  engine.SetValues(next);
  Notify(index);
}

// A new low bound pulls the grain duration down with it (reported first, as index 9); a new
// high bound sizes the delay line's history, for the frame length the host reports now.
void PlugIn::SetInputDelay(void* pair) {
  const auto& entry = Parameter(ParamInputDelayRange);
  const ValueRange stored = engine.settings().delayMs;
  const RangeUpdate update = StepRange(stored.low, stored.high, ReadHostValue<double>(pair, 0),
                                       ReadHostValue<double>(pair, 1), entry.lower, entry.upper);
  if (update.lowChanged) {
    EngineSettings next = engine.settings();
    next.delayMs.low = update.low;
    engine.SetValues(next);
    WriteBackLow(pair, update.low);
    FitGrainDurationToDelay();
  }
  if (update.highChanged) {
    engine.SetDelayHigh(update.high, AdoptFrameLength());
    WriteBackHigh(pair, update.high);
  }
  if (update.lowChanged || update.highChanged) Notify(ParamInputDelayRange);
}

// A grain reads no further back than the input delay's low bound, so the duration's high
// bound follows it down; the low bound too when it would be left above.
void PlugIn::FitGrainDurationToDelay() {
  const EngineSettings& stored = engine.settings();
  const double delayLow = stored.delayMs.low;
  if (!(delayLow < stored.durationMs.high)) return;
  double pair[2] = {stored.durationMs.low, delayLow};
  if (delayLow < stored.durationMs.low) pair[0] = delayLow;
  SetGrainDuration(pair);
}

// The high bound is capped at 500 ms and at the input delay's low bound, and sizes the grain
// buffers; every sounding grain is dropped. A low bound alone allocates nothing.
//
// With the input delay's low bound below the 5 ms floor the stored low bound ends above the
// high bound. The values are kept as the rule gives them; the grain engine limits a grain to
// its buffer and to the delay line, so such a pair stays safe to play.
void PlugIn::SetGrainDuration(void* pair) {
  const auto& entry = Parameter(ParamGrainDuration);
  const ValueRange stored = engine.settings().durationMs;
  const double ceiling = std::min(entry.upper, engine.settings().delayMs.low);
  const RangeUpdate update = StepRange(stored.low, stored.high, ReadHostValue<double>(pair, 0),
                                       ReadHostValue<double>(pair, 1), entry.lower, ceiling);
  if (update.lowChanged) {
    EngineSettings next = engine.settings();
    next.durationMs.low = update.low;
    engine.SetValues(next);
    WriteBackLow(pair, update.low);
  }
  if (update.highChanged) {
    engine.SetDurationHigh(update.high);  // every sounding grain is dropped
    WriteBackHigh(pair, update.high);
  }
  if (update.lowChanged || update.highChanged) Notify(ParamGrainDuration);
}

}  // namespace sparvelune
