// Writing and reading the render record.
#include "tools/sparvelune/render_record.h"

#include <limits>
#include <sstream>

#include "presets/trim.h"
#include "presets/value_text.h"
#include "tools/sparvelune/errors.h"
#include "tools/sparvelune/parameter_value.h"

namespace sparvelune::tools {
namespace {

// Turns a RenderRecord into lines of "key = value" under a fixed first line, and reads such text
// back. The formatter and the parser must agree on the keys and on the words that stand for
// special values: "none", "mix", "off", "input" and "usual". Keys the parser does not know are
// kept as parameter values without a check, while the known settings with a fixed range or choice
// are checked on the spot. Bad input ends in a UsageError that names the line, the key and what
// was expected.
constexpr std::string_view kFirstLine = "sparvelune render";

std::string OnOff(bool on) { return on ? "on" : "off"; }

[[noreturn]] void Reject(const std::string& where, const std::string& key, const std::string& value,
                         const std::string& expected) {
  throw UsageError(where + ": " + key + " = \"" + value + "\": expected " + expected);
}

// Both bounds are inclusive, and they also form the message, so a changed range needs no new text.
double Number(const std::string& where, const std::string& key, const std::string& value,
              double low, double high) {
  const std::optional<double> number = presets::ParseNumber(value);
  if (!number || *number < low || *number > high) {
    Reject(where, key, value, "a number from " + FormatNumber(low) + " to " + FormatNumber(high));
  }
  return *number;
}

// The callers cast the result to 32 bits, so the bounds they pass must fit the target type, as 0
// to 4294967295 does for the seed.
int64_t Whole(const std::string& where, const std::string& key, const std::string& value,
              int64_t low, int64_t high) {
  const std::optional<int64_t> number = presets::ParseWhole(value);
  if (!number || *number < low || *number > high) {
    Reject(where, key, value,
           "a whole number from " + std::to_string(low) + " to " + std::to_string(high));
  }
  return *number;
}

bool Switch(const std::string& where, const std::string& key, const std::string& value) {
  if (value == "on") return true;
  if (value == "off") return false;
  // Reject is [[noreturn]], so no return statement has to follow it.
  Reject(where, key, value, "on or off");
}

}  // namespace

std::string FormatRenderRecord(const RenderRecord& record) {
  std::string text(kFirstLine);
  text += "\n";
  const auto line = [&text](const std::string& key, const std::string& value) {
    text += key + " = " + value + "\n";
  };
  line("version", record.version);
  line("seed", std::to_string(record.seed));
  line("preset", record.preset.empty() ? "none" : record.preset);
  line("input", record.input);
  line("frame", std::to_string(record.frame));
  line("pin-format", record.pinFormat);
  // A zero in the struct means "take the input's own" or "mix". It is written as a word because
  // the parser refuses the number: "channel = 0" and "rate = 0" lie outside their ranges.
  line("channel", record.channel == 0 ? "mix" : std::to_string(record.channel));
  line("tail", FormatNumber(record.tail));
  line("output-gain", FormatNumber(record.gainDb));
  line("normalize", record.normalizeDbfs ? FormatNumber(*record.normalizeDbfs) : "off");
  line("limit", OnOff(record.limit));
  line("rate", record.rate == 0 ? "input" : std::to_string(record.rate));
  line("bits", record.bits.empty() ? "usual" : record.bits);
  // Parameters are written with the same syntax as the settings, so a short name must not equal
  // one of the keys above; the parser would read it as that setting. The order of the values and
  // of the events survives the round trip.
  for (const auto& [name, value] : record.values) line(name, value);
  for (const std::string& event : record.automation) line("automate", event);
  return text;
}

// The first line must match in full, so "sparvelune renders" is refused, while the bare line with
// nothing after it is accepted. Text shorter than the line is no problem, as substr cuts the
// length to what is there.
bool IsRenderRecord(std::string_view text) {
  return text.substr(0, kFirstLine.size()) == kFirstLine &&
         (text.size() == kFirstLine.size() || text[kFirstLine.size()] == '\n');
}

RenderRecord ParseRenderRecord(std::string_view text, const std::string& origin) {
  if (!IsRenderRecord(text)) {
    throw UsageError(origin + ": holds no render record of this command in its metadata");
  }
  // Starts from the struct's defaults, so a key missing from the text keeps its default: no
  // "frame" line means 512.
  RenderRecord record;
  std::istringstream lines{std::string(text)};
  std::string line;
  // Skips the first line, which IsRenderRecord has already matched; the count therefore starts at
  // 2. Blank lines are passed over but still counted, so the numbers in messages fit the text.
  std::getline(lines, line);
  for (int number = 2; std::getline(lines, line); ++number) {
    const std::string where = origin + ": metadata line " + std::to_string(number);
    if (presets::Trim(line).empty()) continue;
    // The first " = " with its spaces splits the line. "automate = 2.5 mix=0.4" gives the key
    // "automate" and the value "2.5 mix=0.4", whose own equals sign has no spaces around it.
    // Neither part is trimmed.
    const size_t equals = line.find(" = ");
    if (equals == std::string::npos) {
      throw UsageError(where + ": \"" + line + "\" is not KEY = VALUE");
    }
    const std::string key = line.substr(0, equals), value = line.substr(equals + 3);
    if (key == "version") {
      record.version = value;
    } else if (key == "seed") {
      record.seed =
          static_cast<uint32_t>(Whole(where, key, value, 0, std::numeric_limits<uint32_t>::max()));
    } else if (key == "preset") {
      record.preset = value == "none" ? "" : value;
    } else if (key == "input") {
      record.input = value;
    } else if (key == "frame") {
      record.frame = static_cast<int32_t>(Whole(where, key, value, 1, 65536));
    } else if (key == "pin-format") {
      if (value != "int16" && value != "int32" && value != "float32" && value != "float64") {
        Reject(where, key, value, "int16, int32, float32 or float64");
      }
      record.pinFormat = value;
    } else if (key == "channel") {
      record.channel = value == "mix" ? 0 : static_cast<int32_t>(Whole(where, key, value, 1, 1024));
    } else if (key == "tail") {
      record.tail = Number(where, key, value, 0.0, 3600.0);
    } else if (key == "output-gain") {
      record.gainDb = Number(where, key, value, -120.0, 60.0);
    } else if (key == "normalize") {
      // "off" needs no action: an unset normalizeDbfs already means no normalising.
      if (value != "off") record.normalizeDbfs = Number(where, key, value, -120.0, 0.0);
    } else if (key == "limit") {
      record.limit = Switch(where, key, value);
    } else if (key == "rate") {
      record.rate =
          value == "input" ? 0 : static_cast<int32_t>(Whole(where, key, value, 1000, 768000));
    } else if (key == "bits") {
      if (value != "usual" && value != "16" && value != "24" && value != "32" && value != "float" &&
          value != "double") {
        Reject(where, key, value, "usual, 16, 24, 32, float or double");
      }
      record.bits = value == "usual" ? "" : value;
    } else if (key == "automate") {
      record.automation.push_back(value);
    } else {
      record.values.emplace_back(key, value);  // a parameter, checked when it is resolved
    }
  }
  return record;
}

}  // namespace sparvelune::tools
