// Checking numbers given to options.
#include "tools/sparvelune/option_values.h"

#include <charconv>
#include <cmath>

#include "presets/trim.h"
#include "tools/sparvelune/errors.h"
#include "tools/sparvelune/parameter_value.h"

namespace sparvelune::tools {

int64_t WholeOption(const std::string& option, const std::string& text, int64_t low, int64_t high,
                    const std::string& what) {
  const std::string_view trimmed = presets::Trim(text);
  int64_t value = 0;
  const char* first = trimmed.data();
  const char* last = first + trimmed.size();
  if (!trimmed.empty() && *first == '+') ++first;
  const auto [end, error] = std::from_chars(first, last, value);
  if (trimmed.empty() || error != std::errc() || end != last || value < low || value > high) {
    throw UsageError(option + " " + text + ": expected " + what + " from " + std::to_string(low) +
                     " to " + std::to_string(high));
  }
  return value;
}

double NumberOption(const std::string& option, const std::string& text, double low, double high,
                    const std::string& what) {
  const std::string_view trimmed = presets::Trim(text);
  double value = 0.0;
  const char* first = trimmed.data();
  const char* last = first + trimmed.size();
  if (!trimmed.empty() && *first == '+') ++first;
  const auto [end, error] = std::from_chars(first, last, value);
  if (trimmed.empty() || error != std::errc() || end != last || !std::isfinite(value) ||
      value < low || value > high) {
    throw UsageError(option + " " + text + ": expected " + what + " from " + FormatNumber(low) +
                     " to " + FormatNumber(high));
  }
  return value;
}

}  // namespace sparvelune::tools
