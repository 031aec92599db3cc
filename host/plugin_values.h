// The values a plug-in of the effect offers its host, the same in every plug-in format: one per
// value the effect stores, in parameter index order (a range gives a low and a high value),
// then the seed of the random generator, then the tempo values the plug-in keeps itself.
//
// Ids never change: the effect's parameter index × 10 for a whole value or a range's low
// bound, index × 10 + 1 for a range's high bound, 1000 for the seed, 2000 and up for the tempo
// values. A format that numbers its parameters (CLAP, VST3) uses these ids; the state
// (host/plugin_state.h) stores them.
//
// Tempo sync: with the sync switch on, the input delay range and the grain duration range are
// taken from the two note-value ranges (host/note_values.h) at the host's tempo, instead of
// from their millisecond values.
//
// Each value carries what a format needs to show it: limits, default, unit, scale and the
// mapping onto 0 .. 1 that formats with normalised values use. The scale is the one the LV2
// description gives its ports: logarithmic for the input delay (from 1 ms), the grain duration
// and the grain rate, stepped for counts, switches, note values and the seed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "sdk/parameters.h"

namespace sparvelune::host {

enum class Bound : uint8_t { Whole, Low, High };

// Pseudo parameter indices for the values the plug-in keeps rather than the effect.
inline constexpr int32_t kSeedParameter = kParameterCount;              // the seed
inline constexpr int32_t kSyncParameter = kParameterCount + 1;          // tempo sync on or off
inline constexpr int32_t kDelayNoteParameter = kParameterCount + 2;     // a range of note values
inline constexpr int32_t kDurationNoteParameter = kParameterCount + 3;  // a range of note values

inline constexpr uint32_t kSeedId = 1000;
inline constexpr uint32_t kSyncId = 2000;
inline constexpr uint32_t kDelayNoteId = 2010;  // + 1 for the high bound
inline constexpr uint32_t kDurationNoteId = 2020;

enum class Scale : uint8_t {
  Linear,       // normalised = (value - minimum) / (maximum - minimum)
  Logarithmic,  // normalised = log(value / minimum) / log(maximum / minimum)
  Stepped,      // whole numbers from minimum to maximum; stepCount steps
  Switch,       // 0 (off) or 1 (on)
  List,         // an index into a list of names (the note values)
};

struct ValueInfo {
  uint32_t id;
  int32_t parameter;  // the effect's parameter index 1 .. 15, or one of the pseudo indices
  Bound bound;
  Scale scale;
  double minimum;  // the value's limits, the effect's own for its values (0 and 1 for a switch)
  double maximum;
  double defaultValue;
  // The smallest value of the normalised mapping of a logarithmic scale (the input delay's
  // starts at 1 ms, above its limit of 0; a smaller value maps to 0).
  double scaleMinimum;
  const char* unit;  // "dB", "ms", "semitones", "%", "Hz" or empty
  bool automatable;  // the seed is read at activation and reset only: not automatable
  // A change can make the effect build buffers again (applied when steady): every bound of the
  // input delay, the grain duration and their note values, and the maximum number of grains.
  bool reallocates;
  bool isBypass;  // the host's bypass
};

// The 22 values of the effect and the seed (the 23 every format has had from the start), then
// the 5 tempo values.
inline constexpr size_t kEffectValueCount = 23;
inline constexpr size_t kValueCount = kEffectValueCount + 5;
inline constexpr size_t kSeedPosition = kEffectValueCount - 1;

using ValueSet = std::array<double, kValueCount>;  // by position in kValues

extern const std::array<ValueInfo, kValueCount> kValues;

// The position of an id in kValues, or -1.
int32_t PositionOfId(uint32_t id) noexcept;
// The position of a parameter's whole value or low bound (parameter may be a pseudo index).
size_t PositionOf(int32_t parameter) noexcept;

ValueSet DefaultValueSet() noexcept;

// Whether the value takes whole numbers only (stepped, switch, list).
bool IsStepped(const ValueInfo& value) noexcept;
// Whether the value belongs to tempo sync (the format may leave such values out of old states).
bool IsTempoValue(const ValueInfo& value) noexcept;
// Steps of a stepped value between its limits (maximum - minimum), 0 for a continuous one.
uint32_t StepCount(const ValueInfo& value) noexcept;

// A value the host sent, made valid: NaN gives the default, others are clamped to the limits
// and stepped values truncated toward zero.
double Sanitize(const ValueInfo& value, double plain) noexcept;

// The normalised mapping 0 .. 1 and back (the value sanitised; a stepped value rounds to its
// nearest step). Exact at both ends and at every step.
double ToNormalised(const ValueInfo& value, double plain) noexcept;
double FromNormalised(const ValueInfo& value, double normalised) noexcept;

// The display name: the effect's name without its bracketed unit, with " Low" or " High" for
// a range bound ("Gain Range Low", "Max Simultaneous Grain", "Seed", "Tempo Sync").
std::string DisplayName(const ValueInfo& value);
// The value's group: a range's name ("Gain Range"), else empty.
std::string GroupName(const ValueInfo& value);
// The value as text with its unit: "-12.0 dB", "500 ms", "on", "random", "1/8 dotted".
// Locale-independent.
std::string ValueToText(const ValueInfo& value, double plain);
// Reads a number (a unit after it allowed), "on"/"off" for a switch, "random" for the seed, a
// note value's name ("1/8", "1/8.", "1/8T") for a note value. False when the text holds none.
bool TextToValue(const ValueInfo& value, const char* text, double* plain);

}  // namespace sparvelune::host
