// The sixteen parameters as the host sees them: name, kind, limits and default of each, and
// the order in which they are registered. Registration and the setters both read this table,
// so the limits the host is told and the limits the setters apply cannot drift apart.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "sdk/records.h"

namespace sparvelune {

// Parameter indices, as the host addresses them.
enum ParameterIndex : int32_t {
  ParamPinType = 0,
  ParamBypass = 1,
  ParamMute = 2,
  ParamGainRange = 3,
  ParamPanRange = 4,
  ParamInputDelayRange = 5,
  ParamPitchRange = 6,
  ParamSustainRange = 7,
  ParamAttackReleaseRange = 8,
  ParamGrainDuration = 9,
  ParamMaxGrains = 10,
  ParamCorrelation = 11,
  ParamFeedback = 12,
  ParamMix = 13,
  ParamFreeze = 14,
  ParamGrainsPerSecond = 15,
};

struct ParameterEntry {
  // A printf-style format without arguments: "%%" stands for one percent sign in the name
  // the host receives (see FormatParameterName).
  const char* nameFormat;
  ParameterKind kind;
  // The limits SetParameter applies: a range's floor for its low bound and ceiling for its
  // high bound, or a scalar's lower and upper limit. Switches and the pin type have none.
  double lower;
  double upper;
  // The construction default; for a range its low bound, with the high bound in defaultHigh.
  double defaultValue;
  double defaultHigh;
};

inline constexpr int32_t kParameterCount = 16;

// Indexed by parameter index.
inline constexpr std::array<ParameterEntry, kParameterCount> kParameters = {{
    {"Pin Type", KindPinType, 0.0, 0.0, 0.0, 0.0},
    {"Bypass", KindSwitch, 0.0, 0.0, 0.0, 0.0},
    {"Mute", KindSwitch, 0.0, 0.0, 0.0, 0.0},
    {"Gain Range [dB]", KindRange, -24.0, 24.0, -12.0, 0.0},
    {"Pan Range", KindRange, -100.0, 100.0, -100.0, 100.0},
    {"Input Delay Range [ms]", KindRange, 0.0, 10000.0, 500.0, 2000.0},
    {"Pitch Transp Range [semitones]", KindRange, -12.0, 12.0, 0.0, 0.0},
    {"Sustain Time Range [%%]", KindRange, 5.0, 100.0, 50.0, 50.0},
    {"Attack/Release Time Range [%%]", KindRange, 5.0, 95.0, 50.0, 50.0},
    // The high bound is further limited by the input delay's low bound (the setter).
    {"Grain Duration [ms]", KindRange, 5.0, 500.0, 20.0, 50.0},
    {"Max Simultaneous Grain", KindInteger, 1.0, 100.0, 10.0, 0.0},
    {"Param Correlation Factor [0-1]", KindDouble, 0.0, 1.0, 0.0, 0.0},
    {"Feedback", KindDouble, 0.0, 1.0, 0.0, 0.0},
    {"Mix", KindDouble, 0.0, 1.0, 0.0, 0.0},
    {"Freeze DelayLine", KindSwitch, 0.0, 0.0, 0.0, 0.0},
    {"Grain per second", KindDouble, 0.1, 4000.0, 100.0, 0.0},
}};

// The order of the RegisterParameter calls; the pin type comes last.
inline constexpr std::array<int32_t, kParameterCount> kRegistrationOrder = {
    11, 15, 10, 9, 8, 7, 6, 14, 5, 4, 3, 12, 13, 2, 1, 0};

inline constexpr bool IsParameterIndex(int32_t index) {
  return index >= 0 && index < kParameterCount;
}

// Bytes of the value GetParameter and SetParameter exchange for a kind.
inline constexpr int32_t ValueSize(ParameterKind kind) {
  switch (kind) {
    case KindInteger:
    case KindSwitch:
      return 4;
    case KindDouble:
      return 8;
    case KindRange:
      return 16;
    case KindPinType:
      return 60;
  }
  return 0;
}

inline constexpr size_t kNameCapacity = sizeof(ParameterDescriptor::name);

// Writes the name the formatter makes of a format without arguments: "%%" becomes "%". The
// table holds no other directive (checked below), so this is the whole of the formatting.
// out receives at most kNameCapacity - 1 characters and a terminating zero; returns the length.
inline constexpr size_t FormatParameterName(const char* format, char* out) {
  size_t length = 0;
  for (size_t i = 0; format[i] != '\0' && length + 1 < kNameCapacity; ++i) {
    if (format[i] == '%' && format[i + 1] == '%') ++i;
    out[length++] = format[i];
  }
  out[length] = '\0';
  return length;
}

namespace detail {

// True when every percent sign in format is part of a "%%" pair.
constexpr bool OnlyEscapedPercents(const char* format) {
  for (size_t i = 0; format[i] != '\0'; ++i) {
    if (format[i] != '%') continue;
    if (format[i + 1] != '%') return false;
    ++i;
  }
  return true;
}

constexpr size_t Length(const char* text) {
  size_t n = 0;
  while (text[n] != '\0') ++n;
  return n;
}

constexpr bool TableIsWellFormed() {
  for (const ParameterEntry& entry : kParameters) {
    if (!OnlyEscapedPercents(entry.nameFormat)) return false;
    if (Length(entry.nameFormat) >= kNameCapacity) return false;
    if (entry.kind != KindSwitch && entry.kind != KindPinType && entry.lower > entry.upper)
      return false;
  }
  std::array<bool, kParameterCount> seen{};
  for (int32_t index : kRegistrationOrder) {
    if (!IsParameterIndex(index) || seen[static_cast<size_t>(index)]) return false;
    seen[static_cast<size_t>(index)] = true;
  }
  return true;
}

}  // namespace detail

static_assert(detail::TableIsWellFormed());

}  // namespace sparvelune
