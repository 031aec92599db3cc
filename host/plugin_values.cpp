/*
 * Builds the table of values a host sees and converts each one between its plain number, the
 * host's 0 to 1 and text. MakeValues fills kValues from the effect's parameters, followed by the
 * plug-in's own seed and tempo values; the conversions work from one ValueInfo, mainly from its
 * scale, and lean on Sanitize for range and whole steps. A value's position and its id are
 * different things: positions index a ValueSet, ids go into saved states.
 */
#include "host/plugin_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <tuple>

#include "host/note_values.h"

namespace sparvelune::host {
namespace {

constexpr double kLargestSeed = 4294967295.0;
constexpr double kLastNote = static_cast<double>(kNoteValueCount - 1);

// The id is the parameter times 10, plus 1 for the high bound: parameter 7 has 70 and, if it is a
// range, 71. Saved states hold these ids, so after a change of parameter index they would no
// longer match.
ValueInfo EffectValue(int32_t parameter, Bound bound) {
  const ParameterEntry& entry = Parameter(parameter);
  ValueInfo value{};
  value.id = static_cast<uint32_t>(parameter * 10) + (bound == Bound::High ? 1 : 0);
  value.parameter = parameter;
  value.bound = bound;
  value.unit = entry.unit;
  value.automatable = true;
  value.reallocates = entry.reallocates;
  value.isBypass = parameter == ParamBypass;
  value.defaultValue = bound == Bound::High ? entry.defaultHigh : entry.defaultValue;
  if (entry.kind == KindSwitch) {
    value.scale = Scale::Switch;
    value.maximum = 1.0;
    return value;
  }
  value.minimum = entry.lower;
  value.maximum = entry.upper;
  value.scale = entry.kind == KindInteger ? Scale::Stepped : Scale::Linear;
  if (parameter == ParamInputDelayRange || parameter == ParamGrainDuration ||
      parameter == ParamGrainsPerSecond) {
    // Replaces the scale chosen above. A logarithmic value does not count as stepped, so Sanitize
    // keeps its fraction.
    value.scale = Scale::Logarithmic;
    // The delay's limit is 0, which a logarithmic scale cannot reach: it starts at 1 ms.
    value.scaleMinimum = parameter == ParamInputDelayRange ? 1.0 : entry.lower;
  }
  return value;
}

ValueInfo PlugInValue(uint32_t id, int32_t parameter, Bound bound, Scale scale, double maximum,
                      double defaultValue) {
  ValueInfo value{};
  value.id = id;
  value.parameter = parameter;
  value.bound = bound;
  value.scale = scale;
  value.maximum = maximum;
  value.defaultValue = defaultValue;
  value.unit = "";
  value.automatable = true;
  return value;
}

// Positions follow from this order: effect values by index with low just before high, then the
// seed, then the tempo values, which EncodeState can leave out only because they are last. next is
// not checked, so kValueCount must equal the number of entries filled here.
std::array<ValueInfo, kValueCount> MakeValues() {
  std::array<ValueInfo, kValueCount> values{};
  size_t next = 0;
  for (int32_t index = 1; index < kParameterCount; ++index) {
    if (Parameter(index).kind == KindRange) {
      values[next++] = EffectValue(index, Bound::Low);
      values[next++] = EffectValue(index, Bound::High);
    } else {
      values[next++] = EffectValue(index, Bound::Whole);
    }
  }
  ValueInfo seed =
      PlugInValue(kSeedId, kSeedParameter, Bound::Whole, Scale::Stepped, kLargestSeed, 0.0);
  seed.automatable = false;  // read at activation and reset only
  values[next++] = seed;
  values[next++] = PlugInValue(kSyncId, kSyncParameter, Bound::Whole, Scale::Switch, 1.0, 0.0);
  // At 120 BPM the defaults are the effect's: 1/4 to 1/1 is 500 to 2000 ms; the duration's
  // 1/64T to 1/32T is 20.8 to 41.7 ms.
  for (const auto& [id, parameter, low, high] :
       {std::tuple{kDelayNoteId, kDelayNoteParameter, 13.0, 19.0},
        std::tuple{kDurationNoteId, kDurationNoteParameter, 0.0, 2.0}}) {
    ValueInfo first = PlugInValue(id, parameter, Bound::Low, Scale::List, kLastNote, low);
    ValueInfo second = PlugInValue(id + 1, parameter, Bound::High, Scale::List, kLastNote, high);
    first.reallocates = second.reallocates = true;  // they set ranges that reallocate
    values[next++] = first;
    values[next++] = second;
  }
  return values;
}

std::string EffectName(int32_t parameter) {
  char name[kNameCapacity];
  FormatParameterName(Parameter(parameter).nameFormat, name);
  std::string text = name;
  const size_t bracket = text.find(" [");
  if (bracket != std::string::npos) text.erase(bracket);
  return text;
}

std::string BaseName(const ValueInfo& value) {
  switch (value.parameter) {
    case kSeedParameter:
      return "Seed";
    case kSyncParameter:
      return "Tempo Sync";
    case kDelayNoteParameter:
      return "Input Delay Note";
    case kDurationNoteParameter:
      return "Grain Duration Note";
    default:
      return EffectName(value.parameter);
  }
}

// Decimals shown for a value: by its unit (none: the factors 0 .. 1).
int DecimalsOf(const ValueInfo& value) {
  if (value.scale == Scale::Stepped) return 0;
  const std::string_view unit = value.unit;
  if (unit == "semitones") return 2;
  if (unit.empty()) return 3;
  return 1;
}

// std::to_chars ignores the locale, so the decimal sign is a point whatever the host has set. A
// number too long for the buffer gives "?".
std::string Number(double value, int decimals) {
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (result.ec != std::errc()) return "?";
  std::string text(buffer, result.ptr);
  // Text made only of minus, zeros and point is a zero: -0.04 with one decimal prints as "-0.0"
  // and loses its sign to read "0.0".
  if (text.find_first_not_of("-0.") == std::string::npos) text.erase(0, text[0] == '-');  // -0
  return text;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && std::strchr(" \t", text.front()) != nullptr) text.remove_prefix(1);
  while (!text.empty() && std::strchr(" \t", text.back()) != nullptr) text.remove_suffix(1);
  return text;
}

bool SameWord(std::string_view text, std::string_view word) {
  return text.size() == word.size() &&
         std::equal(text.begin(), text.end(), word.begin(),
                    [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b; });
}

// The leading number of text; the rest may be a unit.
bool LeadingNumber(std::string_view text, double* value) {
  // std::from_chars takes no leading plus and skips no blanks, so the plus goes here and callers
  // pass trimmed text.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const auto result = std::from_chars(text.data(), text.data() + text.size(), *value);
  return result.ec == std::errc() && std::isfinite(*value);
}

}  // namespace

// Filled at run time, so initialisers of globals in other source files must not rely on it.
const std::array<ValueInfo, kValueCount> kValues = MakeValues();

int32_t PositionOfId(uint32_t id) noexcept {
  for (size_t i = 0; i < kValues.size(); ++i) {
    if (kValues[i].id == id) return static_cast<int32_t>(i);
  }
  return -1;
}

// For a range this is the position of the low bound, with the high bound at the next one. No match
// gives kValues.size(), not -1 as in PositionOfId.
size_t PositionOf(int32_t parameter) noexcept {
  for (size_t i = 0; i < kValues.size(); ++i) {
    if (kValues[i].parameter == parameter) return i;
  }
  return kValues.size();
}

ValueSet DefaultValueSet() noexcept {
  ValueSet values{};
  for (size_t i = 0; i < kValues.size(); ++i) values[i] = kValues[i].defaultValue;
  return values;
}

bool IsStepped(const ValueInfo& value) noexcept {
  return value.scale == Scale::Stepped || value.scale == Scale::Switch ||
         value.scale == Scale::List;
}

bool IsTempoValue(const ValueInfo& value) noexcept { return value.parameter > kSeedParameter; }

uint32_t StepCount(const ValueInfo& value) noexcept {
  // Counts steps, not values: a switch has 1, a list of n notes has n - 1.
  return IsStepped(value) ? static_cast<uint32_t>(value.maximum - value.minimum) : 0;
}

double Sanitize(const ValueInfo& value, double plain) noexcept {
  // NaN needs its own test, since std::clamp would let it through. Infinities go to a bound, and
  // 3.9 on a stepped value becomes 3.
  if (std::isnan(plain)) return value.defaultValue;
  plain = std::clamp(plain, value.minimum, value.maximum);
  return IsStepped(value) ? std::trunc(plain) : plain;
}

double ToNormalised(const ValueInfo& value, double plain) noexcept {
  plain = Sanitize(value, plain);
  if (value.scale == Scale::Logarithmic) {
    // For the input delay everything from 0 to 1 ms lands on 0, which also keeps a zero out of the
    // logarithm.
    if (plain <= value.scaleMinimum) return 0.0;
    return std::log(plain / value.scaleMinimum) / std::log(value.maximum / value.scaleMinimum);
  }
  return (plain - value.minimum) / (value.maximum - value.minimum);
}

double FromNormalised(const ValueInfo& value, double normalised) noexcept {
  if (std::isnan(normalised)) return value.defaultValue;
  normalised = std::clamp(normalised, 0.0, 1.0);
  if (normalised == 1.0) return value.maximum;
  if (value.scale == Scale::Logarithmic) {
    // The very start gives the true minimum, not scaleMinimum: this is how the input delay reaches
    // 0 ms, while the smallest move above it gives about 1 ms.
    if (normalised == 0.0) return value.minimum;
    return Sanitize(value, value.scaleMinimum *
                               std::exp(normalised * std::log(value.maximum / value.scaleMinimum)));
  }
  const double plain = value.minimum + normalised * (value.maximum - value.minimum);
  // Rounding comes before Sanitize, which truncates: a step 13 that comes back as 12.9999 would
  // otherwise become 12. A switch turns on from 0.5.
  return IsStepped(value) ? Sanitize(value, std::round(plain)) : Sanitize(value, plain);
}

std::string DisplayName(const ValueInfo& value) {
  std::string name = BaseName(value);
  if (value.bound == Bound::Low) name += " Low";
  if (value.bound == Bound::High) name += " High";
  return name;
}

std::string GroupName(const ValueInfo& value) {
  return value.bound == Bound::Whole ? std::string() : BaseName(value);
}

std::string ValueToText(const ValueInfo& value, double plain) {
  if (!std::isfinite(plain)) return "?";
  if (value.parameter == kSeedParameter) {
    return plain == 0.0 ? "random" : Number(std::trunc(plain), 0);
  }
  if (value.scale == Scale::Switch) return plain != 0.0 ? "on" : "off";
  if (value.scale == Scale::List) {
    return kNoteValues[static_cast<size_t>(Sanitize(value, plain))].name;
  }
  if (value.parameter == ParamPanRange) {
    // -100 is hard left, 100 hard right.
    if (std::fabs(plain) < 0.5) return "C";
    // The sign becomes a letter: -30 reads "L 30", which TextToValue turns back into -30.
    return (plain < 0.0 ? "L " : "R ") + Number(std::fabs(plain), 0);
  }
  std::string text = Number(plain, DecimalsOf(value));
  if (value.unit[0] != '\0') text = text + " " + value.unit;
  return text;
}

// Writes plain only on success. A number outside the range is not refused but brought to the
// nearest bound by Sanitize.
bool TextToValue(const ValueInfo& value, const char* text, double* plain) {
  if (text == nullptr || plain == nullptr) return false;
  std::string_view view = Trimmed(text);
  double number = 0.0;
  if (value.scale == Scale::Switch) {
    if (SameWord(view, "on"))
      number = 1.0;
    else if (SameWord(view, "off"))
      number = 0.0;
    else if (!LeadingNumber(view, &number))
      return false;
  } else if (value.scale == Scale::List) {
    // Notes are kept apart from the numeric branches, as LeadingNumber would read "1/4" as 1.
    const int32_t note = FindNoteValue(view);
    if (note < 0) return false;
    number = note;
  } else if (value.parameter == kSeedParameter && SameWord(view, "random")) {
    number = 0.0;
  } else if (value.parameter == ParamPanRange && !view.empty() &&
             std::strchr("LlRrCc", view.front()) != nullptr) {
    const char side = view.front();
    view = Trimmed(view.substr(1));
    if (side == 'C' || side == 'c') {
      // The centre letter must stand alone: "C" gives 0, "C 5" is refused.
      if (!view.empty()) return false;
    } else {
      if (!LeadingNumber(view, &number)) return false;
      if (side == 'L' || side == 'l') number = -number;
    }
  } else if (!LeadingNumber(view, &number)) {
    return false;
  }
  *plain = Sanitize(value, number);
  return true;
}

}  // namespace sparvelune::host
