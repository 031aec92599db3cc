// Reading automation.
#include "tools/sparvelune/automation.h"

#include <filesystem>
#include <sstream>

#include "presets/trim.h"
#include "presets/value_text.h"
#include "tools/sparvelune/errors.h"
#include "tools/sparvelune/text_file.h"

namespace sparvelune::tools {
namespace {

// Inclusive: 86400 passes and 86400.5 throws. The message in ParseSeconds spells the bound out as
// text, so the two must change together.
constexpr double kLatest = 86400.0;  // a day

std::string Trim(const std::string& text) { return std::string(presets::Trim(text)); }

// Cuts at the first '#' wherever it stands, with no quoting or escape, so a setting in an
// automation file cannot contain one.
std::string WithoutComment(const std::string& line) {
  const size_t hash = line.find('#');
  return hash == std::string::npos ? line : line.substr(0, hash);
}

}  // namespace

double ParseSeconds(const std::string& text, const std::string& origin) {
  const std::optional<double> value = presets::ParseNumber(text);
  if (!value || *value < 0.0 || *value > kLatest) {
    throw UsageError(origin + ": \"" + Trim(text) +
                     "\" is not a time; expected seconds from 0 to 86400");
  }
  return *value;
}

std::vector<TimedSetting> ParseAutomation(const std::string& text, const std::string& origin) {
  std::vector<TimedSetting> settings;
  std::istringstream lines(text);
  std::string line;
  // Counts blank and comment lines too, so the number in a message is the line's place in the
  // file.
  for (int number = 1; std::getline(lines, line); ++number) {
    const std::string where = origin + ":" + std::to_string(number);
    const std::string content = Trim(WithoutComment(line));
    if (content.empty()) continue;
    const size_t space = content.find_first_of(" \t");
    if (space == std::string::npos) {
      throw UsageError(where + ": \"" + content + "\" is not TIME NAME=VALUE");
    }
    TimedSetting timed;
    timed.seconds = ParseSeconds(content.substr(0, space), where);
    timed.setting = ParseSetting(Trim(content.substr(space + 1)), where);
    // Kept in file order, not sorted by time; settings with equal times stay in the order of their
    // lines.
    settings.push_back(timed);
  }
  return settings;
}

std::vector<TimedSetting> LoadAutomation(const std::string& path) {
  std::error_code error;
  // With an error code passed in, a failed lookup gives false instead of throwing, so it is
  // reported as a missing file too.
  if (!std::filesystem::exists(path, error)) throw Failure(path + ": no such automation file");
  if (std::filesystem::is_directory(path, error)) throw Failure(path + ": is a folder");
  return ParseAutomation(ReadTextFile(path, "automation file"), path);
}

bool SplitTimedSet(const std::string& text, TimedSetting& timed) {
  const size_t at = text.rfind('@');
  if (at == std::string::npos) return false;
  timed.seconds = ParseSeconds(text.substr(at + 1), "--set " + text);
  timed.setting = ParseSetting(text.substr(0, at), "--set");
  return true;
}

}  // namespace sparvelune::tools
