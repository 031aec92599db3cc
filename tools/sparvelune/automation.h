// Parameters over time: an automation file of "TIME NAME=VALUE" lines (seconds from the start
// of the input; NAME and VALUE as --set takes them; '#' starts a comment), and --set
// NAME=VALUE@TIME for a single change. Each value is set at its exact sample.
//
//   # open the grains up after the first phrase
//   0.0  mix=1
//   2.5  mix=0.4
//   2.5  pitch=-12:12
#pragma once

#include <string>
#include <vector>

#include "tools/sparvelune/effect_session.h"
#include "tools/sparvelune/presets.h"

namespace sparvelune::tools {

struct TimedSetting {
  double seconds = 0.0;
  Setting setting;
};

// A value resolved to its parameter, with the moment it takes effect.
struct TimedRequest {
  double seconds = 0.0;
  RequestedValue request;
  std::string origin;  // "at 2.5 s (cues.txt:3)", for messages
};

// Reads automation text; origin names it in messages. Throws UsageError naming the line.
std::vector<TimedSetting> ParseAutomation(const std::string& text, const std::string& origin);
// Reads an automation file. Throws Failure when it cannot be read.
std::vector<TimedSetting> LoadAutomation(const std::string& path);

// Whether a --set value carries a time ("mix=1@2.5"); if so, splits it off into timed.
bool SplitTimedSet(const std::string& text, TimedSetting& timed);

// A time in seconds, as automation takes it: a finite number from 0 to 86400.
double ParseSeconds(const std::string& text, const std::string& origin);

}  // namespace sparvelune::tools
