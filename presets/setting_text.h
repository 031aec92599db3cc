// The line format shared by preset files and the built-in presets: one item per line, '#'
// starting a comment anywhere on a line, blank lines ignored, settings written NAME = VALUE.
#pragma once

#include <algorithm>
#include <optional>
#include <string_view>

#include "presets/trim.h"

namespace sparvelune::presets {

// Calls visit(line, content) for every line of text that holds an item, with its number
// (counted from 1) and its content without its comment and surrounding white space.
template <typename Visit>
void ForEachItemLine(std::string_view text, Visit visit) {
  for (int line = 1; !text.empty(); ++line) {
    const size_t end = std::min(text.find('\n'), text.size());
    const std::string_view whole = text.substr(0, end);
    const std::string_view content = Trim(whole.substr(0, std::min(whole.find('#'), whole.size())));
    text.remove_prefix(std::min(end + 1, text.size()));
    if (content.empty()) continue;
    visit(line, content);
  }
}

struct SettingText {
  std::string_view name;   // trimmed; may be empty
  std::string_view value;  // trimmed
};

// A setting split at its first '=', or nothing when there is no '='.
inline std::optional<SettingText> SplitSetting(std::string_view content) {
  const size_t equals = content.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return SettingText{Trim(content.substr(0, equals)), Trim(content.substr(equals + 1))};
}

}  // namespace sparvelune::presets
