// EngineSettings: the values the granular engine plays with, typed and in their units. The
// host-facing shell (PlugIn) holds none of its own: it turns the host's parameter calls into
// these values, with the host interface's clamps and rules, and hands them to the engine.
#pragma once

#include <cstdint>

namespace sparvelune {

// A range a grain's value is drawn from, low .. high. The engine takes it as given: a low
// bound above the high one draws from the inverted range.
struct ValueRange {
  double low = 0.0;
  double high = 0.0;
};

struct EngineSettings {
  // Switches: nonzero means on; each value is kept as it was set.
  int32_t bypass = 0;  // the input to both outputs
  int32_t mute = 0;    // silence on both outputs
  int32_t freeze = 0;  // the delay line takes no input
  // Sizes buffers: the slots.
  int32_t maxGrains = 0;
  ValueRange gainDb;
  ValueRange panPercent;  // -100 left .. 100 right
  ValueRange pitchSemitones;
  ValueRange sustainPercent;        // the share of a grain at full gain
  ValueRange attackReleasePercent;  // the attack's share of the rest
  ValueRange durationMs;            // the high bound sizes the grain buffers
  ValueRange delayMs;               // the high bound sizes the delay line's history
  double correlation = 0.0;         // 0 .. 1: how strongly a draw follows the previous one
  double feedback = 0.0;            // 0 .. 1
  double mix = 0.0;                 // 0 .. 1: the dry input's weight in the outputs
  double grainsPerSecond = 0.0;
};

}  // namespace sparvelune
