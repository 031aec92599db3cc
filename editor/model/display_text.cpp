/*
 * Prints values for narrow controls and reads typed text back. ShortText picks precision and unit
 * by parameter, and RangeText joins two such texts, dropping the first unit when both agree.
 * ParseTyped lets host::TextToValue read the text first, then corrects the result where the editor
 * shows another unit than the host's text, so the two directions must be changed together.
 */
#include "editor/model/display_text.h"

#include <cmath>
#include <cstdio>
#include <string_view>

#include "host/plugin_values.h"

namespace sparvelune::editor {
namespace {

using host::kValues;

std::string Printed(const char* format, double value) {
  char text[48];
  std::snprintf(text, sizeof text, format, value);
  std::string result = text;
  // No "-0.0" from a value that rounds to zero.
  const std::string number = result.substr(0, result.find(' '));
  // A value of -0.04 printed with one decimal gives "-0.0 dB" and loses its sign; "-0.5 dB" holds
  // a 5 and keeps it.
  if (result[0] == '-' && number.find_first_not_of("-0.") == std::string::npos) result.erase(0, 1);
  return result;
}

std::string Milliseconds(double ms) {
  if (ms >= 1000.0) return Printed("%.2f s", ms / 1000.0);
  if (ms >= 100.0) return Printed("%.0f ms", ms);
  return Printed("%.1f ms", ms);
}

// The view returned includes the leading space, so cutting its length from the text leaves no
// trailing blank. It points into the caller's text.
std::string_view UnitOf(std::string_view text) {
  const size_t space = text.rfind(' ');
  // A unit is a word after the number ("ms", "%"), never the number after a side ("L 100").
  if (space == std::string_view::npos || space + 1 >= text.size()) return {};
  const char first = text[space + 1];
  if ((first >= '0' && first <= '9') || first == '-' || first == '+') return {};
  return text.substr(space);
}

bool SharesShownInPercent(int32_t parameter) {
  return parameter == ParamFeedback || parameter == ParamMix;
}

}  // namespace

std::string ShortText(size_t position, double value) {
  if (position >= kValues.size()) return {};
  const host::ValueInfo& info = kValues[position];
  if (!std::isfinite(value)) return "?";
  switch (info.parameter) {
    case ParamGainRange:
      return Printed("%.1f dB", value);
    case ParamPanRange:
      // Below 0.5 the number would print as 0, so a side letter would mislead.
      if (std::fabs(value) < 0.5) return "C";
      return Printed(value < 0 ? "L %.0f" : "R %.0f", std::fabs(value));
    case ParamInputDelayRange:
    case ParamGrainDuration:
      return Milliseconds(value);
    case ParamPitchRange:
      // The plus flag would print a sign even on a rounded zero, hence the fixed text.
      return std::fabs(value) < 0.005 ? "0.00 st" : Printed("%+.2f st", value);
    case ParamSustainRange:
    case ParamAttackReleaseRange:
      return Printed("%.0f %%", value);
    case ParamMaxGrains:
      return Printed("%.0f", value);
    case ParamCorrelation:
      return Printed("%.2f", value);
    case ParamFeedback:
    case ParamMix:
      return Printed("%.0f %%", value * 100.0);
    case ParamGrainsPerSecond:
      // Decimals shrink as the rate grows: "2.50 Hz", "25.0 Hz", "250 Hz".
      return Printed(value < 10.0 ? "%.2f Hz" : value < 100.0 ? "%.1f Hz" : "%.0f Hz", value);
    default:
      return host::ValueToText(info, value);
  }
}

std::string RangeText(size_t lowPosition, double low, size_t highPosition, double high) {
  std::string lowText = ShortText(lowPosition, low);
  const std::string highText = ShortText(highPosition, high);
  const std::string_view unit = UnitOf(lowText);
  // Units that differ both stay, as in "500 ms – 2.00 s".
  if (!unit.empty() && unit == UnitOf(highText)) lowText.resize(lowText.size() - unit.size());
  return lowText + " – " + highText;
}

bool ParseTyped(size_t position, const std::string& text, double* value) {
  if (position >= kValues.size()) return false;
  const host::ValueInfo& info = kValues[position];
  if (!host::TextToValue(info, text.c_str(), value)) return false;
  std::string_view typed = text;
  while (!typed.empty() && (typed.back() == ' ' || typed.back() == '\t')) typed.remove_suffix(1);
  // "2 s" counts as seconds and becomes 2000 ms below; "20 ms" does not, because an m stands
  // before the s.
  const bool seconds = typed.size() > 1 && typed.back() == 's' && typed[typed.size() - 2] != 'm' &&
                       typed.find("ms") == std::string_view::npos;
  if ((info.parameter == ParamInputDelayRange || info.parameter == ParamGrainDuration) && seconds) {
    *value = host::Sanitize(info, *value * 1000.0);
  }
  if (SharesShownInPercent(info.parameter)) {
    // Shown in percent: "50" and "50 %" are both a half; "0.5" stays a half.
    double number = 0.0;
    // "1" is not above 1 and keeps what TextToValue read, while "1 %" becomes 0.01.
    if (std::sscanf(text.c_str(), " %lf", &number) == 1 &&
        (typed.find('%') != std::string_view::npos || std::fabs(number) > 1.0)) {
      *value = host::Sanitize(info, number / 100.0);
    }
  }
  return true;
}

}  // namespace sparvelune::editor
