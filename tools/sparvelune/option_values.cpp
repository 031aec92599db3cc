// Checking numbers given to options.
#include "tools/sparvelune/option_values.h"

#include <optional>

#include "presets/value_text.h"
#include "tools/sparvelune/errors.h"
#include "tools/sparvelune/parameter_value.h"

namespace sparvelune::tools {

int64_t WholeOption(const std::string& option, const std::string& text, int64_t low, int64_t high,
                    const std::string& what) {
  const std::optional<int64_t> value = presets::ParseWhole(text);
  // The empty result is tested first, so the value is never read when the text did not parse. Both
  // bounds are themselves accepted: with 0 to 10, 10 passes and 11 throws.
  if (!value || *value < low || *value > high) {
    throw UsageError(option + " " + text + ": expected " + what + " from " + std::to_string(low) +
                     " to " + std::to_string(high));
  }
  return *value;
}

double NumberOption(const std::string& option, const std::string& text, double low, double high,
                    const std::string& what) {
  const std::optional<double> value = presets::ParseNumber(text);
  if (!value || *value < low || *value > high) {
    // The bounds go through FormatNumber because std::to_string would write a double with six
    // decimals, -120 as -120.000000.
    throw UsageError(option + " " + text + ": expected " + what + " from " + FormatNumber(low) +
                     " to " + FormatNumber(high));
  }
  return *value;
}

}  // namespace sparvelune::tools
