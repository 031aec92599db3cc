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
  ParameterKind kind;  // its value's size is ValueSize(kind)
  // The limits SetParameter applies: a range's floor for its low bound and ceiling for its
  // high bound, or a scalar's lower and upper limit. Switches and the pin type have none.
  double lower = 0.0;
  double upper = 0.0;
  // The construction default; for a range its low bound, with the high bound in defaultHigh.
  // The pin type's default is the host's.
  double defaultValue = 0.0;
  double defaultHigh = 0.0;
  const char* unit = "";  // "dB", "ms", "semitones", "%", "Hz", or empty
  // Whether a change makes the effect build buffers again (and drop what they held).
  bool reallocates = false;
  const char* description = "";  // one line
};

inline constexpr int32_t kParameterCount = 16;

// Indexed by parameter index. A field a row leaves out keeps its default: no limits, no
// default value, no unit, no reallocation.
inline constexpr std::array<ParameterEntry, kParameterCount> kParameters = {{
    {.index = ParamPinType,
     .nameFormat = "Pin Type",
     .shortName = "pin-type",
     .kind = KindPinType,
     .reallocates = true,
     .description =
         "the sample format on the pins, kept by the host; a change sizes the delay line again"},
    {.index = ParamBypass,
     .nameFormat = "Bypass",
     .shortName = "bypass",
     .kind = KindSwitch,
     .description = "copies the input to both outputs unchanged"},
    {.index = ParamMute,
     .nameFormat = "Mute",
     .shortName = "mute",
     .kind = KindSwitch,
     .description = "silences both outputs"},
    {.index = ParamGainRange,
     .nameFormat = "Gain Range [dB]",
     .shortName = "gain",
     .kind = KindRange,
     .lower = -24.0,
     .upper = 24.0,
     .defaultValue = -12.0,
     .defaultHigh = 0.0,
     .unit = "dB",
     .description = "the range each grain's gain is drawn from"},
    {.index = ParamPanRange,
     .nameFormat = "Pan Range",
     .shortName = "pan",
     .kind = KindRange,
     .lower = -100.0,
     .upper = 100.0,
     .defaultValue = -100.0,
     .defaultHigh = 100.0,
     .unit = "%",
     .description = "the range each grain's stereo position is drawn from, -100 left to 100 right"},
    {.index = ParamInputDelayRange,
     .nameFormat = "Input Delay Range [ms]",
     .shortName = "delay",
     .kind = KindRange,
     .lower = 0.0,
     .upper = 10000.0,
     .defaultValue = 500.0,
     .defaultHigh = 2000.0,
     .unit = "ms",
     .reallocates = true,
     .description =
         "how far back in the input a grain starts; the high bound sizes the delay line"},
    {.index = ParamPitchRange,
     .nameFormat = "Pitch Transp Range [semitones]",
     .shortName = "pitch",
     .kind = KindRange,
     .lower = -12.0,
     .upper = 12.0,
     .defaultValue = 0.0,
     .defaultHigh = 0.0,
     .unit = "semitones",
     .description = "the range each grain's transposition is drawn from"},
    {.index = ParamSustainRange,
     .nameFormat = "Sustain Time Range [%%]",
     .shortName = "sustain",
     .kind = KindRange,
     .lower = 5.0,
     .upper = 100.0,
     .defaultValue = 50.0,
     .defaultHigh = 50.0,
     .unit = "%",
     .description = "the share of a grain held at full gain"},
    {.index = ParamAttackReleaseRange,
     .nameFormat = "Attack/Release Time Range [%%]",
     .shortName = "attack-release",
     .kind = KindRange,
     .lower = 5.0,
     .upper = 95.0,
     .defaultValue = 50.0,
     .defaultHigh = 50.0,
     .unit = "%",
     .description = "the share of the rest of a grain that fades in; the remainder fades out"},
    // The high bound is further limited by the input delay's low bound (the setter).
    {.index = ParamGrainDuration,
     .nameFormat = "Grain Duration [ms]",
     .shortName = "duration",
     .kind = KindRange,
     .lower = 5.0,
     .upper = 500.0,
     .defaultValue = 20.0,
     .defaultHigh = 50.0,
     .unit = "ms",
     .reallocates = true,
     .description =
         "the range each grain's length is drawn from, at most the input delay's low bound"},
    {.index = ParamMaxGrains,
     .nameFormat = "Max Simultaneous Grain",
     .shortName = "max-grains",
     .kind = KindInteger,
     .lower = 1.0,
     .upper = 100.0,
     .defaultValue = 10.0,
     .reallocates = true,
     .description = "how many grains can sound at once"},
    {.index = ParamCorrelation,
     .nameFormat = "Param Correlation Factor [0-1]",
     .shortName = "correlation",
     .kind = KindDouble,
     .lower = 0.0,
     .upper = 1.0,
     .defaultValue = 0.0,
     .description = "how strongly each grain's draws are pulled towards the previous grain's"},
    {.index = ParamFeedback,
     .nameFormat = "Feedback",
     .shortName = "feedback",
     .kind = KindDouble,
     .lower = 0.0,
     .upper = 1.0,
     .defaultValue = 0.0,
     .description = "how much of the grains' output is fed back into the delay line"},
    {.index = ParamMix,
     .nameFormat = "Mix",
     .shortName = "mix",
     .kind = KindDouble,
     .lower = 0.0,
     .upper = 1.0,
     .defaultValue = 0.0,
     .description = "the level of the dry input mixed with the grains"},
    {.index = ParamFreeze,
     .nameFormat = "Freeze DelayLine",
     .shortName = "freeze",
     .kind = KindSwitch,
     .description = "stops feeding the input into the delay line, so grains replay what it holds"},
    {.index = ParamGrainsPerSecond,
     .nameFormat = "Grain per second",
     .shortName = "grains-per-second",
     .kind = KindDouble,
     .lower = 0.1,
     .upper = 4000.0,
     .defaultValue = 100.0,
     .unit = "Hz",
     .description = "the mean rate at which grains are spawned"},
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
