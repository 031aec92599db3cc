// The demo signal rendered when no input is given: a plucked-string arpeggio synthesised in
// code, so that the command has something musical to show on a fresh machine.
#pragma once

#include <cstdint>
#include <vector>

namespace sparvelune::tools {

inline constexpr int32_t kDemoSampleRate = 44100;

// About six seconds of mono samples at sampleRate, peak 0.5. The same every time.
std::vector<double> DemoSignal(int32_t sampleRate = kDemoSampleRate);

}  // namespace sparvelune::tools
