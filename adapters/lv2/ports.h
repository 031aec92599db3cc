// The LV2 plug-ins' ports. Two plug-ins share one control set: "Sparvelune" with one audio
// input and "Sparvelune Stereo" with two, mixed to their mean before the effect. The audio
// inputs come first, then the two audio outputs, then one control input per parameter value,
// in parameter index order (a range gives a low and a high port), then the seed, the two atom
// ports (adapters/lv2/feed_atoms.h): control in (the editor's messages and the host's
// time:Position) and notify out (the editor's feed), then the host's bypass (`enabled`,
// designated lv2:enabled: 1 processes, 0 bypasses) and the five tempo values (the sync switch
// and the note values of the delay and duration ranges, in the order of
// host/plugin_values.h). Ports are only ever added at the end, so a host's saved port indices
// keep their meaning. Both the plug-in and the bundle generator read this table, so the port
// indices cannot drift.
#pragma once

#include <array>
#include <cstdint>

#include "sdk/effect_name.h"
#include "sdk/parameters.h"

namespace sparvelune::lv2 {

inline constexpr char kPlugInUri[] = "urn:sparvelune:lv2";
inline constexpr char kStereoPlugInUri[] = "urn:sparvelune:lv2:stereo";
// A preset's URI is kPresetUriPrefix followed by its key.
inline constexpr char kPresetUriPrefix[] = "urn:sparvelune:lv2:preset:";

// The largest seed the seed port carries: every integer up to it is exact in a 32-bit float.
inline constexpr uint32_t kLargestSeed = 16777215;

// Where a plug-in's ports are: its audio inputs from 0, then the rest in the order above.
struct PortLayout {
  uint32_t inputs;  // 1 or 2
  constexpr uint32_t left() const { return inputs; }
  constexpr uint32_t right() const { return inputs + 1; }
  constexpr uint32_t firstControl() const { return inputs + 2; }
  constexpr uint32_t seed() const;
  constexpr uint32_t control() const;  // atom input: the editor's messages, the transport
  constexpr uint32_t notify() const;   // atom output: the grain feed for the editor
  constexpr uint32_t enabled() const;  // the host's bypass
  constexpr uint32_t firstTempo() const;
  constexpr uint32_t count() const;
};

// The tempo ports: the sync switch, then the low and high note value of the input delay and
// of the grain duration.
inline constexpr uint32_t kTempoPortCount = 5;

struct Variant {
  const char* uri;
  const char* name;
  PortLayout layout;
};
inline constexpr Variant kMono = {kPlugInUri, kEffectName, {1}};
inline constexpr Variant kStereo = {kStereoPlugInUri, "Sparvelune Stereo", {2}};
inline constexpr std::array<Variant, 2> kVariants = {kMono, kStereo};

enum class Bound : uint8_t { Whole, Low, High };

struct ControlPort {
  int32_t parameter;  // parameter index, 1 .. 15
  Bound bound;        // which value of the parameter the port carries
};

// The values whose change can make the effect build buffers again (and lose what they held):
// the input delay (its high bound sizes the delay line, its low bound can pull the grain
// duration down), the grain duration (its high bound sizes the grain buffers) and the maximum
// number of grains (the slots). The plug-in applies a change of one of them only once the
// values have rested for the core's settle time, not on every block of a sweep.
inline constexpr bool Settles(const ControlPort& port) {
  return Parameter(port.parameter).reallocates;
}

namespace detail {

constexpr size_t CountControlPorts() {
  size_t count = 0;
  for (size_t i = 1; i < kParameters.size(); ++i) count += kParameters[i].kind == KindRange ? 2 : 1;
  return count;
}

}  // namespace detail

inline constexpr size_t kControlPortCount = detail::CountControlPorts();

constexpr uint32_t PortLayout::seed() const {
  return firstControl() + static_cast<uint32_t>(kControlPortCount);
}
constexpr uint32_t PortLayout::control() const { return seed() + 1; }
constexpr uint32_t PortLayout::notify() const { return seed() + 2; }
constexpr uint32_t PortLayout::enabled() const { return seed() + 3; }
constexpr uint32_t PortLayout::firstTempo() const { return seed() + 4; }
constexpr uint32_t PortLayout::count() const { return firstTempo() + kTempoPortCount; }
// Ports of the plug-in with the most.
inline constexpr uint32_t kMostPorts = kStereo.layout.count();

inline constexpr std::array<ControlPort, kControlPortCount> kControlPorts = [] {
  std::array<ControlPort, kControlPortCount> ports{};
  size_t next = 0;
  for (int32_t index = 1; index < kParameterCount; ++index) {
    if (kParameters[static_cast<size_t>(index)].kind == KindRange) {
      ports[next++] = {index, Bound::Low};
      ports[next++] = {index, Bound::High};
    } else {
      ports[next++] = {index, Bound::Whole};
    }
  }
  return ports;
}();

// The effect's default for the value a port carries.
inline constexpr double PortDefault(const ControlPort& port) {
  const ParameterEntry& entry = kParameters[static_cast<size_t>(port.parameter)];
  return port.bound == Bound::High ? entry.defaultHigh : entry.defaultValue;
}

// The shortest input delay the ports offer. Their scale is logarithmic, which needs a minimum
// above 0; and a delay below the grain duration's floor (5 ms) leaves no room for a grain. A
// host may still send 0, which the effect takes as usual.
inline constexpr double kShortestDelayPortMs = 1.0;

// The port's limits: the parameter's limits from the table (0 and 1 for a switch), with the
// shortest delay above.
inline constexpr double PortMinimum(const ControlPort& port) {
  const ParameterEntry& entry = kParameters[static_cast<size_t>(port.parameter)];
  if (port.parameter == ParamInputDelayRange) return kShortestDelayPortMs;
  return entry.kind == KindSwitch ? 0.0 : entry.lower;
}
inline constexpr double PortMaximum(const ControlPort& port) {
  const ParameterEntry& entry = kParameters[static_cast<size_t>(port.parameter)];
  return entry.kind == KindSwitch ? 1.0 : entry.upper;
}

}  // namespace sparvelune::lv2
