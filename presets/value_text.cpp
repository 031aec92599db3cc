/*
 * Converts parameter values from text to host::ParameterValue and back. ParseValue picks a reader
 * by the parameter's kind; the numeric readers rest on ParseNumber and ParseWhole, which return
 * nothing on bad input, and turn that into a ValueError naming the parameter and quoting the text.
 * FormatValue writes the forms ParseValue reads: on or off for a switch, low:high for a range.
 */
#include "presets/value_text.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "presets/trim.h"

namespace sparvelune::presets {
namespace {

std::string Trimmed(const std::string& text) { return std::string(Trim(text)); }

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

[[noreturn]] void Reject(const std::string& name, const std::string& text,
                         const std::string& reason) {
  throw ValueError("parameter \"" + name + "\": \"" + text + "\" " + reason);
}

// Parses part but quotes whole, so a bad bound is reported together with the range it came from.
double NumberOf(const std::string& name, const std::string& whole, const std::string& part) {
  const std::optional<double> value = ParseNumber(part);
  if (!value) Reject(name, whole, "is not a number");
  return *value;
}

int32_t ParseInteger(const std::string& name, const std::string& whole) {
  const std::optional<int64_t> value = ParseWhole(whole);
  if (!value) Reject(name, whole, "is not a whole number");
  // Parsing in 64 bits first lets 3000000000 be reported as out of range rather than as not a
  // whole number.
  if (*value < std::numeric_limits<int32_t>::min() ||
      *value > std::numeric_limits<int32_t>::max()) {
    Reject(name, whole, "is out of the 32-bit range");
  }
  return static_cast<int32_t>(*value);
}

int32_t ParseSwitch(const std::string& name, const std::string& whole) {
  const std::string text = Lower(Trimmed(whole));
  if (text == "on" || text == "1" || text == "true" || text == "yes") return 1;
  if (text == "off" || text == "0" || text == "false" || text == "no") return 0;
  // Only the words above count, in any case: "ON" is 1, while "2" and "1.0" end here.
  Reject(name, whole, "is not on or off");
}

host::ParameterValue ParseRange(const std::string& name, const std::string& text) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos || text.find(':', colon + 1) != std::string::npos) {
    Reject(name, text, "is not a range LOW:HIGH");
  }
  const std::string low = text.substr(0, colon), high = text.substr(colon + 1);
  // Tested before the bounds are parsed, so that "5:" is told it lacks a bound instead of that it
  // is not a number.
  if (Trim(low).empty() || Trim(high).empty()) Reject(name, text, "needs both bounds, LOW:HIGH");
  host::ParameterValue value;
  value.low = NumberOf(name, text, low);
  value.high = NumberOf(name, text, high);
  return value;
}

}  // namespace

std::optional<double> ParseNumber(std::string_view text) {
  text = Trim(text);
  double value = 0.0;
  const char* first = text.data();
  const char* last = first + text.size();
  // from_chars accepts a leading minus but no plus, so the plus is stepped over here.
  if (!text.empty() && *first == '+') ++first;
  const auto [end, error] = std::from_chars(first, last, value);
  // The number must reach the end of the trimmed text, so "1.5x" gives nothing. from_chars also
  // reads "inf" and "nan", which the isfinite test turns away.
  if (text.empty() || error != std::errc() || end != last || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<int64_t> ParseWhole(std::string_view text) {
  text = Trim(text);
  int64_t value = 0;
  const char* first = text.data();
  const char* last = first + text.size();
  if (!text.empty() && *first == '+') ++first;
  const auto [end, error] = std::from_chars(first, last, value);
  // Decimal digits are all that is read, so "3.0" stops at the point, short of last, and is not a
  // whole number.
  if (text.empty() || error != std::errc() || end != last) return std::nullopt;
  return value;
}

host::ParameterValue ParseValue(ParameterKind kind, const std::string& name,
                                const std::string& text) {
  host::ParameterValue value;
  switch (kind) {
    case KindRange:
      return ParseRange(name, text);
    case KindSwitch:
      value.integer = ParseSwitch(name, text);
      return value;
    case KindInteger:
      value.integer = ParseInteger(name, text);
      return value;
    case KindDouble:
      value.low = NumberOf(name, text, text);
      return value;
    case KindPinType:
      break;
  }
  // Only a kind without a reader gets here; every other case has returned.
  throw ValueError("parameter \"" + name + "\" takes no value here");
}

std::string FormatNumber(double value) {
  char text[64];
  // Takes the first precision whose text reads back as the same double: 0.1 stops at 6 digits as
  // "0.1", while 1.0 / 3.0 needs 16. Seventeen significant digits identify any finite double, so
  // the loop needs to go no further.
  for (int precision = 6; precision <= 17; ++precision) {
    std::snprintf(text, sizeof text, "%.*g", precision, value);
    if (std::strtod(text, nullptr) == value) break;
  }
  return text;
}

std::string FormatValue(ParameterKind kind, const host::ParameterValue& value) {
  switch (kind) {
    case KindRange:
      return FormatNumber(value.low) + ":" + FormatNumber(value.high);
    case KindSwitch:
      return value.integer != 0 ? "on" : "off";
    case KindInteger:
      return std::to_string(value.integer);
    case KindDouble:
      return FormatNumber(value.low);
    case KindPinType:
      break;
  }
  return "";
}

}  // namespace sparvelune::presets
