/*
 * Describes each value the host sees, on top of the effect's parameter table: its limits, default,
 * names and its text in both directions. kParameterList maps positions to effect parameters, and a
 * range appears there as a Low and a High entry. The seed is handled before the table is
 * consulted, because its limits and display name are set here. Sanitize is the common gate:
 * TextToValue and the adapter's setters pass values through it.
 */
#include "adapters/clap/parameters.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace sparvelune::clap {
namespace {

// The one parameter table, read through these accessors only.
const ParameterEntry& Entry(int32_t parameter) {
  return kParameters[static_cast<size_t>(parameter)];
}

std::string EffectName(int32_t parameter) {
  char name[kNameCapacity];
  FormatParameterName(Entry(parameter).nameFormat, name);
  return name;
}

// Cuts at the first " [", so "Delay [ms]" would become "Delay".
std::string WithoutUnit(std::string name) {
  const size_t bracket = name.find(" [");
  if (bracket != std::string::npos) name.erase(bracket);
  return name;
}

// Decimals shown for a value: by its unit in the parameter table (none: the factors 0 .. 1).
int DecimalsOf(const ParameterEntry& entry) {
  if (entry.kind == KindInteger) return 0;
  const std::string_view unit = entry.unit;
  if (unit == "semitones") return 2;
  if (unit.empty()) return 3;
  return 1;
}

std::string Number(double value, int decimals) {
  char buffer[64];
  // std::to_chars ignores the locale, so the decimal separator is a point. A value too long for
  // the buffer, such as 1e100 with its 101 digits, gives "?".
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (result.ec != std::errc()) return "?";
  std::string text(buffer, result.ptr);
  // -0.04 with one decimal prints as "-0.0"; text made only of zeros, a point and a minus loses
  // the sign.
  if (text.find_first_not_of("-0.") == std::string::npos) text.erase(0, text[0] == '-');  // -0
  return text;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && std::strchr(" \t", text.front()) != nullptr) text.remove_prefix(1);
  while (!text.empty() && std::strchr(" \t", text.back()) != nullptr) text.remove_suffix(1);
  return text;
}

// Only text is folded to lower case, so word must be given in lower case.
bool SameWord(std::string_view text, std::string_view word) {
  return text.size() == word.size() &&
         std::equal(text.begin(), text.end(), word.begin(),
                    [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b; });
}

// The leading number of text; the rest may be a unit.
bool LeadingNumber(std::string_view text, double* value) {
  // std::from_chars accepts a leading minus but no plus.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const auto result = std::from_chars(text.data(), text.data() + text.size(), *value);
  // The parser also takes "inf" and "nan", hence the finite test. "12.5 ms" gives 12.5.
  return result.ec == std::errc() && std::isfinite(*value);
}

}  // namespace

int32_t PositionOfId(uint32_t id) {
  for (size_t i = 0; i < kParameterList.size(); ++i) {
    if (kParameterList[i].id == id) return static_cast<int32_t>(i);
  }
  return -1;
}

size_t PositionOfParameter(int32_t parameter) {
  for (size_t i = 0; i < kParameterList.size(); ++i) {
    // The first match counts: for a range the adapter expects its low bound here and the high one
    // right after it.
    if (kParameterList[i].parameter == parameter) return i;
  }
  return kParameterList.size();
}

bool IsSwitch(const Parameter& parameter) {
  return parameter.parameter != kSeedParameter && Entry(parameter.parameter).kind == KindSwitch;
}

bool IsStepped(const Parameter& parameter) {
  return parameter.parameter == kSeedParameter || IsSwitch(parameter) ||
         Entry(parameter.parameter).kind == KindInteger;
}

double Minimum(const Parameter& parameter) {
  if (parameter.parameter == kSeedParameter || IsSwitch(parameter)) return 0.0;
  return Entry(parameter.parameter).lower;
}

double Maximum(const Parameter& parameter) {
  if (parameter.parameter == kSeedParameter) return 4294967295.0;
  if (IsSwitch(parameter)) return 1.0;
  return Entry(parameter.parameter).upper;
}

double DefaultValue(const Parameter& parameter) {
  if (parameter.parameter == kSeedParameter) return 0.0;
  const ParameterEntry& entry = Entry(parameter.parameter);
  // Low and Whole entries share defaultValue.
  return parameter.bound == Bound::High ? entry.defaultHigh : entry.defaultValue;
}

double Sanitize(const Parameter& parameter, double value) {
  // Tested first, as std::clamp would let NaN through.
  if (std::isnan(value)) return DefaultValue(parameter);
  value = std::clamp(value, Minimum(parameter), Maximum(parameter));
  // After the clamp, the fraction is cut toward zero: 3.9 becomes 3, and a switch at 0.7 becomes
  // 0.
  return IsStepped(parameter) ? std::trunc(value) : value;
}

std::string DisplayName(const Parameter& parameter) {
  if (parameter.parameter == kSeedParameter) return "Seed";
  std::string name = WithoutUnit(EffectName(parameter.parameter));
  if (parameter.bound == Bound::Low) name += " Low";
  if (parameter.bound == Bound::High) name += " High";
  return name;
}

std::string ModuleName(const Parameter& parameter) {
  if (parameter.bound == Bound::Whole) return {};
  // Both bounds of a range get the same name, which lets a host group them; a single value has
  // none.
  return WithoutUnit(EffectName(parameter.parameter));
}

std::string ValueToText(const Parameter& parameter, double value) {
  if (!std::isfinite(value)) return "?";
  if (parameter.parameter == kSeedParameter) {
    return value == 0.0 ? "random" : Number(std::trunc(value), 0);
  }
  if (IsSwitch(parameter)) return value != 0.0 ? "on" : "off";
  if (parameter.parameter == ParamPanRange) {
    // -100 is hard left, 100 hard right.
    if (std::fabs(value) < 0.5) return "C";
    // -30 gives "L 30" and 30 gives "R 30", forms that TextToValue reads back.
    return (value < 0.0 ? "L " : "R ") + Number(std::fabs(value), 0);
  }
  const ParameterEntry& entry = Entry(parameter.parameter);
  std::string text = Number(value, DecimalsOf(entry));
  if (entry.unit[0] != '\0') text = text + " " + entry.unit;
  return text;
}

bool TextToValue(const Parameter& parameter, const char* text, double* value) {
  if (text == nullptr || value == nullptr) return false;
  std::string_view view = Trimmed(text);
  double number = 0.0;
  // A switch takes a number as well as the words: "2" is clamped to 1 by Sanitize.
  if (IsSwitch(parameter)) {
    if (SameWord(view, "on"))
      number = 1.0;
    else if (SameWord(view, "off"))
      number = 0.0;
    else if (!LeadingNumber(view, &number))
      return false;
  } else if (parameter.parameter == kSeedParameter && SameWord(view, "random")) {
    number = 0.0;
  } else if (parameter.parameter == ParamPanRange && !view.empty() &&
             std::strchr("LlRrCc", view.front()) != nullptr) {
    const char side = view.front();
    view = Trimmed(view.substr(1));
    if (side == 'C' || side == 'c') {
      // The letter must stand alone: "C" gives 0, "C 5" is refused.
      if (!view.empty()) return false;
    } else {
      if (!LeadingNumber(view, &number)) return false;
      // "L 30" gives -30. A bare "-30" has no side letter and takes the branch below.
      if (side == 'L' || side == 'l') number = -number;
    }
  } else if (!LeadingNumber(view, &number)) {
    return false;
  }
  *value = Sanitize(parameter, number);
  return true;
}

}  // namespace sparvelune::clap
