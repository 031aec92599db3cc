// What the plug-in core's tests share: the rate, the block length, the blocks a value that
// reallocates takes to reach the main thread, a main thread that takes every request (the
// test services it), and a value's two bounds as the effect stores them.
#pragma once

#include <cstdint>

#include "host/plugin_core.h"

namespace sparvelune::host {

inline constexpr double kRate = 48000.0;
inline constexpr uint32_t kBlock = 480;  // 10 ms
inline constexpr uint32_t kSettleBlocks =
    9;  // the change's block, 70 ms more, the one that hands over

inline constexpr MainThreadLink kMainThread = {[](void*) noexcept { return true; }, nullptr};

struct Pair {
  double low, high;
  bool operator==(const Pair&) const = default;
};

}  // namespace sparvelune::host
