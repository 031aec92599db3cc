// The LV2 plug-in's ports: one mono audio input, two audio outputs, then one control input per
// parameter value, in parameter index order (a range gives a low and a high port). Both the
// plug-in and the bundle generator read this table, so the port indices cannot drift.
#pragma once

#include <array>
#include <cstdint>

#include "sdk/parameters.h"

namespace sparvelune::lv2 {

inline constexpr char kPluginUri[] = "urn:sparvelune:lv2";
// A preset's URI is kPresetUriPrefix followed by its key.
inline constexpr char kPresetUriPrefix[] = "urn:sparvelune:lv2:preset:";

inline constexpr uint32_t kInputPort = 0;
inline constexpr uint32_t kLeftPort = 1;
inline constexpr uint32_t kRightPort = 2;
inline constexpr uint32_t kFirstControlPort = 3;

enum class Bound : uint8_t { Whole, Low, High };

struct ControlPort {
  int32_t parameter;  // parameter index, 1 .. 15
  Bound bound;        // which value of the parameter the port carries
};

// The parameters that allocate when set (the table's reallocates): the input delay, the grain
// duration and the maximum number of grains.
inline constexpr bool AllocatesWhenSet(int32_t parameter) {
  return Parameter(parameter).reallocates;
}

namespace detail {

constexpr size_t CountControlPorts() {
  size_t count = 0;
  for (size_t i = 1; i < kParameters.size(); ++i) count += kParameters[i].kind == KindRange ? 2 : 1;
  return count;
}

}  // namespace detail

inline constexpr size_t kControlPortCount = detail::CountControlPorts();
inline constexpr uint32_t kPortCount = kFirstControlPort + kControlPortCount;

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

// The port's limits: the parameter's limits from the table (0 and 1 for a switch).
inline constexpr double PortMinimum(const ControlPort& port) {
  const ParameterEntry& entry = kParameters[static_cast<size_t>(port.parameter)];
  return entry.kind == KindSwitch ? 0.0 : entry.lower;
}
inline constexpr double PortMaximum(const ControlPort& port) {
  const ParameterEntry& entry = kParameters[static_cast<size_t>(port.parameter)];
  return entry.kind == KindSwitch ? 1.0 : entry.upper;
}

}  // namespace sparvelune::lv2
