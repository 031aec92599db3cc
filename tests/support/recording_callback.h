// A bare HostCallback that records every call, for effects created without a Host (a plain
// VXEffect base object, for instance).
#pragma once

#include <cstdint>
#include <vector>

#include "sdk/vx_effect.h"

namespace sparvelune::testing {

struct BareCall {
  VXEffect* effect;
  int32_t code;
  int32_t a;
  intptr_t b;
};

inline std::vector<BareCall>& BareCalls() {
  static std::vector<BareCall> calls;
  return calls;
}

// Answers every call with 1000 + code, so that a forwarded answer can be recognised.
inline int32_t RecordingCallback(VXEffect* effect, int32_t code, int32_t a, intptr_t b) {
  BareCalls().push_back({effect, code, a, b});
  return 1000 + code;
}

}  // namespace sparvelune::testing
