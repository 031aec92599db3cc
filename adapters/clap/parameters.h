// The CLAP plug-in's parameters: one per value the effect stores, in parameter index order (a
// range gives a low and a high parameter, as the LV2 plug-in's control ports do), then the
// seed of the random generator. Each has a fixed id made from the effect's parameter index,
// so ids never change when parameters are added: index × 10 for a whole value or a range's
// low bound, index × 10 + 1 for a range's high bound, 1000 for the seed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "sdk/parameters.h"

namespace sparvelune::clap {

enum class Bound : uint8_t { Whole, Low, High };

// The pseudo parameter index of the seed, which the adapter keeps rather than the effect.
inline constexpr int32_t kSeedParameter = kParameterCount;
inline constexpr uint32_t kSeedId = 1000;

struct Parameter {
  uint32_t id;
  int32_t parameter;  // the effect's parameter index 1 .. 15, or kSeedParameter
  Bound bound;
};

namespace detail {

constexpr size_t CountParameters() {
  size_t count = 1;  // the seed
  for (size_t i = 1; i < kParameters.size(); ++i) count += kParameters[i].kind == KindRange ? 2 : 1;
  return count;
}

}  // namespace detail

inline constexpr size_t kParameterListSize = detail::CountParameters();

inline constexpr std::array<Parameter, kParameterListSize> kParameterList = [] {
  std::array<Parameter, kParameterListSize> list{};
  size_t next = 0;
  for (int32_t index = 1; index < kParameterCount; ++index) {
    const auto id = static_cast<uint32_t>(index * 10);
    if (kParameters[static_cast<size_t>(index)].kind == KindRange) {
      list[next++] = {id, index, Bound::Low};
      list[next++] = {id + 1, index, Bound::High};
    } else {
      list[next++] = {id, index, Bound::Whole};
    }
  }
  list[next] = {kSeedId, kSeedParameter, Bound::Whole};
  return list;
}();

// The position of a parameter id in kParameterList, or -1.
int32_t PositionOfId(uint32_t id);
// The position of a range's low bound or a whole value of the effect's parameter index.
size_t PositionOfParameter(int32_t parameter);

// Limits and default: the effect's own for its values (0 and 1 for a switch); the seed runs
// over every 32-bit value with 0 (a fresh seed at each activation) as default.
double Minimum(const Parameter& parameter);
double Maximum(const Parameter& parameter);
double DefaultValue(const Parameter& parameter);
// Switches, the number of grains and the seed take whole numbers only.
bool IsStepped(const Parameter& parameter);
bool IsSwitch(const Parameter& parameter);

// A value the host sent, made valid: NaN gives the default, others are clamped to the limits
// and stepped values truncated toward zero (the format's rule for stepped parameters).
double Sanitize(const Parameter& parameter, double value);

// The display name: the effect's name without its bracketed unit, with " Low" or " High" for
// a range bound ("Gain Range Low", "Max Simultaneous Grain", "Seed").
std::string DisplayName(const Parameter& parameter);
// The parameter's group, the effect's name for a range ("Gain Range"), else empty.
std::string ModuleName(const Parameter& parameter);

// The value as text with its unit: "-12.0 dB", "500 ms", "on", "random". Locale-independent.
std::string ValueToText(const Parameter& parameter, double value);
// Reads a number (a unit after it is allowed), or "on"/"off" for a switch and "random" for the
// seed. False when the text holds no value.
bool TextToValue(const Parameter& parameter, const char* text, double* value);

}  // namespace sparvelune::clap
