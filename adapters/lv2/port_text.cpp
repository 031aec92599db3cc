#include "adapters/lv2/port_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>

#include "presets/preset.h"

namespace sparvelune::lv2 {
namespace {

// The parameter's name as the host receives it ("%%" becomes "%").
std::string ParameterName(int32_t parameter) {
  char name[kNameCapacity];
  FormatParameterName(kParameters[static_cast<size_t>(parameter)].nameFormat, name);
  return name;
}

// Until the parameter table carries them: the parameter's unit and one-line description.
std::string Unit(int32_t parameter) {
  static const char* const units[] = {"",  "",   "", "dB", "%", "ms", "semitones", "%",
                                      "%", "ms", "", "",   "",  "",   "",          "Hz"};
  return units[parameter];
}
std::string Description(int32_t parameter) {
  static const char* const descriptions[] = {
      "the sample format on the pins, kept by the host; a change sizes the delay line again",
      "copies the input to both outputs unchanged",
      "silences both outputs",
      "the range each grain's gain is drawn from",
      "the range each grain's stereo position is drawn from, -100 left to 100 right",
      "how far back in the input a grain starts; the high bound sizes the delay line",
      "the range each grain's transposition is drawn from",
      "the share of a grain held at full gain",
      "the share of the rest of a grain that fades in; the remainder fades out",
      "the range each grain's length is drawn from, at most the input delay's low bound",
      "how many grains can sound at once",
      "how strongly each grain's draws are pulled towards the previous grain's",
      "how much of the grains' output is fed back into the delay line",
      "the level of the dry input mixed with the grains",
      "stops feeding the input into the delay line, so grains replay what it holds",
      "the mean rate at which grains are spawned"};
  return descriptions[parameter];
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
  std::string symbol = presets::kParameterKeys[static_cast<size_t>(port.parameter)];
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
  const std::string unit = Unit(port.parameter);
  if (unit == "dB") return "units:db";
  if (unit == "ms") return "units:ms";
  if (unit == "semitones") return "units:semitone12TET";
  if (unit == "%") return "units:pc";
  if (unit == "Hz") return "units:hz";
  // The values from 0 to 1 are factors.
  const ParameterEntry& entry = kParameters[static_cast<size_t>(port.parameter)];
  if (entry.kind == KindDouble && entry.lower == 0.0 && entry.upper == 1.0) return "units:coef";
  return {};
}

std::string PortComment(const ControlPort& port) {
  std::string text = Description(port.parameter);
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
    text += " A change rebuilds buffers and drops the sounding grains";
    if (port.parameter == ParamInputDelayRange) text += " and clears the delay line";
    text += ", so it is applied once the port has rested for " +
            std::to_string(std::lround(kSettleSeconds * 1000.0)) + " ms.";
  }
  return text;
}

bool IsLogarithmic(const ControlPort& port) {
  return port.parameter == ParamInputDelayRange || port.parameter == ParamGrainDuration ||
         port.parameter == ParamGrainsPerSecond;
}

std::string GroupSymbol(const ControlPort& port) {
  std::string symbol = presets::kParameterKeys[static_cast<size_t>(port.parameter)];
  std::replace(symbol.begin(), symbol.end(), '-', '_');
  return symbol;
}

std::string GroupLabel(const ControlPort& port) {
  ControlPort whole = port;
  whole.bound = Bound::Whole;
  return PortName(whole);
}

}  // namespace sparvelune::lv2
