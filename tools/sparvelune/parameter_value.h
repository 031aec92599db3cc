// A parameter value as the command handles it: parsed from text, written to an instance with
// SetParameter, read back with GetParameter and printed.
#pragma once

#include <cstdint>
#include <string>

#include "sdk/vx_effect.h"

namespace sparvelune::tools {

struct ParameterInfo;

struct ParameterValue {
  double low = 0.0;     // the double of KindDouble, the low bound of KindRange
  double high = 0.0;    // the high bound of KindRange
  int32_t integer = 0;  // KindInteger and KindSwitch

  bool operator==(const ParameterValue&) const = default;
};

// Parses text for the parameter's kind: "LOW:HIGH" for a range, "on"/"off" (or 1/0, true/false,
// yes/no) for a switch, a whole number for an integer, a number otherwise. Throws UsageError
// naming the parameter and the reason.
ParameterValue ParseValue(const ParameterInfo& info, const std::string& text);

// The value as ParseValue reads it back ("-12:0", "on", "10", "0.5").
std::string FormatValue(const ParameterInfo& info, const ParameterValue& value);

void WriteValue(VXEffect* effect, const ParameterInfo& info, const ParameterValue& value);
ParameterValue ReadValue(VXEffect* effect, const ParameterInfo& info);

// A number as short as it can be without losing its value.
std::string FormatNumber(double value);

}  // namespace sparvelune::tools
