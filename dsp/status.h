// Status codes of the signal-processing primitives: 0 success, negative an error (nothing was
// written), positive a warning (the operation completed).
#pragma once

#include <cstdint>

namespace sparvelune {

enum Status : int32_t {
  StatusOk = 0,
  StatusSqrtNegative = 3,  // warning: an element was negative or NaN; its result is a NaN
  StatusBadSize = -6,
  StatusNullPointer = -8,
  StatusNoMemory = -9,
  StatusBadOrder = -15,
  StatusBadFlag = -16,
  StatusWrongContext = -17,
};

}  // namespace sparvelune
