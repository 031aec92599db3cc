// The effect's sixteen parameters as it publishes them: for each, its index, the name it
// registers, a short name for text formats, its kind and value size, limits, defaults, unit,
// whether setting it reallocates buffers, and what it does.
//
// This is the one table of the parameters. It sits with the host interface because it is part
// of what the effect tells its hosts: the module's registration, setters and construction
// defaults read it, and so do our hosts above the interface (the renderer, presets, plug-in
// adapters, tests), which must not reach into the module's own folders for it.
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

struct ParameterEntry {
  ParameterIndex index;
  // A printf-style format without arguments: "%%" stands for one percent sign in the name
  // the host receives (see FormatParameterName).
  const char* nameFormat;
  // Lower case letters, digits and '-': the name in preset files and on the command line.
  const char* shortName;
  ParameterKind kind;
  int32_t valueSize;  // ValueSize(kind)
  // The limits SetParameter applies: a range's floor for its low bound and ceiling for its
  // high bound, or a scalar's lower and upper limit. Switches and the pin type have none.
  double lower;
  double upper;
  // The construction default; for a range its low bound, with the high bound in defaultHigh.
  // The pin type's default is the host's.
  double defaultValue;
  double defaultHigh;
  const char* unit;  // "dB", "ms", "semitones", "%", "Hz", or empty
  // Whether a change makes the effect build buffers again (and drop what they held).
  bool reallocates;
  const char* description;  // one line
};

inline constexpr int32_t kParameterCount = 16;

// Indexed by parameter index. Columns: index, name literal, short name, kind, value size,
// lower and upper limit, default (a range's low bound) and a range's default high bound, unit,
// reallocates, description.
inline constexpr std::array<ParameterEntry, kParameterCount> kParameters = {{
    {ParamPinType, "Pin Type", "pin-type", KindPinType, 60, 0.0, 0.0, 0.0, 0.0, "", true,
     "the sample format on the pins, kept by the host; a change sizes the delay line again"},
    {ParamBypass, "Bypass", "bypass", KindSwitch, 4, 0.0, 0.0, 0.0, 0.0, "", false,
     "copies the input to both outputs unchanged"},
    {ParamMute, "Mute", "mute", KindSwitch, 4, 0.0, 0.0, 0.0, 0.0, "", false,
     "silences both outputs"},
    {ParamGainRange, "Gain Range [dB]", "gain", KindRange, 16, -24.0, 24.0, -12.0, 0.0, "dB", false,
     "the range each grain's gain is drawn from"},
    {ParamPanRange, "Pan Range", "pan", KindRange, 16, -100.0, 100.0, -100.0, 100.0, "%", false,
     "the range each grain's stereo position is drawn from, -100 left to 100 right"},
    {ParamInputDelayRange, "Input Delay Range [ms]", "delay", KindRange, 16, 0.0, 10000.0, 500.0,
     2000.0, "ms", true,
     "how far back in the input a grain starts; the high bound sizes the delay line"},
    {ParamPitchRange, "Pitch Transp Range [semitones]", "pitch", KindRange, 16, -12.0, 12.0, 0.0,
     0.0, "semitones", false, "the range each grain's transposition is drawn from"},
    {ParamSustainRange, "Sustain Time Range [%%]", "sustain", KindRange, 16, 5.0, 100.0, 50.0, 50.0,
     "%", false, "the share of a grain held at full gain"},
    {ParamAttackReleaseRange, "Attack/Release Time Range [%%]", "attack-release", KindRange, 16,
     5.0, 95.0, 50.0, 50.0, "%", false,
     "the share of the rest of a grain that fades in; the remainder fades out"},
    // The high bound is further limited by the input delay's low bound (the setter).
    {ParamGrainDuration, "Grain Duration [ms]", "duration", KindRange, 16, 5.0, 500.0, 20.0, 50.0,
     "ms", true,
     "the range each grain's length is drawn from, at most the input delay's low bound"},
    {ParamMaxGrains, "Max Simultaneous Grain", "max-grains", KindInteger, 4, 1.0, 100.0, 10.0, 0.0,
     "", true, "how many grains can sound at once"},
    {ParamCorrelation, "Param Correlation Factor [0-1]", "correlation", KindDouble, 8, 0.0, 1.0,
     0.0, 0.0, "", false,
     "how strongly each grain's draws are pulled towards the previous grain's"},
    {ParamFeedback, "Feedback", "feedback", KindDouble, 8, 0.0, 1.0, 0.0, 0.0, "", false,
     "how much of the grains' output is fed back into the delay line"},
    {ParamMix, "Mix", "mix", KindDouble, 8, 0.0, 1.0, 0.0, 0.0, "", false,
     "the level of the dry input mixed with the grains"},
    {ParamFreeze, "Freeze DelayLine", "freeze", KindSwitch, 4, 0.0, 0.0, 0.0, 0.0, "", false,
     "stops feeding the input into the delay line, so grains replay what it holds"},
    {ParamGrainsPerSecond, "Grain per second", "grains-per-second", KindDouble, 8, 0.1, 4000.0,
     100.0, 0.0, "Hz", false, "the mean rate at which grains are spawned"},
}};

inline constexpr bool IsParameterIndex(int32_t index) {
  return index >= 0 && index < kParameterCount;
}

// The row of a parameter; index must be a parameter index.
inline constexpr const ParameterEntry& Parameter(int32_t index) {
  return kParameters[static_cast<size_t>(index)];
}

// A parameter's construction default: its value, or a range's low bound (DefaultLow) and high
// bound (DefaultHigh). index must be a parameter index.
inline constexpr double DefaultLow(int32_t index) { return Parameter(index).defaultValue; }
inline constexpr double DefaultHigh(int32_t index) { return Parameter(index).defaultHigh; }
inline constexpr int32_t DefaultInteger(int32_t index) {
  return static_cast<int32_t>(Parameter(index).defaultValue);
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

constexpr bool IsShortName(const char* name) {
  if (name[0] == '\0') return false;
  for (size_t i = 0; name[i] != '\0'; ++i) {
    const char c = name[i];
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  }
  return true;
}

constexpr bool TableIsWellFormed() {
  for (size_t i = 0; i < kParameters.size(); ++i) {
    const ParameterEntry& entry = kParameters[i];
    if (static_cast<size_t>(entry.index) != i) return false;
    if (entry.valueSize != ValueSize(entry.kind)) return false;
    if (!OnlyEscapedPercents(entry.nameFormat)) return false;
    if (Length(entry.nameFormat) >= kNameCapacity) return false;
    if (!IsShortName(entry.shortName)) return false;
    const bool limited = entry.kind != KindSwitch && entry.kind != KindPinType;
    if (limited && entry.lower > entry.upper) return false;
    if (limited && (entry.defaultValue < entry.lower || entry.defaultValue > entry.upper))
      return false;
    if (entry.kind == KindRange &&
        (entry.defaultHigh < entry.defaultValue || entry.defaultHigh > entry.upper))
      return false;
  }
  return true;
}

}  // namespace detail

static_assert(detail::TableIsWellFormed());

}  // namespace sparvelune
