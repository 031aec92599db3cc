/*
 * Builds the texts of a control port from its entry in the parameter table. A symbol or name is
 * the entry's text, tidied, plus a suffix that BoundSuffix picks from the port's bound; the group
 * functions give the same text without a suffix, so both ports of a range share it. PortComment
 * joins sentences chosen by parameter, bound and whether the port settles.
 */
#include "adapters/lv2/port_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>

#include "host/plugin_core.h"
#include "sdk/parameters.h"

namespace sparvelune::lv2 {
namespace {

// The parameter's name as the host receives it ("%%" becomes "%").
std::string ParameterName(int32_t parameter) {
  char name[kNameCapacity];
  FormatParameterName(Parameter(parameter).nameFormat, name);
  return name;
}

// Whole gives an empty view, so callers append the result without a test. The view points into the
// arguments, which are string literals at each call here.
std::string_view BoundSuffix(Bound bound, std::string_view low, std::string_view high) {
  switch (bound) {
    case Bound::Low:
      return low;
    case Bound::High:
      return high;
    case Bound::Whole:
      break;
  }
  return {};
}

}  // namespace

std::string PortSymbol(const ControlPort& port) {
  std::string symbol = Parameter(port.parameter).shortName;
  // LV2 symbols allow letters, digits and underscores but no hyphen: "attack-release" with
  // Bound::Low becomes "attack_release_low".
  std::replace(symbol.begin(), symbol.end(), '-', '_');
  return symbol + std::string(BoundSuffix(port.bound, "_low", "_high"));
}

std::string PortName(const ControlPort& port) {
  std::string name = ParameterName(port.parameter);
  // The search includes the space, so "Gain Range [dB]" is cut to "Gain Range" with no trailing
  // blank. The suffix has to follow the cut, or it would be erased too.
  const size_t bracket = name.find(" [");
  if (bracket != std::string::npos) name.erase(bracket);
  return name + std::string(BoundSuffix(port.bound, " Low", " High"));
}

std::string PortUnit(const ControlPort& port) {
  const std::string unit = Parameter(port.parameter).unit;
  if (unit == "dB") return "units:db";
  if (unit == "ms") return "units:ms";
  if (unit == "semitones") return "units:semitone12TET";
  if (unit == "%") return "units:pc";
  if (unit == "Hz") return "units:hz";
  // The values from 0 to 1 are factors.
  const ParameterEntry& entry = Parameter(port.parameter);
  // Reached only when no unit matched. A switch or a range does not pass the kind test and gets
  // the empty string.
  if (entry.kind == KindDouble && entry.lower == 0.0 && entry.upper == 1.0) return "units:coef";
  return {};
}

std::string PortComment(const ControlPort& port) {
  std::string text = Parameter(port.parameter).description;
  // toupper is undefined for a negative char, hence the cast to unsigned char first.
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  text += ".";
  text += BoundSuffix(port.bound, " This port is the low bound.", " This port is the high bound.");
  if (port.parameter == ParamInputDelayRange && port.bound == Bound::Low) {
    text +=
        " The grain duration is kept at or below it; when it rises again, the duration "
        "returns to the duration ports' values.";
  }
  if (port.parameter == ParamGrainDuration) {
    text +=
        " Held lower by the input delay's low bound, it returns to this port's value once "
        "the delay allows.";
  }
  if (Settles(port)) {
    // Opens with a comma because it finishes one of the sentences below. lround makes to_string
    // print a whole number without decimals.
    const std::string rest = ", so it is applied once the port has rested for " +
                             std::to_string(std::lround(host::kSettleMilliseconds)) + " ms.";
    if (port.bound == Bound::Low) {
      text += port.parameter == ParamInputDelayRange
                  ? " A change can resize the grain buffers" + rest
                  : " It goes with the range's high bound, which resizes buffers" + rest;
    } else {
      text += " A change rebuilds buffers and drops the sounding grains";
      if (port.parameter == ParamInputDelayRange) text += " and clears the delay line";
      text += rest;
    }
  }
  return text;
}

// A logarithmic scale needs a minimum above 0, which PortMinimum provides for the delay; a
// parameter added here needs one too.
bool IsLogarithmic(const ControlPort& port) {
  return port.parameter == ParamInputDelayRange || port.parameter == ParamGrainDuration ||
         port.parameter == ParamGrainsPerSecond;
}

std::string GroupSymbol(const ControlPort& port) {
  std::string symbol = Parameter(port.parameter).shortName;
  std::replace(symbol.begin(), symbol.end(), '-', '_');
  return symbol;
}

std::string GroupLabel(const ControlPort& port) {
  ControlPort whole = port;
  whole.bound = Bound::Whole;
  return PortName(whole);
}

}  // namespace sparvelune::lv2
