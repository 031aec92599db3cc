// Parameter values as text, the one reader and writer of them: the preset files and the
// renderer's --set both read values here. "LOW:HIGH" for a range, "on"/"off" (or 1/0,
// true/false, yes/no) for a switch, a whole number for an integer, a number otherwise.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "host/parameter_request.h"
#include "sdk/records.h"

namespace sparvelune::presets {

class ValueError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A finite number that takes the whole text, with white space around it and an optional '+'.
std::optional<double> ParseNumber(std::string_view text);
// A whole number within 64 bits that takes the whole text, the same way.
std::optional<int64_t> ParseWhole(std::string_view text);

// Parses text for a parameter of kind (not the pin type). Throws ValueError naming the
// parameter (name) and the reason: parameter "NAME": "TEXT" is not a number.
host::ParameterValue ParseValue(ParameterKind kind, const std::string& name,
                                const std::string& text);

// The value as ParseValue reads it back ("-12:0", "on", "10", "0.5"); empty for the pin type.
std::string FormatValue(ParameterKind kind, const host::ParameterValue& value);

// A number as short as it can be without losing its value.
std::string FormatNumber(double value);

}  // namespace sparvelune::presets
