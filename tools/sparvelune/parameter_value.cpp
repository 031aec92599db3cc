// Parsing, printing and transferring parameter values.
#include "tools/sparvelune/parameter_value.h"

#include "sdk/records.h"
#include "tools/sparvelune/errors.h"
#include "tools/sparvelune/parameter_catalog.h"

namespace sparvelune::tools {
namespace {

// Lists the kinds that have text rather than excluding the pin type, so a kind number outside the
// enumeration is refused too, before ParseValue or FormatValue casts it to ParameterKind.
bool HasTextForm(int32_t kind) {
  return kind == KindRange || kind == KindSwitch || kind == KindInteger || kind == KindDouble;
}

}  // namespace

ParameterValue ParseValue(const ParameterInfo& info, const std::string& text) {
  if (!HasTextForm(info.kind)) {
    throw UsageError("parameter \"" + info.name +
                     "\" is set with --pin-format int16|int32|float32|float64");
  }
  try {
    return presets::ParseValue(static_cast<ParameterKind>(info.kind), info.name, text);
  } catch (const presets::ValueError& error) {
    // Rethrown as the command's own error type with the message kept; exceptions of other types
    // pass through unchanged.
    throw UsageError(error.what());
  }
}

std::string FormatValue(const ParameterInfo& info, const ParameterValue& value) {
  // Unlike ParseValue, which throws here, printing yields an empty string, so a listing can run
  // over every parameter.
  if (!HasTextForm(info.kind)) return "";
  return presets::FormatValue(static_cast<ParameterKind>(info.kind), value);
}

void WriteValue(VXEffect* effect, const ParameterInfo& info, const ParameterValue& value) {
  host::SendValue(*effect, info.index, value);
}

ParameterValue ReadValue(VXEffect* effect, const ParameterInfo& info) {
  return host::ReadValue(*effect, info.index);
}

}  // namespace sparvelune::tools
