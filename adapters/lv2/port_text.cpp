#include "adapters/lv2/port_text.h"

#include <algorithm>
#include <string_view>

#include "sdk/parameters.h"

namespace sparvelune::lv2 {
namespace {

// The parameter's name as the host receives it ("%%" becomes "%").
std::string ParameterName(int32_t parameter) {
  char name[kNameCapacity];
  FormatParameterName(Parameter(parameter).nameFormat, name);
  return name;
}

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
  std::replace(symbol.begin(), symbol.end(), '-', '_');
  return symbol + std::string(BoundSuffix(port.bound, "_low", "_high"));
}

std::string PortName(const ControlPort& port) {
  std::string name = ParameterName(port.parameter);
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
  return {};
}

}  // namespace sparvelune::lv2
