// Warnings: what a render did that its user may not have meant (clipping, silence, clamped
// values, damaged input). Each is one line on stderr; --quiet silences them and --strict makes
// any of them a failure, so that a script can refuse such a render.
#pragma once

#include <string>
#include <vector>

namespace sparvelune::tools {

// A level in dBFS with a sign and two decimals ("+1.50 dBFS", "-96.33 dBFS"); "-inf dBFS" for 0.
std::string Dbfs(double peak);

class Warnings {
 public:
  void Add(std::string text) { lines.push_back(std::move(text)); }
  // Adds text only the first time key is given.
  void AddOnce(const std::string& key, std::string text);
  bool empty() const { return lines.empty(); }
  const std::vector<std::string>& all() const { return lines; }

 private:
  std::vector<std::string> lines;
  std::vector<std::string> keys;
};

}  // namespace sparvelune::tools
