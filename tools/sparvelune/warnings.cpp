// Collecting warnings and printing levels.
#include "tools/sparvelune/warnings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sparvelune::tools {

std::string Dbfs(double peak) {
  // Written as a negation so that NaN lands here too. A peak of 0.5 goes on to give "-6.02 dBFS".
  if (!(peak > 0.0)) return "-inf dBFS";
  char text[32];
  std::snprintf(text, sizeof text, "%+.2f dBFS", 20.0 * std::log10(peak));
  return text;
}

void Warnings::AddOnce(const std::string& key, std::string text) {
  // The first text wins: a later one under the same key is dropped even if it differs.
  if (std::find(keys.begin(), keys.end(), key) != keys.end()) return;
  keys.push_back(key);
  Add(std::move(text));
}

}  // namespace sparvelune::tools
