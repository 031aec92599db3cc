// The clamping rules of the setters, as pure functions of the stored and the requested value.
//
// A request that equals the stored value is no change. A NaN request is ignored: it would pass
// every comparison below and, stored, poison the engine (a NaN feedback or mix reaches the
// delay line and every later output). Infinite requests clamp like any other value.
#pragma once

#include <cmath>

namespace sparvelune {

// Whether a requested double counts as a change of the stored one.
inline bool IsChange(double requested, double stored) {
  return !std::isnan(requested) && requested != stored;
}

// A scalar's new value: above upper becomes upper, else below lower becomes lower.
inline double ClampScalar(double requested, double lower, double upper) {
  if (requested > upper) return upper;
  if (requested < lower) return lower;
  return requested;
}

// What a range request changes. low and high are the bounds to store where the flags are set.
struct RangeUpdate {
  bool lowChanged = false;
  bool highChanged = false;
  double low = 0.0;
  double high = 0.0;
};

// The two-step rule of a range with floor and ceiling. Step 1 moves the low bound, limited by
// the floor and by the stored high bound (not the requested one); step 2 moves the high bound,
// kept at or above the new low bound and at or below the ceiling. A request that moves the
// whole range above the stored high bound therefore takes two identical calls to complete.
inline RangeUpdate StepRange(double storedLow, double storedHigh, double low, double high,
                             double floor, double ceiling) {
  RangeUpdate update;
  update.low = storedLow;
  update.high = storedHigh;
  if (IsChange(low, storedLow)) {
    if (low < floor) low = floor;
    if (storedHigh < low) low = storedHigh;
    update.low = low;
    update.lowChanged = true;
  }
  if (IsChange(high, storedHigh)) {
    if (update.low > high) high = update.low;
    if (ceiling < high) high = ceiling;
    update.high = high;
    update.highChanged = true;
  }
  return update;
}

}  // namespace sparvelune
