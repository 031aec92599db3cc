// Parsing, printing and transferring parameter values.
#include "tools/sparvelune/parameter_value.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "presets/trim.h"
#include "sdk/records.h"
#include "tools/sparvelune/errors.h"
#include "tools/sparvelune/parameter_catalog.h"

namespace sparvelune::tools {
namespace {

std::string Trim(const std::string& text) { return std::string(presets::Trim(text)); }

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

[[noreturn]] void Reject(const ParameterInfo& info, const std::string& text,
                         const std::string& reason) {
  throw UsageError("parameter \"" + info.name + "\": \"" + text + "\" " + reason);
}

// A finite number taking the whole text.
double ParseNumber(const ParameterInfo& info, const std::string& whole, const std::string& part) {
  const std::string text = Trim(part);
  double value = 0.0;
  const char* first = text.data();
  const char* last = first + text.size();
  if (!text.empty() && *first == '+') ++first;
  const auto [end, error] = std::from_chars(first, last, value);
  if (text.empty() || error != std::errc() || end != last || !std::isfinite(value)) {
    Reject(info, whole, "is not a number");
  }
  return value;
}

int32_t ParseInteger(const ParameterInfo& info, const std::string& whole) {
  const std::string text = Trim(whole);
  int64_t value = 0;
  const char* first = text.data();
  const char* last = first + text.size();
  if (!text.empty() && *first == '+') ++first;
  const auto [end, error] = std::from_chars(first, last, value);
  if (text.empty() || error != std::errc() || end != last) {
    Reject(info, whole, "is not a whole number");
  }
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
    Reject(info, whole, "is out of the 32-bit range");
  }
  return static_cast<int32_t>(value);
}

int32_t ParseSwitch(const ParameterInfo& info, const std::string& whole) {
  const std::string text = Lower(Trim(whole));
  if (text == "on" || text == "1" || text == "true" || text == "yes") return 1;
  if (text == "off" || text == "0" || text == "false" || text == "no") return 0;
  Reject(info, whole, "is not on or off");
}

ParameterValue ParseRange(const ParameterInfo& info, const std::string& text) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos || text.find(':', colon + 1) != std::string::npos) {
    Reject(info, text, "is not a range LOW:HIGH");
  }
  const std::string low = text.substr(0, colon), high = text.substr(colon + 1);
  if (Trim(low).empty() || Trim(high).empty()) Reject(info, text, "needs both bounds, LOW:HIGH");
  ParameterValue value;
  value.low = ParseNumber(info, text, low);
  value.high = ParseNumber(info, text, high);
  return value;
}

}  // namespace

std::string FormatNumber(double value) {
  char text[64];
  for (int precision = 6; precision <= 17; ++precision) {
    std::snprintf(text, sizeof text, "%.*g", precision, value);
    if (std::strtod(text, nullptr) == value) break;
  }
  return text;
}

ParameterValue ParseValue(const ParameterInfo& info, const std::string& text) {
  ParameterValue value;
  switch (info.kind) {
    case KindRange:
      return ParseRange(info, text);
    case KindSwitch:
      value.integer = ParseSwitch(info, text);
      return value;
    case KindInteger:
      value.integer = ParseInteger(info, text);
      return value;
    case KindDouble:
      value.low = ParseNumber(info, text, text);
      return value;
    default:
      throw UsageError("parameter \"" + info.name +
                       "\" is set with --pin-format int16|int32|float32|float64");
  }
}

std::string FormatValue(const ParameterInfo& info, const ParameterValue& value) {
  switch (info.kind) {
    case KindRange:
      return FormatNumber(value.low) + ":" + FormatNumber(value.high);
    case KindSwitch:
      return value.integer != 0 ? "on" : "off";
    case KindInteger:
      return std::to_string(value.integer);
    case KindDouble:
      return FormatNumber(value.low);
    default:
      return "";
  }
}

void WriteValue(VXEffect* effect, const ParameterInfo& info, const ParameterValue& value) {
  double pair[2] = {value.low, value.high};
  int32_t integer = value.integer;
  switch (info.kind) {
    case KindRange:
    case KindDouble:
      effect->SetParameter(info.index, pair, 0);
      break;
    case KindSwitch:
    case KindInteger:
      effect->SetParameter(info.index, &integer, 0);
      break;
    default:
      break;
  }
}

ParameterValue ReadValue(VXEffect* effect, const ParameterInfo& info) {
  ParameterValue value;
  double pair[2] = {0.0, 0.0};
  int32_t integer = 0;
  switch (info.kind) {
    case KindRange:
    case KindDouble:
      effect->GetParameter(info.index, pair);
      value.low = pair[0];
      value.high = info.kind == KindRange ? pair[1] : 0.0;
      break;
    case KindSwitch:
    case KindInteger:
      effect->GetParameter(info.index, &integer);
      value.integer = integer;
      break;
    default:
      break;
  }
  return value;
}

}  // namespace sparvelune::tools
