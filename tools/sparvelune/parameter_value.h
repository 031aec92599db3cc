// A parameter value as the command handles it: parsed from text, written to an instance with
// SetParameter, read back with GetParameter and printed. The text forms are the presets'
// (presets/value_text.h) and the transfer is the host library's (host/parameter_request.h).
#pragma once

#include <cstdint>
#include <string>

#include "host/parameter_request.h"
#include "presets/value_text.h"
#include "sdk/vx_effect.h"

namespace sparvelune::tools {

struct ParameterInfo;

using host::ParameterValue;
using presets::FormatNumber;

// Parses text for the parameter's kind: "LOW:HIGH" for a range, "on"/"off" (or 1/0, true/false,
// yes/no) for a switch, a whole number for an integer, a number otherwise. Throws UsageError
// naming the parameter and the reason.
ParameterValue ParseValue(const ParameterInfo& info, const std::string& text);

// The value as ParseValue reads it back ("-12:0", "on", "10", "0.5").
std::string FormatValue(const ParameterInfo& info, const ParameterValue& value);

void WriteValue(VXEffect* effect, const ParameterInfo& info, const ParameterValue& value);
ParameterValue ReadValue(VXEffect* effect, const ParameterInfo& info);

}  // namespace sparvelune::tools
