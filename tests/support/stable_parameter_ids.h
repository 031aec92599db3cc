// The plug-ins' parameter ids, written out as the README lists them: they never change, and
// every format (CLAP, VST3, the state) uses the same ones, so tests name them from here rather
// than from the code that defines them.
#pragma once

#include <cstdint>

namespace sparvelune::testing {

constexpr uint32_t kBypass = 10, kMute = 20, kGainLow = 30, kGainHigh = 31, kDelayLow = 50,
                   kDelayHigh = 51, kPitchLow = 60, kPitchHigh = 61, kDurationLow = 90,
                   kDurationHigh = 91, kMaxGrains = 100, kFeedback = 120, kMix = 130, kFreeze = 140,
                   kGrainsPerSecond = 150, kSeed = 1000, kSync = 2000;

// Short delays and many grains, so that a fraction of a second is full of grains.
struct IdValue {
  uint32_t id;
  double value;
};
inline constexpr IdValue kBusyValues[] = {
    {kDelayLow, 20.0},     {kDelayHigh, 150.0},       {kDurationLow, 8.0},
    {kDurationHigh, 15.0}, {kGrainsPerSecond, 500.0}, {kMix, 0.5},
};

}  // namespace sparvelune::testing
